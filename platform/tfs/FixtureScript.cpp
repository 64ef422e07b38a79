#include "platform/tfs/FixtureScript.h"

#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/Store.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace vantrel::tfs {

namespace {

struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Words separated by blanks; "double quotes" keep blanks and know \" \\ \n \t; a word may be
// key=value with a quoted value.
std::vector<std::string> Tokenize(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                char n = line[++i];
                word += n == 'n' ? '\n' : n == 't' ? '\t' : n;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        throw LineError("a quoted text is not closed");
    if (inWord)
        words.push_back(word);
    return words;
}

int ToInt(const std::string& text, const std::string& what) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw LineError(what + " '" + text + "' is not a number");
    return value;
}

VersionSpec ToVersion(const std::string& text) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        return VersionSpec::Changeset(ToInt(text, "changeset"));
    try {
        return VersionSpec::Parse(text);
    } catch (const VersionControlException& e) {
        throw LineError(e.what());
    }
}

class Runner {
public:
    explicit Runner(TfsTeamProjectCollection& collection)
        : m_collection(collection), m_server(collection.GetVersionControlServer()) {}

    int Checkins() const { return m_checkins; }
    bool HasPending() { return m_ws && !m_ws->GetPendingChanges().empty(); }

    void Run(const std::vector<std::string>& w) {
        const auto& command = w[0];
        auto args = [&](std::size_t min, std::size_t max, const char* usage) {
            if (w.size() - 1 < min || w.size() - 1 > max)
                throw LineError(std::string("usage: ") + usage);
        };
        if (command == "identity") {
            args(1, 3, "identity DOMAIN\\user [\"display name\"] [inactive]");
            bool active = !(w.size() == 4 ? w[3] == "inactive" : (w.size() == 3 && w[2] == "inactive"));
            std::string display = w.size() >= 3 && w[2] != "inactive" ? w[2] : std::string();
            m_collection.GetIdentityManagementService().AddIdentity(w[1], display, active);
        } else if (command == "project") {
            args(1, 1, "project NAME");
            m_server.CreateTeamProject(w[1]);
            ++m_checkins;
        } else if (command == "workspace") {
            args(1, 2, "workspace NAME [LOCAL-FOLDER]");
            OpenWorkspace(w[1], w.size() > 2 ? w[2] : std::string());
        } else if (command == "add" || command == "edit") {
            args(1, 2, "add|edit PATH [\"content\"]");
            auto path = ServerPath(w[1]);
            auto local = Ws().GetLocalItemForServerItem(path);
            if (command == "edit")
                Ws().PendEdit(path);
            detail::LocalFiles::Write(local, w.size() > 2 ? w[2] : std::string(), false);
            if (command == "add")
                Ws().PendAdd(path);
        } else if (command == "mkdir") {
            args(1, 1, "mkdir PATH");
            auto path = ServerPath(w[1]);
            core::CreateDirectories(Ws().GetLocalItemForServerItem(path));
            Ws().PendAdd(path);
        } else if (command == "rename") {
            args(2, 2, "rename FROM TO");
            Ws().PendRename(ServerPath(w[1]), ServerPath(w[2]));
        } else if (command == "delete") {
            args(1, 1, "delete PATH");
            Ws().PendDelete(ServerPath(w[1]));
        } else if (command == "undelete") {
            args(1, 3, "undelete PATH [DELETION-ID] [NEW-PATH]");
            auto path = ServerPath(w[1]);
            int deletion = w.size() > 2 ? ToInt(w[2], "deletion id") : LastDeletion(path);
            Ws().PendUndelete(path, deletion, w.size() > 3 ? ServerPath(w[3]) : std::string());
        } else if (command == "branch") {
            args(2, 3, "branch SOURCE TARGET [VERSION]");
            Ws().PendBranch(ServerPath(w[1]), ServerPath(w[2]),
                            w.size() > 3 ? ToVersion(w[3]) : VersionSpec::Latest());
        } else if (command == "merge") {
            args(2, 4, "merge SOURCE TARGET [FROM [TO]]");
            auto from = w.size() > 3 ? ToVersion(w[3]) : VersionSpec::Changeset(1);
            auto to = w.size() > 4 ? ToVersion(w[4]) : VersionSpec::Latest();
            Ws().PendMerge(ServerPath(w[1]), ServerPath(w[2]), from, to, RecursionType::Full);
        } else if (command == "checkin") {
            WorkspaceCheckInParameters p;
            std::vector<std::string> comment;
            for (std::size_t i = 1; i < w.size(); ++i) {
                auto eq = w[i].find('=');
                auto key = eq == std::string::npos ? std::string() : w[i].substr(0, eq);
                auto value = eq == std::string::npos ? std::string() : w[i].substr(eq + 1);
                if (key == "owner")
                    p.Author = value;
                else if (key == "date")
                    p.CheckinDate = ParseDate(value);
                else if (key == "token")
                    p.CheckinToken = value;
                else if (key == "comment")
                    comment.push_back(value);
                else
                    comment.push_back(w[i]);
            }
            p.Comment = core::Join(comment, " ");
            Ws().CheckIn(p);
            ++m_checkins;
        } else if (command == "label") {
            Label(w);
        } else if (command == "unlabel") {
            args(2, 3, "unlabel NAME PATH [scope=SCOPE]");
            std::string scope;
            if (w.size() > 3 && w[3].starts_with("scope="))
                scope = w[3].substr(6);
            auto [path, recursion] = Spec(w[2]);
            m_server.UnlabelItem(w[1], scope, {{path, recursion, 0}}, VersionSpec::Latest());
        } else if (command == "delete-label") {
            args(1, 2, "delete-label NAME [SCOPE]");
            m_server.DeleteLabel(w[1], w.size() > 2 ? w[2] : std::string());
        } else if (command == "reset-dates") {
            args(1, 1, "reset-dates DATE");
            m_server.ResetCheckinDates(ParseDate(w[1]));
        } else if (command == "deny") {
            args(3, 3, "deny IDENTITY PATH PERMISSION");
            m_server.DenyPermission(w[1], ServerPath(w[2]), w[3]);
        } else if (command == "act-as") {
            args(1, 1, "act-as IDENTITY");
            m_collection.Impersonate(w[1]);
        } else if (command == "fail-merge-queries") {
            args(1, 1, "fail-merge-queries client|server|off");
            if (w[1] != "client" && w[1] != "server" && w[1] != "off")
                throw LineError("fail-merge-queries takes client, server or off");
            auto store = m_server.StoreHandle();
            std::lock_guard lock(store->Mutex());
            store->SetMeta("merge_query_failure", w[1] == "off" ? std::string() : w[1]);
        } else if (command == "undo") {
            args(0, 1, "undo [PATH]");
            if (w.size() > 1)
                Ws().Undo(ServerPath(w[1]));
            else
                Ws().UndoAll();
        } else {
            throw LineError("unknown command '" + command + "'");
        }
    }

private:
    static std::string ServerPath(const std::string& text) {
        if (!VersionControlPath::IsServerPath(text))
            throw LineError("'" + text + "' is not a server path ($/...)");
        return VersionControlPath::Normalize(text);
    }

    static core::DateTime ParseDate(const std::string& text) {
        auto date = core::DateTime::TryParseIso(text);
        if (!date)
            throw LineError("'" + text + "' is not a date (2024-01-02T10:00:00Z)");
        return *date;
    }

    // "PATH" is the item alone; "PATH/**" the item and everything below it.
    static std::pair<std::string, RecursionType> Spec(const std::string& text) {
        if (text.ends_with("/**"))
            return {ServerPath(text.substr(0, text.size() - 3)), RecursionType::Full};
        return {ServerPath(text), RecursionType::None};
    }

    void Label(const std::vector<std::string>& w) {
        if (w.size() < 3)
            throw LineError("usage: label NAME [scope=S] [owner=O] [comment=C] [replace] ITEM[@VERSION]...");
        VersionControlLabel label(w[1], {}, {}, {});
        auto option = LabelChildOption::Merge;
        std::vector<LabelItemSpec> specs;
        for (std::size_t i = 2; i < w.size(); ++i) {
            const auto& word = w[i];
            if (word.starts_with("scope="))
                label.Scope = word.substr(6);
            else if (word.starts_with("owner="))
                label.OwnerName = word.substr(6);
            else if (word.starts_with("comment="))
                label.Comment = word.substr(8);
            else if (word == "replace")
                option = LabelChildOption::Replace;
            else {
                auto at = word.rfind('@');
                auto version = VersionSpec::Latest();
                std::string item = word;
                if (at != std::string::npos && at > 1) {
                    version = ToVersion(word.substr(at + 1));
                    item = word.substr(0, at);
                }
                auto [path, recursion] = Spec(item);
                specs.push_back({{path, recursion, 0}, version, false});
            }
        }
        if (specs.empty())
            throw LineError("a label line names at least one item");
        m_server.CreateLabel(label, specs, option);
    }

    int LastDeletion(const std::string& path) {
        int last = 0;
        for (const auto& item :
             m_server.GetItems(path, VersionSpec::Latest(), RecursionType::None, DeletedState::Deleted))
            last = std::max(last, item.DeletionId);
        if (last == 0)
            throw LineError("no deleted item " + path);
        return last;
    }

    void OpenWorkspace(const std::string& name, const std::string& local) {
        auto folder =
            local.empty() ? m_collection.Folder() + "/fixture-work/" + core::FileSafeName(name) : local;
        m_ws = m_server.TryGetWorkspace(name);
        if (!m_ws) {
            core::CreateDirectories(folder);
            m_ws = m_server.CreateWorkspace(name, {}, {}, {{"$/", folder, false}});
        }
    }

    Workspace& Ws() {
        if (!m_ws)
            OpenWorkspace("fixture", {});
        return *m_ws;
    }

    TfsTeamProjectCollection& m_collection;
    VersionControlServer& m_server;
    std::shared_ptr<Workspace> m_ws;
    int m_checkins = 0;
};

} // namespace

int FixtureScript::ApplyFile(const std::string& path) {
    std::string text;
    try {
        text = core::ReadFile(path);
    } catch (const core::Error& e) {
        throw FixtureScriptError(path, 0, e.what());
    }
    return Apply(text, path);
}

int FixtureScript::Apply(const std::string& text, const std::string& fileName) {
    Runner runner(m_collection);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            auto words = Tokenize(line);
            if (!words.empty())
                runner.Run(words);
        } catch (const LineError& e) {
            throw FixtureScriptError(fileName, number, e.what());
        } catch (const core::Error& e) {
            throw FixtureScriptError(fileName, number, e.what());
        }
    }
    if (runner.HasPending())
        throw FixtureScriptError(fileName, number, "the script ends with changes pended but not checked in");
    return runner.Checkins();
}

} // namespace vantrel::tfs
