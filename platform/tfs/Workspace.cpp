#include "platform/tfs/Workspace.h"

#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/CheckinWriter.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/OperationScope.h"
#include "platform/tfs/detail/Pender.h"
#include "platform/tfs/detail/Store.h"
#include "platform/tfs/detail/StoreTransaction.h"
#include "platform/tfs/detail/WorkspaceData.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

namespace vantrel::tfs {

using detail::Cursor;
using detail::LocalFiles;

namespace {

// Holds the store's lock, one transaction for the whole call (committed by Done, with the rows the
// call pended) and the workspace's stored side.
struct Session {
    Session(VersionControlServer& server, const std::string& name, bool write = false)
        : Store(server.StoreHandle()), Lock(Store->Mutex()), Transaction(*Store, write), Data(*Store, name) {
        Data.SetTransaction(&Transaction);
        if (!Data.Exists())
            throw WorkspaceException("The workspace " + name + " does not exist.",
                                     FailureCodes::WorkspaceNotFound);
    }
    template <class T> T Done(T value) {
        Data.Flush();
        Transaction.Commit();
        return value;
    }
    std::shared_ptr<detail::Store> Store;
    std::unique_lock<std::recursive_mutex> Lock;
    detail::StoreTransaction Transaction;
    detail::WorkspaceData Data;
};

std::vector<PendingChange> Public(const std::vector<detail::PendingRow>& rows) {
    std::vector<PendingChange> changes;
    changes.reserve(rows.size());
    for (const auto& row : rows)
        changes.push_back(row.Change);
    return changes;
}

} // namespace

Workspace::Workspace(tfs::VersionControlServer& server, std::string name)
    : m_server(server), m_name(std::move(name)) {}

std::string Workspace::OwnerName() const {
    Session s(m_server, m_name);
    Cursor q(s.Store->Sql("SELECT owner FROM workspaces WHERE name_key = ?"));
    q->Bind(1, s.Data.Key());
    return q->Step() ? q->ColumnText(0) : std::string();
}

std::vector<WorkingFolder> Workspace::Folders() const {
    Session s(m_server, m_name);
    return s.Data.Folders();
}

void Workspace::CreateMapping(const WorkingFolder& folder) {
    auto server = VersionControlPath::Normalize(folder.ServerItem);
    std::string local;
    if (!folder.IsCloaked) {
        if (folder.LocalItem.empty() || folder.LocalItem.front() != '/')
            throw MappingNotFoundException("The working folder for " + server +
                                               " needs an absolute local path, not '" + folder.LocalItem +
                                               "'.",
                                           FailureCodes::MappingNotFound, server);
        local = std::filesystem::path(folder.LocalItem).lexically_normal().string();
        while (local.size() > 1 && local.back() == '/')
            local.pop_back();
    }
    Session s(m_server, m_name, true);
    Cursor q(s.Store->Sql(
        "INSERT INTO working_folders(workspace_key, server_path, server_key, local_path, cloaked) "
        "VALUES(?, ?, ?, ?, ?) ON CONFLICT(workspace_key, server_key) DO UPDATE SET "
        "server_path = excluded.server_path, local_path = excluded.local_path, cloaked = excluded.cloaked"));
    q->Bind(1, s.Data.Key()).Bind(2, server).Bind(3, detail::Store::Key(server)).Bind(4, local);
    q->Bind(5, folder.IsCloaked ? 1 : 0);
    q->Step();
    s.Transaction.Commit();
}

void Workspace::DeleteMapping(const WorkingFolder& folder) {
    Session s(m_server, m_name, true);
    Cursor q(s.Store->Sql("DELETE FROM working_folders WHERE workspace_key = ? AND server_key = ?"));
    q->Bind(1, s.Data.Key()).Bind(2, detail::Store::Key(VersionControlPath::Normalize(folder.ServerItem)));
    q->Step();
    s.Transaction.Commit();
}

std::string Workspace::GetLocalItemForServerItem(const std::string& serverItem) const {
    Session s(m_server, m_name);
    return s.Data.LocalPathOrThrow(VersionControlPath::Normalize(serverItem));
}

std::optional<std::string> Workspace::TryGetLocalItemForServerItem(const std::string& serverItem) const {
    Session s(m_server, m_name);
    return s.Data.LocalPathFor(VersionControlPath::Normalize(serverItem));
}

std::string Workspace::GetServerItemForLocalItem(const std::string& localItem) const {
    Session s(m_server, m_name);
    return s.Data.ToServerPath(localItem);
}

bool Workspace::IsServerPathMapped(const std::string& serverItem) const {
    return TryGetLocalItemForServerItem(serverItem).has_value();
}

int Workspace::PendAdd(const std::string& path, bool recursive) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data).Add(path, recursive));
}

int Workspace::PendEdit(const std::string& path, RecursionType recursion) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data).Edit(path, recursion));
}

int Workspace::PendDelete(const std::string& path, RecursionType recursion) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data).Delete(path, recursion));
}

int Workspace::PendAdd(const std::vector<std::string>& paths, bool recursive) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    detail::Pender pender(m_server, s.Data);
    int count = 0;
    for (const auto& path : paths)
        count += pender.Add(path, recursive);
    return s.Done(count);
}

int Workspace::PendEdit(const std::vector<std::string>& paths, RecursionType recursion) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    detail::Pender pender(m_server, s.Data);
    int count = 0;
    for (const auto& path : paths)
        count += pender.Edit(path, recursion);
    return s.Done(count);
}

int Workspace::PendDelete(const std::vector<std::string>& paths, RecursionType recursion) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    detail::Pender pender(m_server, s.Data);
    int count = 0;
    for (const auto& path : paths)
        count += pender.Delete(path, recursion);
    return s.Done(count);
}

int Workspace::PendRename(const std::string& oldPath, const std::string& newPath) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data).Rename(oldPath, newPath));
}

int Workspace::PendBranch(const std::string& sourcePath, const std::string& targetPath,
                          const VersionSpec& version, RecursionType recursion) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data).Branch(sourcePath, targetPath, version, recursion));
}

int Workspace::PendMerge(const std::string& sourcePath, const std::string& targetPath,
                         const VersionSpec& versionFrom, const VersionSpec& versionTo,
                         RecursionType recursion, MergeOptions options) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data)
                      .Merge(sourcePath, targetPath, versionFrom, versionTo, recursion, options));
}

int Workspace::PendUndelete(const std::string& path, int deletionId, const std::string& newPath) {
    detail::OperationScope operation(m_server, OperationType::PendChanges);
    Session s(m_server, m_name, true);
    return s.Done(detail::Pender(m_server, s.Data).Undelete(path, deletionId, newPath));
}

std::vector<PendingChange> Workspace::GetPendingChanges() const {
    detail::OperationScope operation(m_server, OperationType::QueryPendingChanges);
    Session s(m_server, m_name);
    return Public(s.Data.Pending());
}

std::vector<PendingChange> Workspace::GetPendingChanges(const std::string& path,
                                                        RecursionType recursion) const {
    detail::OperationScope operation(m_server, OperationType::QueryPendingChanges);
    Session s(m_server, m_name);
    auto server = s.Data.ToServerPath(path);
    std::vector<PendingChange> result;
    for (const auto& row : s.Data.Pending()) {
        const auto& item = row.Change.ServerItem;
        bool match = recursion == RecursionType::None ? core::ServerPathEquals(item, server)
                     : recursion == RecursionType::Full
                         ? core::IsServerPathAtOrBelow(item, server)
                         : core::IsServerPathAtOrBelow(item, server) &&
                               VersionControlPath::GetFolderDepth(item) <=
                                   VersionControlPath::GetFolderDepth(server) + 1;
        if (match)
            result.push_back(row.Change);
    }
    return result;
}

int Workspace::Undo(const std::vector<PendingChange>& changes) {
    detail::OperationScope operation(m_server, OperationType::UndoPendingChanges);
    Session s(m_server, m_name, true);
    std::set<int> ids;
    for (const auto& c : changes)
        ids.insert(c.PendingChangeId);
    std::vector<detail::PendingRow> rows;
    for (auto& row : s.Data.Pending())
        if (ids.count(row.Change.PendingChangeId))
            rows.push_back(row);
    return s.Done(detail::Pender(m_server, s.Data).Undo(rows));
}

int Workspace::Undo(const std::string& path, RecursionType recursion) {
    auto changes = GetPendingChanges(path, recursion);
    return Undo(changes);
}

int Workspace::UndoAll() {
    return Undo(GetPendingChanges());
}

GetStatus Workspace::Get(const std::vector<std::string>& paths, const VersionSpec& version,
                         RecursionType recursion, GetOptions options) {
    detail::OperationScope operation(m_server, OperationType::Get);
    Session s(m_server, m_name, true);
    auto& store = *s.Store;
    auto& ws = s.Data;
    GetStatus status;
    bool overwrite = HasOption(options, GetOptions::Overwrite);
    for (const auto& path : paths) {
        auto server = ws.ToServerPath(path);
        std::vector<Item> items;
        if (version.GetKind() == VersionSpec::Kind::Label)
            items = detail::ItemQueries::InLabel(store, version, server, recursion != RecursionType::None);
        else
            items = recursion == RecursionType::None
                        ? [&] {
                              std::vector<Item> one;
                              if (auto i = detail::ItemQueries::AtPath(store, server, store.ResolveChangeset(version)))
                                  one.push_back(*i);
                              return one;
                          }()
                        : detail::ItemQueries::Below(store, server, store.ResolveChangeset(version), true, false);
        if (recursion == RecursionType::OneLevel) {
            int depth = VersionControlPath::GetFolderDepth(server);
            std::erase_if(items, [&](const Item& i) {
                return VersionControlPath::GetFolderDepth(i.ServerItem) > depth + 1;
            });
        }
        std::set<int> wanted;
        for (const auto& item : items) {
            wanted.insert(item.ItemId);
            if (ws.PendingForItem(item.ItemId))
                continue;
            auto local = ws.LocalPathFor(ws.WorkspacePath(item.ServerItem));
            if (!local)
                continue;
            if (item.IsFolder()) {
                core::CreateDirectories(*local);
                ws.SetLocalItem(item.ItemId, *local, item.ChangesetId);
                continue;
            }
            auto held = ws.LocalItem(item.ItemId);
            if (held && held->second == item.ChangesetId && held->first == *local &&
                LocalFiles::Exists(*local) && !HasOption(options, GetOptions::GetAll) && !overwrite)
                continue;
            if (LocalFiles::IsWritableFile(*local) && !overwrite) {
                std::string message = "The local file " + *local +
                                      " is writable and is not pended; the get of " + item.ServerItem +
                                      " did not overwrite it.";
                Cursor q(store.Sql(
                    "INSERT INTO conflicts(workspace_key, server_path, local_path, message, resolved) "
                    "VALUES(?, ?, ?, ?, 0)"));
                q->Bind(1, ws.Key()).Bind(2, item.ServerItem).Bind(3, *local).Bind(4, message);
                q->Step();
                ++status.NumConflicts;
                m_server.Conflict.Raise({message, item.ServerItem, true});
                continue;
            }
            LocalFiles::Write(*local, item.DownloadContent(), true);
            ws.SetLocalItem(item.ItemId, *local, item.ChangesetId);
            ++status.NumOperations;
        }
        // What the workspace holds here that the version does not have goes away.
        auto root = ws.LocalPathFor(server);
        if (!root)
            continue;
        auto held = ws.LocalItemsBelow(*root);
        std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [itemId, local] : held) {
            if (wanted.count(itemId) || ws.PendingForItem(itemId))
                continue;
            if (recursion == RecursionType::None && local != *root)
                continue;
            if (LocalFiles::IsDirectory(local))
                LocalFiles::RemoveEmptyFolder(local);
            else
                LocalFiles::RemoveFile(local);
            ws.RemoveLocalItem(itemId);
            ++status.NumOperations;
        }
    }
    return s.Done(status);
}

GetStatus Workspace::Get(const VersionSpec& version, GetOptions options) {
    std::vector<std::string> paths;
    for (const auto& folder : Folders())
        if (!folder.IsCloaked)
            paths.push_back(folder.ServerItem);
    return Get(paths, version, RecursionType::Full, options);
}

std::vector<tfs::Conflict> Workspace::QueryConflicts(const std::vector<std::string>& paths,
                                                     bool recursive) const {
    Session s(m_server, m_name);
    std::vector<tfs::Conflict> conflicts;
    Cursor q(
        s.Store->Sql("SELECT id, server_path, local_path, message FROM conflicts WHERE workspace_key = ? AND "
                     "resolved = 0 ORDER BY id"));
    q->Bind(1, s.Data.Key());
    while (q->Step()) {
        tfs::Conflict c;
        c.ConflictId = q->ColumnInt(0);
        c.ServerItem = q->ColumnText(1);
        c.LocalItem = q->ColumnText(2);
        c.Message = q->ColumnText(3);
        bool match = paths.empty();
        for (const auto& p : paths) {
            auto server = VersionControlPath::IsServerPath(p) ? VersionControlPath::Normalize(p)
                                                              : s.Data.ToServerPath(p);
            match = match || (recursive ? core::IsServerPathAtOrBelow(c.ServerItem, server)
                                        : core::ServerPathEquals(c.ServerItem, server));
        }
        if (match)
            conflicts.push_back(std::move(c));
    }
    return conflicts;
}

void Workspace::ResolveConflict(tfs::Conflict& conflict) {
    Session s(m_server, m_name, true);
    if (conflict.Resolution == Resolution::AcceptTheirs) {
        auto item = detail::ItemQueries::AtPath(*s.Store, conflict.ServerItem, s.Store->LatestChangeset());
        if (item && !item->IsFolder()) {
            LocalFiles::Write(conflict.LocalItem, item->DownloadContent(), true);
            s.Data.SetLocalItem(item->ItemId, conflict.LocalItem, item->ChangesetId);
        }
    }
    Cursor q(s.Store->Sql("UPDATE conflicts SET resolved = 1 WHERE id = ?"));
    q->Bind(1, conflict.ConflictId);
    q->Step();
    s.Transaction.Commit();
    conflict.IsResolved = true;
}

int Workspace::CheckIn(const WorkspaceCheckInParameters& parameters) {
    detail::OperationScope operation(m_server, OperationType::Checkin);
    Session s(m_server, m_name, true);
    return s.Done(detail::CheckinWriter(m_server, s.Data).CheckIn(parameters));
}

int Workspace::CheckIn(const std::vector<PendingChange>& changes, const std::string& comment) {
    WorkspaceCheckInParameters parameters;
    parameters.PendingChanges = changes;
    parameters.Comment = comment;
    return CheckIn(parameters);
}

} // namespace vantrel::tfs
