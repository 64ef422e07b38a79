#include "platform/tfs/FixtureScript.h"

#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/FixtureLines.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/Store.h"

#include <filesystem>
#include <map>
#include <optional>

namespace vantrel::tfs {

namespace {

using LineError = core::FixtureLineError;

VersionSpec ToVersion(const std::string& text) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        return VersionSpec::Changeset(core::FixtureNumber(text, "changeset"));
    try {
        return VersionSpec::Parse(text);
    } catch (const VersionControlException& e) {
        throw LineError(e.what());
    }
}

class Runner {
public:
    Runner(TfsTeamProjectCollection& collection, std::string scriptFolder)
        : m_collection(collection), m_server(collection.GetVersionControlServer()),
          m_scriptFolder(std::move(scriptFolder)) {}

    int Checkins() const { return m_checkins; }
    bool HasPending() { return m_ws && !m_ws->GetPendingChanges().empty(); }

    void Run(const std::vector<std::string>& w, const std::vector<bool>& bare) {
        m_bare = &bare;
        m_words = &w;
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
            args(1, 2, "add|edit PATH [\"content\" | file=FILE]");
            auto path = ServerPath(w[1]);
            auto local = Ws().GetLocalItemForServerItem(path);
            auto content = w.size() > 2 ? Content(2) : std::string();
            // An edit of what is already pending with new content (an add, a branch, a merge that
            // brought the source's content) only gives it this content: a merge resolved by hand.
            if (command == "edit" && !PendingWithContent(path))
                Ws().PendEdit(path);
            detail::LocalFiles::Write(local, content, false);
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
            int deletion = w.size() > 2 ? core::FixtureNumber(w[2], "deletion id") : LastDeletion(path);
            Ws().PendUndelete(path, deletion, w.size() > 3 ? ServerPath(w[3]) : std::string());
        } else if (command == "branch") {
            auto recursion = RecursionType::Full;
            std::vector<std::string> positional;
            for (std::size_t i = 1; i < w.size(); ++i)
                if (w[i] == "no-recursion")
                    recursion = RecursionType::None;
                else
                    positional.push_back(w[i]);
            if (positional.size() < 2 || positional.size() > 3)
                throw LineError("usage: branch SOURCE TARGET [VERSION] [no-recursion]");
            Ws().PendBranch(ServerPath(positional[0]), ServerPath(positional[1]),
                            positional.size() > 2 ? ToVersion(positional[2]) : VersionSpec::Latest(),
                            recursion);
        } else if (command == "merge") {
            std::vector<std::string> positional;
            auto options = MergeOptions::None;
            auto recursion = RecursionType::Full;
            for (std::size_t i = 1; i < w.size(); ++i)
                if (w[i] == "keep-target")
                    options = MergeOptions::AlwaysAcceptMine;
                else if (w[i] == "no-recursion")
                    recursion = RecursionType::None;
                else
                    positional.push_back(w[i]);
            if (positional.size() < 2 || positional.size() > 4)
                throw LineError("usage: merge SOURCE TARGET [FROM [TO]] [keep-target] [no-recursion]");
            auto from = positional.size() > 2 ? ToVersion(positional[2]) : VersionSpec::Changeset(1);
            auto to = positional.size() > 3 ? ToVersion(positional[3]) : VersionSpec::Latest();
            Ws().PendMerge(ServerPath(positional[0]), ServerPath(positional[1]), from, to, recursion,
                           options);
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
    // A content word: "text" as it stands, or file=FILE (unquoted) for the bytes of a file, a
    // relative name taken from the script's folder.
    std::string Content(std::size_t index) const {
        const auto& word = (*m_words)[index];
        if (!(*m_bare)[index] || !word.starts_with("file="))
            return word;
        std::filesystem::path file(word.substr(5));
        if (file.is_relative() && !m_scriptFolder.empty())
            file = std::filesystem::path(m_scriptFolder) / file;
        return core::ReadFile(file.string());
    }

    bool PendingWithContent(const std::string& path) {
        for (const auto& change : Ws().GetPendingChanges(path, RecursionType::None))
            if (change.ItemType == ItemType::File && !change.IsDelete() &&
                (change.IsEdit() || change.IsAdd()))
                return true;
        return false;
    }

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
    std::string m_scriptFolder;
    const std::vector<std::string>* m_words = nullptr;
    const std::vector<bool>* m_bare = nullptr;
};

} // namespace

std::string EscapeFixtureText(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

int FixtureScript::ApplyFile(const std::string& path) {
    return Apply(core::ReadFixtureScript(path), path);
}

int FixtureScript::Apply(const std::string& text, const std::string& fileName) {
    auto folder = std::filesystem::path(fileName).parent_path().string();
    Runner runner(m_collection, folder);
    int lines = core::ForEachFixtureLine(text, fileName, core::FixtureEscapes::Bytes,
                                         [&](const std::vector<std::string>& words,
                                             const std::vector<bool>& bare) { runner.Run(words, bare); });
    if (runner.HasPending())
        throw FixtureScriptError(fileName, lines, "the script ends with changes pended but not checked in");
    return runner.Checkins();
}

} // namespace vantrel::tfs
