#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::svn::test {

// Writes a repository dump (format 2) by hand: revisions with author, date and message, folders,
// files, changes, deletes and folder copies. Tests and benchmarks load it with svnadmin.
class DumpWriter {
public:
    explicit DumpWriter(std::string uuid = "0b0e4c8e-5a51-4e0f-8f43-1f0e2a3b4c5d")
        : m_out("SVN-fs-dump-format-version: 2\n\nUUID: " + uuid + "\n\n") {}

    const std::string& Text() const { return m_out; }

    void Revision(int number, const std::string& author, const std::string& date, const std::string& log) {
        std::string props = (author.empty() ? std::string() : Prop("svn:author", author)) +
                            Prop("svn:date", date) + Prop("svn:log", log) + "PROPS-END\n";
        m_out += "Revision-number: " + std::to_string(number) +
                 "\nProp-content-length: " + std::to_string(props.size()) +
                 "\nContent-length: " + std::to_string(props.size()) + "\n\n" + props + "\n";
    }
    void AddDir(const std::string& path) { Node(path, "dir", "add", "PROPS-END\n", nullptr); }
    // Versioned properties of a node, in the order written.
    using Properties = std::vector<std::pair<std::string, std::string>>;
    void AddDir(const std::string& path, const Properties& properties) {
        Node(path, "dir", "add", PropertyBlock(properties), nullptr);
    }
    // Replaces every property of a folder (or file); an empty list removes them all.
    void SetProperties(const std::string& path, const Properties& properties, bool folder = true) {
        Node(path, folder ? "dir" : "file", "change", PropertyBlock(properties), nullptr);
    }
    void AddFile(const std::string& path, const std::string& text) {
        Node(path, "file", "add", "PROPS-END\n", &text);
    }
    void Change(const std::string& path, const std::string& text) { Node(path, "file", "change", {}, &text); }
    void Delete(const std::string& path) { m_out += "Node-path: " + path + "\nNode-action: delete\n\n\n"; }
    // A folder copied from path@revision.
    void Copy(const std::string& path, const std::string& from, int revision) {
        m_out += "Node-path: " + path +
                 "\nNode-kind: dir\nNode-action: add\nNode-copyfrom-rev: " + std::to_string(revision) +
                 "\nNode-copyfrom-path: " + from + "\n\n\n";
    }

    // "2015-01-01T..." one revision every 17 minutes, microseconds set so parsing is exercised.
    static std::string DateOf(int revision) {
        std::time_t seconds = 1420070400 + static_cast<std::time_t>(revision) * 1020;
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                      (revision * 7919) % 1000000);
        return text;
    }

private:
    static std::string PropertyBlock(const Properties& properties) {
        std::string block;
        for (const auto& [key, value] : properties)
            block += Prop(key, value);
        return block + "PROPS-END\n";
    }
    static std::string Prop(const std::string& key, const std::string& value) {
        return "K " + std::to_string(key.size()) + "\n" + key + "\nV " + std::to_string(value.size()) + "\n" +
               value + "\n";
    }
    void Node(const std::string& path, const char* kind, const char* action, const std::string& props,
              const std::string* text) {
        m_out += "Node-path: " + path + "\nNode-kind: " + kind + "\nNode-action: " + action + "\n";
        std::size_t length = props.size() + (text ? text->size() : 0);
        if (!props.empty())
            m_out += "Prop-content-length: " + std::to_string(props.size()) + "\n";
        if (text)
            m_out += "Text-content-length: " + std::to_string(text->size()) + "\n";
        m_out += "Content-length: " + std::to_string(length) + "\n\n" + props + (text ? *text : "") + "\n\n";
    }

    std::string m_out;
};

// A history that looks like a working repository's: trunk with twenty modules, edits spread over
// a few hundred files, regular adds and deletes, a branch copy every 500 revisions, a tag of trunk
// every 100 revisions (and every 1000 one of them given another folder later), an externals
// definition of one of three modules set, changed or removed every 50 revisions. Revisions
// from..to are written (from > 1 makes an incremental dump that continues one of to = from - 1).
inline std::string GenerateHistory(int revisions, int from = 0) {
    DumpWriter dump;
    const char* authors[] = {"alice", "bob", "carol", "dave", "erin"};
    std::string out;
    const int folders = 20;
    std::vector<std::string> files;
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    // Replays the whole history to know the files, writing only the asked-for revisions.
    DumpWriter skipped;
    for (int r = 0; r <= revisions; ++r) {
        DumpWriter& into = r >= from ? dump : skipped;
        if (r == 0) {
            into.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
            continue;
        }
        if (r == 1) {
            into.Revision(1, "alice", DumpWriter::DateOf(1), "Create the layout");
            into.AddDir("trunk");
            into.AddDir("branches");
            into.AddDir("tags");
            for (int f = 0; f < folders; ++f)
                into.AddDir("trunk/module" + std::to_string(f));
            continue;
        }
        into.Revision(r, authors[r % 5], DumpWriter::DateOf(r),
                      "Change " + std::to_string(r) + ": adjust the modules\n\nDetails.");
        if (r % 500 == 0) {
            into.Copy("branches/b" + std::to_string(r), "trunk", r - 1);
            continue;
        }
        if (r % 100 == 75) {
            into.Copy("tags/t" + std::to_string(r), "trunk", r - 1);
            continue;
        }
        if (r % 1000 == 475) {
            into.Copy("tags/t" + std::to_string(r - 400) + "/module0-again", "trunk/module0", r - 1);
            continue;
        }
        if (r % 50 == 25) {
            const int step = r / 50;
            const std::string module = "trunk/module" + std::to_string(step % 3);
            if (step % 4 == 3) {
                into.SetProperties(module, {});
            } else {
                into.SetProperties(module,
                                   {{"svn:externals", "^/branches branches\nhttp://example.com/svn/tools@" +
                                                          std::to_string(r) + " tools\n"}});
            }
        }
        int changes = 1 + static_cast<int>(next() % 5);
        for (int c = 0; c < changes; ++c) {
            unsigned pick = next();
            if (files.size() < 50 || pick % 10 == 0) {
                std::string path = "trunk/module" + std::to_string(pick % folders) + "/file" +
                                   std::to_string(r) + "_" + std::to_string(c) + ".txt";
                into.AddFile(path, "content " + std::to_string(r) + "\n");
                files.push_back(path);
            } else if (pick % 23 == 0 && files.size() > 60) {
                std::size_t index = pick % files.size();
                into.Delete(files[index]);
                files.erase(files.begin() + static_cast<long>(index));
                break; // a deleted file is not edited again in the same revision
            } else {
                into.Change(files[pick % files.size()],
                            "content " + std::to_string(r) + "." + std::to_string(c) + "\n");
            }
        }
    }
    return dump.Text();
}

} // namespace vantrel::svn::test
