// Recovery of the migration engine from failures of single items while a batch is pended.
//
// A failure ends here only when the change it was for is in the workspace after all (repaired,
// already pending, or turned into an equivalent change), or when a setting explicitly allows
// skipping it; a skip is an Error of phase Migration in the message log naming the group, the
// action and the item. Everything else goes to the framework, which fails the group.

#include "framework/CommonMigrationEngine.h"

#include "framework/CommonVersionConflictException.h"
#include "framework/CommonVersionControlSession.h"
#include "framework/detail/CompiledPattern.h"
#include "framework/detail/WorkspaceAside.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace vantrel::framework {

using toolkit::BatchedItem;
using toolkit::BatchedItemEventArgs;
using toolkit::BatchingContext;
using toolkit::ChangeAction;
using toolkit::TraceManager;
namespace Codes = tfs::FailureCodes;
namespace fs = std::filesystem;

namespace {

// TFS limits of a server path, in UTF-16 code units.
constexpr std::size_t FolderPathLimit = 247;
constexpr std::size_t FilePathLimit = 258;

// A message that names an item: "The item $/P/x ...".
constexpr std::string_view NamedItemPattern = R"(^The item '?(?<item>\$/[^:']+?)'? )";

enum class Handler { Fail, Ignore, ChangeToEdit };

Handler HandlerOf(const std::string& setting) {
    if (core::EqualsIgnoreCase(setting, "Ignore")) {
        return Handler::Ignore;
    }
    if (core::EqualsIgnoreCase(setting, "ChangeToEdit")) {
        return Handler::ChangeToEdit;
    }
    return Handler::Fail;
}

tfs::ChangeType ChangeTypeOf(ChangeAction action) {
    switch (action) {
    case ChangeAction::Add:
        return tfs::ChangeType::Add;
    case ChangeAction::Edit:
        return tfs::ChangeType::Edit;
    case ChangeAction::Rename:
        return tfs::ChangeType::Rename;
    case ChangeAction::Delete:
        return tfs::ChangeType::Delete;
    case ChangeAction::Undelete:
        return tfs::ChangeType::Undelete;
    case ChangeAction::Branch:
        return tfs::ChangeType::Branch;
    case ChangeAction::Merge:
        return tfs::ChangeType::Merge;
    default:
        return tfs::ChangeType::None;
    }
}

void MakeWritable(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::chmod(path.c_str(), info.st_mode | S_IWUSR);
    }
}

// A repair that pended nothing settles nothing: its failure goes to the framework.
void Pended(int count, const char* what) {
    if (count <= 0) {
        throw toolkit::VersionControlMigrationException(
            std::string("the repair's ") + what + " pended nothing", false);
    }
}

// The part of `path` below `folder` ("/x/y.txt", or "" for the folder itself); the folder's
// segments compare ignoring case, as TFS paths do. A path not below it is an error, never a
// target made up from the wrong prefix.
std::string RelativeBelow(const std::string& path, const std::string& folder) {
    if (!core::IsServerPathAtOrBelow(path, folder)) {
        throw toolkit::VersionControlMigrationException(path + " is not below " + folder, false);
    }
    const auto segments = std::count(folder.begin(), folder.end(), '/') + (folder.ends_with('/') ? 0 : 1);
    std::size_t at = 0;
    for (std::ptrdiff_t i = 0; i < segments && at != std::string::npos; ++i) {
        at = path.find('/', at == 0 ? 0 : at + 1);
    }
    return at == std::string::npos ? std::string() : path.substr(at);
}

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& known) { return core::ServerPathEquals(known, path); });
}

// What a failed item's failure is, once.
struct Classified {
    bool IsConflictException = false; // the session's per-item conflict
    bool Conflict = false;
    std::string ConflictItem;
    bool NotFound = false;
    bool TooLong = false;
};

// The item failure recovery of one failed item.
class ItemRecovery {
public:
    ItemRecovery(CommonMigrationEngine& engine, BatchingContext& context, const BatchedItemEventArgs& e)
        : m_engine(engine), m_context(context), m_e(e), m_item(e.Item()), m_workspace(context.Workspace()),
          m_server(engine.TargetServer()), m_handler(HandlerOf(engine.ItemExistsHandler())) {}

    // True when the failure is settled here; false hands it to the framework.
    bool Recover(const Classified& failure);
    // Two source items whose names clean to one target path: the second's change finds the
    // first's pending. An item error naming both; with ItemExistsHandler Ignore the second is
    // dropped (logged; true), otherwise MigrationException fails the group. False: no collision.
    bool SettleCollision();

private:
    bool RecoverAdd(const Classified& failure);
    bool RecoverBranch(const Classified& failure);
    bool RecoverRename(const Classified& failure);
    bool RecoverDelete();
    bool PendingIsWanted(const tfs::PendingChange& pending);
    void TurnIntoEdit(const std::string& path);
    void BranchAsAdd(bool asEdit);
    void BranchFolderAsAdds();
    void OverwriteWithBranchSource(const std::string& local);
    void BranchItemByItem(bool rename);
    bool IsFileInTfs(const std::string& path) const;
    bool ExistsInTfs(const std::string& path) const {
        return m_server.ServerItemExists(path, tfs::VersionSpec::Latest());
    }
    std::string LocalOf(const std::string& path) const {
        return toolkit::TfsUtil::GetLocalPathForServerItem(m_workspace, path);
    }
    void Log(const std::string& text) const { Log(m_item.Target, text); }
    void Log(const std::string& item, const std::string& text) const {
        m_engine.LogItemError(m_item.MigrationAction.get(), item, text);
    }
    void Warn(const std::string& text) const {
        m_engine.LogItemWarning(m_item.MigrationAction.get(), m_item.Target, text);
    }

    CommonMigrationEngine& m_engine;
    BatchingContext& m_context;
    const BatchedItemEventArgs& m_e;
    const BatchedItem& m_item;
    tfs::Workspace& m_workspace;
    tfs::VersionControlServer& m_server;
    Handler m_handler;
};

bool ItemRecovery::IsFileInTfs(const std::string& path) const {
    const auto items = m_server.GetItems(path, tfs::VersionSpec::Latest(), tfs::RecursionType::None);
    if (!items.empty()) {
        return !items.front().IsFolder();
    }
    const auto local = m_workspace.TryGetLocalItemForServerItem(path);
    return local && fs::is_regular_file(*local);
}

// A change of the item's kind is pending already: that settles the failure only when it is the
// change wanted, from the same source and with the same content; a second edit with other content
// or a rename from elsewhere would otherwise vanish without a word.
bool ItemRecovery::PendingIsWanted(const tfs::PendingChange& pending) {
    switch (m_item.Action) {
    case ChangeAction::Rename:
        return core::ServerPathEquals(pending.SourceServerItem, m_item.Source);
    case ChangeAction::Branch:
        return core::ServerPathEquals(pending.SourceServerItem, m_item.Source) &&
               pending.Version == m_item.Version;
    case ChangeAction::Undelete:
        return m_item.Version == 0 || pending.DeletionId == m_item.Version;
    case ChangeAction::Add:
    case ChangeAction::Edit:
        break;
    default:
        return true;
    }
    if (!m_item.Item || m_item.IsDirectory) {
        return true;
    }
    const std::string local = pending.LocalItem.empty() ? LocalOf(m_item.Target) : pending.LocalItem;
    // The pending content: what an earlier change of this batch is to download there (a batch
    // downloads after its pends), else what the workspace file holds.
    const auto& batch = m_engine.LastBatch();
    const auto earlier = std::find_if(batch.begin(), batch.end(), [&](const BatchedItem& other) {
        return other.MigrationAction != m_item.MigrationAction && other.Item && other.Item != m_item.Item &&
               (other.Action == ChangeAction::Add || other.Action == ChangeAction::Edit) &&
               core::ServerPathEquals(other.Target, m_item.Target);
    });
    if (earlier != batch.end()) {
        m_context.DownloadItem(earlier->Item, m_item.Target);
    }
    if (!fs::is_regular_file(local)) {
        return false;
    }
    const std::string before = core::Sha256FileHex(local);
    // The wanted content goes where the pending change takes its content from; when it differs
    // from what was pending the failure stands (the group fails and its workspace is undone).
    m_context.DownloadItem(m_item.Item, m_item.Target);
    return core::Sha256FileHex(local) == before;
}

bool ItemRecovery::SettleCollision() {
    if (!m_item.Item || (m_item.Action != ChangeAction::Add && m_item.Action != ChangeAction::Branch)) {
        return false;
    }
    const auto& batch = m_engine.LastBatch();
    const auto other = std::find_if(batch.begin(), batch.end(), [&](const BatchedItem& earlier) {
        return earlier.MigrationAction != m_item.MigrationAction && earlier.Item &&
               earlier.Item->DisplayName() != m_item.Item->DisplayName() &&
               (earlier.Action == ChangeAction::Add || earlier.Action == ChangeAction::Branch) &&
               core::ServerPathEquals(earlier.Target, m_item.Target);
    });
    if (other == batch.end()) {
        return false;
    }
    const std::string mine = m_item.Item->DisplayName();
    const std::string text = "The source items " + mine + " and " + other->Item->DisplayName() +
                             " both map to " + m_item.Target +
                             " (path cleaning made their names one); TFS holds one item per path.";
    if (m_handler == Handler::Ignore) {
        Log(text + " " + mine + " is dropped (ItemExistsHandler Ignore).");
        return true;
    }
    Log(text);
    throw toolkit::MigrationException(text);
}

bool ItemRecovery::Recover(const Classified& failure) {
    const std::string& code = m_e.Code();
    if (failure.IsConflictException) {
        if (code == Codes::PendingChild && m_item.Action == ChangeAction::Delete) {
            const std::string failing = m_e.ServerItem().empty() ? m_item.Target : m_e.ServerItem();
            auto below = m_workspace.GetPendingChanges(failing, tfs::RecursionType::Full);
            std::erase_if(below, [&](const tfs::PendingChange& change) {
                return core::ServerPathEquals(change.ServerItem, failing);
            });
            if (!below.empty()) {
                // The changes below a deleted folder are lost with it anyway; the delete is pended
                // again, and a second failure goes to the framework.
                TraceManager::TraceInformation("Undoing " + std::to_string(below.size()) +
                                               " pending changes below " + failing + " to delete it.");
                m_workspace.Undo(below);
                Pended(m_workspace.PendDelete(m_item.Target, m_item.Recursion), "delete");
                return true;
            }
        }
    }
    // However the failure came (the session's conflict or a failure the request reported), a
    // change already pending settles it only when it is the wanted one.
    if (code == Codes::ChangeAlreadyPending) {
        if (SettleCollision()) {
            return true; // the colliding item is dropped, with an Error naming it
        }
        const auto pending = m_workspace.GetPendingChanges(m_item.Target, tfs::RecursionType::None);
        const auto wanted = ChangeTypeOf(m_item.Action);
        if (pending.size() == 1 && wanted != tfs::ChangeType::None &&
            tfs::HasFlag(pending.front().ChangeType, wanted) && PendingIsWanted(pending.front())) {
            return true; // the change is pending already
        }
    }
    switch (m_item.Action) {
    case ChangeAction::Add:
        return RecoverAdd(failure);
    case ChangeAction::Branch:
        return RecoverBranch(failure);
    case ChangeAction::Rename:
        return RecoverRename(failure);
    case ChangeAction::Delete:
        return RecoverDelete();
    default:
        return false;
    }
}

bool ItemRecovery::RecoverAdd(const Classified& failure) {
    auto& converted = m_engine.ConvertedToEditPaths();
    if (m_e.Code() == Codes::PendingDeleteConflict) {
        if (Contains(converted, m_item.Target)) {
            return true;
        }
        const auto pending = m_workspace.GetPendingChanges(m_item.Target, tfs::RecursionType::None);
        if (!pending.empty() && pending.front().IsDelete() && !m_item.IsDirectory &&
            IsFileInTfs(m_item.Target)) {
            // A delete and an add of one file in one change are an edit.
            m_workspace.Undo(std::vector<tfs::PendingChange>{pending.front()});
            TurnIntoEdit(m_item.Target);
            Warn("The delete and the add of " + m_item.Target +
                 " in one change are pended as an edit with the migrated content (the item keeps its "
                 "history).");
            return true;
        }
        return false;
    }
    if (m_handler == Handler::Fail) {
        return false;
    }
    if (failure.Conflict) {
        const std::string& existing = failure.ConflictItem.empty() ? m_item.Target : failure.ConflictItem;
        if (Contains(converted, existing)) {
            return true;
        }
        if (m_handler == Handler::Ignore) {
            Log("The add of " + m_item.Target + " is skipped: " + m_e.Message() +
                " (ItemExistsHandler Ignore).");
            m_engine.SingleItemWarning(m_context, m_e);
            return true;
        }
        const auto items = m_server.GetItems(existing, tfs::VersionSpec::Latest(), tfs::RecursionType::None);
        const bool existingFolder = !items.empty() && items.front().IsFolder();
        if (m_item.IsDirectory) {
            // A folder meeting a folder loses nothing; anything else would drop the add.
            if (existingFolder) {
                Warn("The folder " + m_item.Target +
                     " exists already; its add is dropped (ItemExistsHandler "
                     "ChangeToEdit).");
            }
            return existingFolder;
        }
        if (existingFolder || !IsFileInTfs(existing)) {
            return false;
        }
        TurnIntoEdit(existing);
        Warn("The add of " + m_item.Target + " meets the existing " + existing +
             ", which is edited with the migrated content instead (ItemExistsHandler ChangeToEdit).");
        return true;
    }
    const detail::CompiledPattern named(NamedItemPattern, true);
    if (auto item = named.MatchGroup(m_e.Message(), "item")) {
        std::string path = *item;
        if (path.ends_with(".")) {
            path.pop_back();
        }
        return Contains(converted, path);
    }
    return false;
}

void ItemRecovery::TurnIntoEdit(const std::string& path) {
    const std::string local = LocalOf(path);
    // The server version is fetched so the workspace knows the file; the migrated content then
    // replaces it (or, without an item, what was on disk is put back).
    std::optional<std::string> aside;
    if (!m_item.Item && fs::exists(local)) {
        // A fresh name in the marked temporary area: a fixed name beside the file could be a
        // file of the user's, and the rename would replace it.
        aside = detail::NewAsideFile(local);
        fs::rename(local, *aside);
    }
    m_workspace.Get({path}, tfs::VersionSpec::Latest(), tfs::RecursionType::None, tfs::GetOptions::Overwrite);
    MakeWritable(local);
    if (aside) {
        fs::remove(local);
        fs::rename(*aside, local);
    }
    Pended(m_workspace.PendEdit(path, tfs::RecursionType::None), "edit");
    if (m_item.Item) {
        m_context.DownloadItem(m_item.Item, path);
    }
    m_engine.ConvertedToEditPaths().push_back(path);
}

void ItemRecovery::OverwriteWithBranchSource(const std::string& local) {
    MakeWritable(local);
    m_server.GetItem(m_item.Source, tfs::VersionSpec::Changeset(m_item.Version)).DownloadFile(local);
}

void ItemRecovery::BranchAsAdd(bool asEdit) {
    const std::string local = LocalOf(m_item.Target);
    if (asEdit) {
        m_workspace.Get({m_item.Target}, tfs::VersionSpec::Latest(), tfs::RecursionType::None,
                        tfs::GetOptions::Overwrite);
        MakeWritable(local);
        Pended(m_workspace.PendEdit(m_item.Target, tfs::RecursionType::None), "edit");
    } else if (m_item.IsDirectory) {
        core::CreateDirectories(local);
        Pended(m_workspace.PendAdd(m_item.Target, false), "add");
    } else {
        toolkit::TfsUtil::EnsurePathToFileExists(local);
        if (!fs::exists(local)) {
            std::ofstream(local, std::ios::binary).flush();
        }
        MakeWritable(local);
        Pended(m_workspace.PendAdd(m_item.Target, false), "add");
    }
}

// A folder branch whose source is not in TFS brings its subtree as adds, each item with its content
// at the branch version; the folder alone would lose everything below it.
void ItemRecovery::BranchFolderAsAdds() {
    const auto subtree = m_item.MigrationAction
                             ? m_engine.BranchedSubtree(*m_item.MigrationAction, m_item.Target)
                             : std::nullopt;
    if (!subtree) {
        throw toolkit::VersionControlMigrationException(
            "the branch source " + m_item.Source + " of the folder " + m_item.Target +
                " does not exist at changeset " + std::to_string(m_item.Version) +
                ", and what the branch brings below it is not known",
            false);
    }
    Log("The branch source " + m_item.Source + " does not exist at changeset " +
        std::to_string(m_item.Version) + "; " + m_item.Target + " and the " +
        std::to_string(subtree->size()) +
        " items below it are added with their content instead (ChangeToAddOnBranchSourceNotFound).");
    BranchAsAdd(false);
    for (const auto& item : *subtree) {
        const std::string local = LocalOf(item.TargetPath);
        if (!item.Content || item.Content->IsDirectory()) {
            fs::create_directories(local);
        } else {
            toolkit::TfsUtil::EnsurePathToFileExists(local);
            if (!fs::exists(local)) {
                std::ofstream(local, std::ios::binary).flush();
            }
            MakeWritable(local);
        }
        Pended(m_workspace.PendAdd(item.TargetPath, false), "add");
        if (item.Content && !item.Content->IsDirectory()) {
            m_context.DownloadItem(item.Content, item.TargetPath);
        }
    }
}

bool ItemRecovery::RecoverBranch(const Classified& failure) {
    const std::string& code = m_e.Code();
    const bool changeToAdd = m_engine.ChangeToAddOnBranchSourceNotFound();
    if (code == Codes::BranchSourceNotFound && changeToAdd && m_item.IsDirectory &&
        m_item.Recursion == tfs::RecursionType::Full) {
        BranchFolderAsAdds();
        return true;
    }
    if (code == Codes::BranchSourceNotFound && changeToAdd) {
        const bool asEdit = ExistsInTfs(m_item.Target) && m_handler == Handler::ChangeToEdit;
        Log("The branch source " + m_item.Source + " does not exist at changeset " +
            std::to_string(m_item.Version) + "; " + m_item.Target + " is " + (asEdit ? "edited" : "added") +
            " with the migrated content instead (ChangeToAddOnBranchSourceNotFound).");
        BranchAsAdd(asEdit);
        std::shared_ptr<toolkit::IMigrationItem> content = m_item.Item;
        if (!content && m_item.MigrationAction && !m_item.IsDirectory) {
            content = m_item.MigrationAction->SourceItem();
        }
        if (content && !m_item.IsDirectory) {
            m_context.DownloadItem(content, m_item.Target);
        }
        return true;
    }
    if (failure.Conflict) {
        if (m_handler != Handler::ChangeToEdit || m_item.IsDirectory || !IsFileInTfs(m_item.Target)) {
            return false;
        }
        Log("The branch of " + m_item.Source + " onto the existing " + m_item.Target +
            " is pended as an edit with the branch source's content (ItemExistsHandler ChangeToEdit).");
        const std::string local = LocalOf(m_item.Target);
        m_workspace.Get({m_item.Target}, tfs::VersionSpec::Latest(), tfs::RecursionType::None,
                        tfs::GetOptions::Overwrite);
        OverwriteWithBranchSource(local);
        Pended(m_workspace.PendEdit(m_item.Target, tfs::RecursionType::None), "edit");
        m_engine.ConvertedToEditPaths().push_back(m_item.Target);
        return true;
    }
    if (failure.NotFound && !m_item.IsDirectory && IsFileInTfs(m_item.Source)) {
        const bool exists = ExistsInTfs(m_item.Target);
        if (exists && m_handler != Handler::ChangeToEdit) {
            return false;
        }
        Log("The branch of " + m_item.Source + " to " + m_item.Target + " failed (" + m_e.Message() +
            "); it is " + (exists ? "pended as an edit" : "pended as an add") +
            " with the branch source's content.");
        BranchAsAdd(exists);
        OverwriteWithBranchSource(LocalOf(m_item.Target));
        if (exists) {
            m_engine.ConvertedToEditPaths().push_back(m_item.Target);
        }
        return true;
    }
    if (failure.TooLong && m_engine.DropLongPaths()) {
        BranchItemByItem(false);
        return true;
    }
    return false;
}

bool ItemRecovery::RecoverRename(const Classified& failure) {
    if (failure.Conflict && m_handler != Handler::Fail) {
        if (m_handler == Handler::Ignore) {
            Log("The rename of " + m_item.Source + " to " + m_item.Target + " is skipped: " + m_e.Message() +
                " (ItemExistsHandler Ignore).");
            m_engine.SingleItemWarning(m_context, m_e);
            return true;
        }
        const auto source =
            m_server.GetItems(m_item.Source, tfs::VersionSpec::Latest(), tfs::RecursionType::None);
        const auto target =
            m_server.GetItems(m_item.Target, tfs::VersionSpec::Latest(), tfs::RecursionType::None);
        if (source.empty() || target.empty() || source.front().ItemType != target.front().ItemType) {
            return false;
        }
        if (!source.front().IsFolder()) {
            m_workspace.Get({m_item.Source, m_item.Target}, tfs::VersionSpec::Latest(),
                            tfs::RecursionType::None, tfs::GetOptions::Overwrite | tfs::GetOptions::GetAll);
            const std::string from = LocalOf(m_item.Source);
            const std::string to = LocalOf(m_item.Target);
            MakeWritable(to);
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            MakeWritable(to);
            Pended(m_workspace.PendEdit(m_item.Target, tfs::RecursionType::None), "edit");
            Pended(m_workspace.PendDelete(m_item.Source, tfs::RecursionType::None), "delete");
            Log("The rename of " + m_item.Source + " onto the existing " + m_item.Target +
                " is pended as an edit of the target and a delete of the source (ItemExistsHandler "
                "ChangeToEdit).");
            return true;
        }
        // Folders: the children move over (the folder itself is not one of them), then the
        // source folder goes too, so nothing is left behind at the old name.
        auto children =
            m_server.GetItems(m_item.Source, tfs::VersionSpec::Latest(), tfs::RecursionType::OneLevel);
        std::erase_if(children, [&](const tfs::Item& item) {
            return core::ServerPathEquals(item.ServerItem, m_item.Source);
        });
        auto targetChildren =
            m_server.GetItems(m_item.Target, tfs::VersionSpec::Latest(), tfs::RecursionType::OneLevel);
        const bool targetEmpty = targetChildren.size() <= 1;
        if (!children.empty() && !targetEmpty) {
            return false;
        }
        for (const auto& child : children) {
            const std::string name = child.ServerItem.substr(child.ServerItem.find_last_of('/') + 1);
            Pended(m_workspace.PendRename(child.ServerItem,
                                          tfs::VersionControlPath::Combine(m_item.Target, name)),
                   "rename");
        }
        Pended(m_workspace.PendDelete(m_item.Source, tfs::RecursionType::Full), "delete");
        Log("The rename of the folder " + m_item.Source + " onto the existing " + m_item.Target +
            " moves its " + std::to_string(children.size()) +
            " children there and deletes the source folder (ItemExistsHandler ChangeToEdit).");
        return true;
    }
    if (failure.TooLong && m_engine.DropLongPaths()) {
        BranchItemByItem(true);
        return true;
    }
    return false;
}

bool ItemRecovery::RecoverDelete() {
    const auto pending = m_workspace.GetPendingChanges(m_item.Target, tfs::RecursionType::None);
    if (pending.empty()) {
        return false;
    }
    const auto& first = pending.front();
    if (first.IsUndelete()) {
        // Brought back and deleted again in one change: it stays deleted.
        m_workspace.Undo(std::vector<tfs::PendingChange>{first});
        return true;
    }
    if (first.IsRename()) {
        m_workspace.Undo(std::vector<tfs::PendingChange>{first});
        const auto local = m_workspace.TryGetLocalItemForServerItem(m_item.Target);
        const bool there = local && fs::exists(*local);
        Pended(
            m_workspace.PendDelete(there ? m_item.Target : first.SourceServerItem, tfs::RecursionType::Full),
            "delete");
        return true;
    }
    return false;
}

void ItemRecovery::BranchItemByItem(bool rename) {
    // What the failed request pended is undone first; the items then go one by one.
    m_workspace.Undo(m_item.Target, tfs::RecursionType::Full);
    const auto version = rename ? tfs::VersionSpec::Latest() : tfs::VersionSpec::Changeset(m_item.Version);
    const auto items = m_server.GetItems(m_item.Source, version, tfs::RecursionType::Full);
    struct Entry {
        std::string Source;
        std::string Target;
        bool Folder = false;
        bool Dropped = false;
    };
    std::vector<Entry> entries;
    for (const auto& item : items) {
        Entry entry;
        entry.Source = item.ServerItem;
        entry.Target = m_item.Target + RelativeBelow(item.ServerItem, m_item.Source);
        entry.Folder = item.IsFolder();
        const auto limit = entry.Folder ? FolderPathLimit : FilePathLimit;
        entry.Dropped = core::Utf16Length(entry.Target) > limit ||
                        !m_workspace.TryGetLocalItemForServerItem(entry.Target);
        entries.push_back(std::move(entry));
    }
    // A dropped item takes its parent folders up to the branched folder with it.
    std::set<std::string, core::ServerPathLess> droppedParents;
    for (const auto& entry : entries) {
        if (!entry.Dropped) {
            continue;
        }
        Log(entry.Target,
            "The item " + entry.Target + " is dropped: its path is too long for TFS (DropLongPaths).");
        for (std::string parent = ParentOf(entry.Target); core::IsServerPathAtOrBelow(parent, m_item.Target);
             parent = ParentOf(parent)) {
            droppedParents.insert(parent);
            if (core::ServerPathEquals(parent, m_item.Target)) {
                break;
            }
        }
    }
    for (auto& entry : entries) {
        if (!entry.Dropped && droppedParents.count(entry.Target) != 0) {
            entry.Dropped = true;
            Log(entry.Target, "The folder " + entry.Target +
                                  (rename ? " is not renamed" : " is not branched") +
                                  " whole: an item below it is dropped (DropLongPaths).");
        }
    }
    // A remaining folder takes its descendants in one pend.
    std::vector<const Entry*> pends;
    for (const auto& entry : entries) {
        if (entry.Dropped) {
            continue;
        }
        const bool covered = std::any_of(pends.begin(), pends.end(), [&](const Entry* folder) {
            return folder->Folder && core::IsServerPathAtOrBelow(entry.Target, folder->Target);
        });
        if (!covered) {
            pends.push_back(&entry);
        }
    }
    for (const auto* entry : pends) {
        if (rename) {
            Pended(m_workspace.PendRename(entry->Source, entry->Target), "rename");
        } else {
            Pended(m_workspace.PendBranch(entry->Source, entry->Target, version), "branch");
        }
    }
}

} // namespace

std::optional<std::vector<CommonMigrationEngine::BranchedItem>>
CommonMigrationEngine::BranchedSubtree(const toolkit::IMigrationAction&, const std::string&) {
    return std::nullopt;
}

void CommonMigrationEngine::SingleItemError(BatchingContext& sender, const BatchedItemEventArgs& e) {
    Classified failure;
    bool clientOrFramework = false;
    try {
        std::rethrow_exception(e.Exception());
    } catch (const CommonVersionConflictException&) {
        failure.IsConflictException = true;
        clientOrFramework = true;
    } catch (const tfs::VersionControlException&) {
        clientOrFramework = true;
    } catch (const toolkit::MigrationException&) {
        clientOrFramework = true;
    } catch (...) {
    }
    if (e.Item().Target.empty() || !clientOrFramework) {
        SourceToTfsMigrationEngine::SingleItemError(sender, e);
        return;
    }
    const std::string& code = e.Code();
    if (auto* session = dynamic_cast<CommonVersionControlSession*>(&Session())) {
        failure.Conflict = session->TryGetConflictItem(e.Message(), failure.ConflictItem);
    }
    if (code == Codes::ItemExists) {
        failure.Conflict = true;
        failure.ConflictItem = e.ServerItem().empty() ? e.Item().Target : e.ServerItem();
    }
    failure.NotFound = code == Codes::ItemNotFound;
    failure.TooLong = code == Codes::PathTooLong;

    bool settled = false;
    try {
        settled = ItemRecovery(*this, sender, e).Recover(failure);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;

    } catch (...) {
        // The repair failed too: the framework gets that failure, with the item.
        SourceToTfsMigrationEngine::SingleItemError(
            sender, BatchedItemEventArgs::FromFailure(e.Item(), std::current_exception()));
        return;
    }
    if (!settled) {
        SourceToTfsMigrationEngine::SingleItemError(sender, e);
    }
}

void CommonMigrationEngine::MergeError(BatchingContext& sender, const BatchedItemEventArgs& e) {
    const auto& target = e.Item().Target;
    if (!target.empty()) {
        const auto pending = sender.Workspace().GetPendingChanges(target, tfs::RecursionType::None);
        if (!pending.empty() && pending.front().IsMerge()) {
            return; // the merge is pending
        }
    }
    SourceToTfsMigrationEngine::MergeError(sender, e);
}

} // namespace vantrel::framework
