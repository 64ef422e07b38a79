// Reads the log with changed paths of a generated 10,000-revision repository through the facade
// and with `svn log -v` on the same repository in the same run, over file:// and svnserve, and
// reports the time ratio (goal: the facade at most 1.2 times the command line client). Over
// file:// the facade's later rounds profit from libsvn's in-process caches, which each `svn`
// process starts without; the first round and the svn:// figures (where both sides share the
// server's warm caches) are the like-for-like comparisons.
//
// Usage: svn_log_bench [revisions] [rounds]

#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/SvnClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

// Writes a dump file whose history looks like a working repository: edits spread over a
// few hundred files in nested folders, regular adds and deletes, a branch copy now and then.
class DumpWriter {
public:
    std::string Text() const { return m_out; }

    void Revision(int number, const std::string& author, const std::string& date, const std::string& log) {
        std::string props =
            Prop("svn:author", author) + Prop("svn:date", date) + Prop("svn:log", log) + "PROPS-END\n";
        m_out += "Revision-number: " + std::to_string(number) +
                 "\nProp-content-length: " + std::to_string(props.size()) +
                 "\nContent-length: " + std::to_string(props.size()) + "\n\n" + props + "\n";
    }
    void AddDir(const std::string& path) { Node(path, "dir", "add", "PROPS-END\n", nullptr); }
    void AddFile(const std::string& path, const std::string& text) {
        Node(path, "file", "add", "PROPS-END\n", &text);
    }
    void Change(const std::string& path, const std::string& text) { Node(path, "file", "change", {}, &text); }
    void Delete(const std::string& path) { m_out += "Node-path: " + path + "\nNode-action: delete\n\n\n"; }
    void Copy(const std::string& path, const std::string& from, int revision) {
        m_out += "Node-path: " + path +
                 "\nNode-kind: dir\nNode-action: add\nNode-copyfrom-rev: " + std::to_string(revision) +
                 "\nNode-copyfrom-path: " + from + "\n\n\n";
    }

private:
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
    std::string m_out = "SVN-fs-dump-format-version: 2\n\nUUID: 0b0e4c8e-5a51-4e0f-8f43-1f0e2a3b4c5d\n\n";
};

std::string DateOf(int revision) {
    // One revision every 17 minutes from 2015-01-01, microseconds set so parsing is exercised.
    std::time_t seconds = 1420070400 + static_cast<std::time_t>(revision) * 1020;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  (revision * 7919) % 1000000);
    return text;
}

std::string Generate(int revisions) {
    DumpWriter dump;
    const char* authors[] = {"alice", "bob", "carol", "dave", "erin"};
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", DateOf(1), "Create the layout");
    dump.AddDir("trunk");
    dump.AddDir("branches");
    dump.AddDir("tags");
    const int folders = 20;
    for (int f = 0; f < folders; ++f)
        dump.AddDir("trunk/module" + std::to_string(f));
    std::vector<std::string> files;
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int r = 2; r <= revisions; ++r) {
        dump.Revision(r, authors[r % 5], DateOf(r),
                      "Change " + std::to_string(r) + ": adjust the modules\n\nDetails.");
        if (r % 500 == 0) {
            dump.Copy("branches/b" + std::to_string(r), "trunk", r - 1);
            continue;
        }
        int changes = 1 + static_cast<int>(next() % 5);
        for (int c = 0; c < changes; ++c) {
            unsigned pick = next();
            if (files.size() < 50 || pick % 10 == 0) {
                std::string path = "trunk/module" + std::to_string(pick % folders) + "/file" +
                                   std::to_string(r) + "_" + std::to_string(c) + ".txt";
                dump.AddFile(path, "content " + std::to_string(r) + "\n");
                files.push_back(path);
            } else if (pick % 23 == 0 && files.size() > 60) {
                std::size_t index = pick % files.size();
                dump.Delete(files[index]);
                files.erase(files.begin() + static_cast<long>(index));
                break; // a deleted file is not edited again in the same revision
            } else {
                dump.Change(files[pick % files.size()],
                            "content " + std::to_string(r) + "." + std::to_string(c) + "\n");
            }
        }
    }
    return dump.Text();
}

void Run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt) {
    core::ProcessOptions options;
    options.Arguments = std::move(arguments);
    options.StdinText = std::move(input);
    options.Environment["LC_ALL"] = "C";
    core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded())
        throw core::Error(options.Arguments[0] + " failed: " + result.Stderr);
}

std::string Program(const char* name) {
    auto path = core::FindExecutable(name);
    if (!path)
        throw core::Error(std::string(name) + " is not installed");
    return *path;
}

// svnserve on a free port of 127.0.0.1 for the svn:// measurements.
class Server {
public:
    explicit Server(const std::string& root) {
        for (int attempt = 0; attempt < 10 && m_pid < 0; ++attempt)
            TryStart(root, FreePort());
        if (m_pid < 0)
            throw core::Error("svnserve did not start");
    }
    ~Server() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    int Port() const { return m_port; }

private:
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    static bool CanConnect(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }
    void TryStart(const std::string& root, int port) {
        std::vector<std::string> arguments{Program("svnserve"),  "-d",        "--foreground",
                                           "--listen-host",      "127.0.0.1", "--listen-port",
                                           std::to_string(port), "-r",        root};
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            if (CanConnect(port)) {
                m_pid = pid;
                m_port = port;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t m_pid = -1;
    int m_port = 0;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Measurement {
    double Facade = 0, Command = 0;
    double FirstFacade = 0; // round 0, before libsvn's in-process caches are warm
    std::size_t Entries = 0, Paths = 0;
};

Measurement Measure(const std::string& url, int rounds) {
    std::vector<double> facade, command;
    Measurement result;
    for (int round = 0; round < rounds; ++round) {
        // Alternate the order so neither side always profits from a warm cache.
        auto runFacade = [&] {
            svn::SvnClient client;
            svn::LogOptions options;
            options.ChangedPaths = true;
            options.Ranges = {{svn::Revision::Head(), svn::Revision::Number(1)}};
            std::size_t entries = 0, paths = 0;
            auto start = Clock::now();
            client.Log(url, options, [&](svn::LogEntry&& entry) {
                ++entries;
                paths += entry.ChangedPaths.size();
                return true;
            });
            facade.push_back(Seconds(Clock::now() - start));
            result.Entries = entries;
            result.Paths = paths;
        };
        auto runCommand = [&] {
            auto start = Clock::now();
            Run({Program("svn"), "log", "-v", "--non-interactive", "-r", "HEAD:1", url});
            command.push_back(Seconds(Clock::now() - start));
        };
        if (round % 2 == 0) {
            runFacade();
            runCommand();
        } else {
            runCommand();
            runFacade();
        }
    }
    result.FirstFacade = facade.front();
    std::sort(facade.begin(), facade.end());
    std::sort(command.begin(), command.end());
    result.Facade = facade[facade.size() / 2];
    result.Command = command[command.size() / 2];
    return result;
}

} // namespace

int main(int argc, char** argv) {
    int revisions = argc > 1 ? std::atoi(argv[1]) : 10000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    try {
        // fsfs makes some eighty file-system calls per loaded revision; a memory file system
        // makes generating the repository several times faster.
        std::string parent = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
        core::TemporaryFolder folder(parent, "vantrel-svn-bench-");
        std::string repository = folder.Path() + "/repo";
        auto start = Clock::now();
        std::string dump = Generate(revisions);
        Run({Program("svnadmin"), "create", repository});
        Run({Program("svnadmin"), "load", "--quiet", "--no-flush-to-disk", repository}, dump);
        std::printf("generated and loaded %d revisions (%zu bytes of dump) in %.1f s\n", revisions,
                    dump.size(), Seconds(Clock::now() - start));

        core::WriteFileAtomically(repository + "/conf/svnserve.conf", "[general]\nanon-access = read\n");
        Server server(folder.Path());
        struct Transport {
            const char* name;
            std::string url;
        };
        std::vector<Transport> transports{
            {"file://", "file://" + repository},
            {"svn://", "svn://127.0.0.1:" + std::to_string(server.Port()) + "/repo"}};
        bool met = true;
        for (const Transport& transport : transports) {
            Measurement m = Measure(transport.url, rounds);
            double ratio = m.Facade / m.Command;
            met = met && ratio <= 1.2;
            std::printf("%-8s log -v of %zu revisions, %zu changed paths: facade %.3f s, svn log -v %.3f s, "
                        "ratio %.2f (median of %d); first facade read %.3f s, ratio %.2f\n",
                        transport.name, m.Entries, m.Paths, m.Facade, m.Command, ratio, rounds, m.FirstFacade,
                        m.FirstFacade / m.Command);
        }
        std::printf("goal (ratio <= 1.2): %s\n", met ? "met" : "NOT met");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "svn_log_bench: %s\n", error.what());
        return 1;
    }
}
