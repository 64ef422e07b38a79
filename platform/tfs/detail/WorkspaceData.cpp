#include "platform/tfs/detail/WorkspaceData.h"

#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/Schema.h"
#include "platform/tfs/detail/StoreTransaction.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::tfs::detail {

namespace fs = std::filesystem;

namespace {

constexpr const char* PendingColumns = "id, change_type, item_type, server_path, source_path, item_id, "
                                       "version, deletion_id, merge_from, merge_to, "
                                       "source_item_id, source_hash, local_path";

PendingRow ReadRow(core::SqliteStatement& s) {
    PendingRow row;
    auto& c = row.Change;
    c.PendingChangeId = s.ColumnInt(0);
    c.ChangeType = static_cast<ChangeType>(s.ColumnInt(1));
    c.ItemType = static_cast<ItemType>(s.ColumnInt(2));
    c.ServerItem = s.ColumnText(3);
    c.SourceServerItem = s.ColumnText(4);
    c.ItemId = s.ColumnInt(5);
    c.Version = s.ColumnInt(6);
    c.DeletionId = s.ColumnInt(7);
    c.MergeVersionFrom = s.ColumnInt(8);
    c.MergeVersionTo = s.ColumnInt(9);
    row.SourceItemId = s.ColumnInt(10);
    row.SourceHash = s.ColumnIsNull(11) ? std::string() : s.ColumnText(11);
    c.LocalItem = s.ColumnText(12);
    return row;
}

// Replaces the leading folder `from` of path by `to` (both server paths, compared ignoring case).
std::string Rebase(const std::string& path, const std::string& from, const std::string& to) {
    if (core::ServerPathEquals(path, from))
        return to;
    return VersionControlPath::Combine(to, std::string_view(path).substr(from.size() + 1));
}

} // namespace

WorkspaceData::WorkspaceData(Store& store, const std::string& workspaceName)
    : m_store(store), m_name(workspaceName), m_key(Store::Key(workspaceName)) {}

void WorkspaceData::CommitSoFar() {
    if (m_transaction)
        m_transaction->Commit();
}

bool WorkspaceData::Exists() {
    Cursor q(m_store.Sql("SELECT 1 FROM workspaces WHERE name_key = ?"));
    q->Bind(1, m_key);
    return q->Step();
}

std::vector<WorkingFolder> WorkspaceData::Folders() {
    std::vector<WorkingFolder> folders;
    Cursor q(
        m_store.Sql("SELECT server_path, local_path, cloaked FROM working_folders WHERE workspace_key = ?"));
    q->Bind(1, m_key);
    while (q->Step())
        folders.push_back({q->ColumnText(0), q->ColumnText(1), q->ColumnInt(2) != 0});
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
        return core::ComparePathsBySegment(a.ServerItem, b.ServerItem, '/', true) < 0;
    });
    return folders;
}

const std::vector<WorkingFolder>& WorkspaceData::CachedFolders() {
    if (!m_folders)
        m_folders = Folders();
    return *m_folders;
}

int WorkspaceData::Latest() {
    if (m_latest == 0)
        m_latest = m_store.LatestChangeset();
    return m_latest;
}

std::optional<std::string> WorkspaceData::LocalPathFor(const std::string& serverPath) {
    const WorkingFolder* best = nullptr;
    const auto& folders = CachedFolders();
    for (const auto& f : folders)
        if (core::IsServerPathAtOrBelow(serverPath, f.ServerItem) &&
            (!best || VersionControlPath::GetFolderDepth(f.ServerItem) >
                          VersionControlPath::GetFolderDepth(best->ServerItem)))
            best = &f;
    if (!best || best->IsCloaked)
        return std::nullopt;
    if (core::ServerPathEquals(serverPath, best->ServerItem))
        return best->LocalItem;
    auto relative =
        std::string_view(serverPath).substr(best->ServerItem.size() + (best->ServerItem == "$/" ? 0 : 1));
    // Joined as text: this runs for every file of a pend and a check-in, and the working folder is
    // already a normal absolute path. The rare odd forms keep the path library's rules.
    if (best->LocalItem.empty() || relative.empty() || relative.front() == '/')
        return (fs::path(best->LocalItem) / std::string(relative)).string();
    std::string local;
    local.reserve(best->LocalItem.size() + 1 + relative.size());
    local += best->LocalItem;
    if (local.back() != '/')
        local += '/';
    local += relative;
    return local;
}

std::string WorkspaceData::LocalPathOrThrow(const std::string& serverPath) {
    auto local = LocalPathFor(serverPath);
    if (!local)
        throw MappingNotFoundException("No working folder of workspace " + m_name + " maps " + serverPath +
                                           ".",
                                       FailureCodes::MappingNotFound, serverPath);
    return *local;
}

std::optional<std::string> WorkspaceData::ServerPathFor(const std::string& localPath) {
    auto normal = fs::path(localPath).lexically_normal().string();
    const WorkingFolder* best = nullptr;
    const auto& folders = CachedFolders();
    for (const auto& f : folders) {
        if (f.IsCloaked)
            continue;
        auto root = fs::path(f.LocalItem).lexically_normal().string();
        bool below = normal == root || (normal.size() > root.size() && normal.starts_with(root) &&
                                        (root.back() == '/' || normal[root.size()] == '/'));
        if (below && (!best || best->LocalItem.size() < f.LocalItem.size()))
            best = &f;
    }
    if (!best)
        return std::nullopt;
    auto root = fs::path(best->LocalItem).lexically_normal().string();
    auto relative = normal.substr(root.size());
    return VersionControlPath::Normalize(VersionControlPath::Combine(best->ServerItem, relative));
}

std::string WorkspaceData::ToServerPath(const std::string& pathOrLocal) {
    if (VersionControlPath::IsServerPath(pathOrLocal))
        return VersionControlPath::Normalize(pathOrLocal);
    auto server = ServerPathFor(pathOrLocal);
    if (!server)
        throw MappingNotFoundException("No working folder of workspace " + m_name + " holds " + pathOrLocal +
                                           ".",
                                       FailureCodes::MappingNotFound, pathOrLocal);
    return *server;
}

std::vector<PendingRow> WorkspaceData::Pending() {
    // Ordered here rather than by SQL: the workspace index is ordered by path, so SQLite would set
    // up a sorter for every call, and every check-in makes one.
    static const auto sql = std::string("SELECT ") + PendingColumns + " FROM pending WHERE workspace_key = ?";
    std::vector<PendingRow> rows;
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key);
    while (q->Step())
        rows.push_back(ReadRow(*q));
    std::sort(rows.begin(), rows.end(), [](const PendingRow& a, const PendingRow& b) {
        return a.Change.PendingChangeId < b.Change.PendingChangeId;
    });
    return rows;
}

std::optional<PendingRow> WorkspaceData::PendingAt(const std::string& serverPath) {
    // The path index gives a path's rows (rarely more than one) in pend order; the one to show is
    // picked here, which spares every pend a sorter.
    static const auto sql =
        std::string("SELECT ") + PendingColumns + " FROM pending WHERE workspace_key = ? AND server_key = ?";
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key).Bind(2, Store::Key(serverPath));
    auto deletesItem = [](const PendingRow& row) { return row.Change.IsDelete() && row.Change.ItemId != 0; };
    std::optional<PendingRow> best;
    while (q->Step()) {
        auto row = ReadRow(*q);
        if (!best || (deletesItem(*best) && !deletesItem(row)) ||
            (deletesItem(*best) == deletesItem(row) &&
             row.Change.PendingChangeId < best->Change.PendingChangeId))
            best = std::move(row);
    }
    return best;
}

std::optional<PendingRow> WorkspaceData::PendingForItem(int itemId) {
    if (itemId == 0)
        return std::nullopt;
    static const auto sql = std::string("SELECT ") + PendingColumns +
                            " FROM pending WHERE workspace_key = ? AND item_id = ? ORDER BY id";
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key).Bind(2, itemId);
    if (q->Step())
        return ReadRow(*q);
    return std::nullopt;
}

std::vector<PendingRow> WorkspaceData::PendingBelow(const std::string& serverPath, bool includeSelf) {
    std::vector<PendingRow> rows;
    for (auto& row : Pending()) {
        bool self = core::ServerPathEquals(row.Change.ServerItem, serverPath);
        if (core::IsServerPathAtOrBelow(row.Change.ServerItem, serverPath) && (includeSelf || !self))
            rows.push_back(std::move(row));
    }
    return rows;
}

int WorkspaceData::Insert(const PendingRow& row) {
    const auto& c = row.Change;
    if (c.IsRename() || c.IsUndelete())
        m_folderMoves.reset();
    Cursor q(
        m_store.Sql("INSERT INTO pending(workspace_key, change_type, item_type, server_path, server_key, "
                    "source_path, item_id, version, deletion_id, merge_from, merge_to, source_item_id, "
                    "source_hash, local_path) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q->Bind(1, m_key).Bind(2, static_cast<int>(c.ChangeType)).Bind(3, static_cast<int>(c.ItemType));
    q->Bind(4, c.ServerItem).Bind(5, Store::Key(c.ServerItem)).Bind(6, c.SourceServerItem).Bind(7, c.ItemId);
    q->Bind(8, c.Version).Bind(9, c.DeletionId).Bind(10, c.MergeVersionFrom).Bind(11, c.MergeVersionTo);
    q->Bind(12, row.SourceItemId);
    if (row.SourceHash.empty())
        q->Bind(13, nullptr);
    else
        q->Bind(13, row.SourceHash);
    q->Bind(14, c.LocalItem);
    q->Step();
    return static_cast<int>(m_store.Db().LastInsertRowId());
}

void WorkspaceData::Update(const PendingRow& row) {
    const auto& c = row.Change;
    m_folderMoves.reset();
    Cursor q(m_store.Sql(
        "UPDATE pending SET change_type = ?, item_type = ?, server_path = ?, server_key = ?, "
        "source_path = ?, item_id = ?, version = ?, deletion_id = ?, merge_from = ?, merge_to = ?, "
        "source_item_id = ?, source_hash = ?, local_path = ? WHERE id = ?"));
    q->Bind(1, static_cast<int>(c.ChangeType)).Bind(2, static_cast<int>(c.ItemType)).Bind(3, c.ServerItem);
    q->Bind(4, Store::Key(c.ServerItem)).Bind(5, c.SourceServerItem).Bind(6, c.ItemId).Bind(7, c.Version);
    q->Bind(8, c.DeletionId)
        .Bind(9, c.MergeVersionFrom)
        .Bind(10, c.MergeVersionTo)
        .Bind(11, row.SourceItemId);
    if (row.SourceHash.empty())
        q->Bind(12, nullptr);
    else
        q->Bind(12, row.SourceHash);
    q->Bind(13, c.LocalItem).Bind(14, c.PendingChangeId);
    q->Step();
}

void WorkspaceData::Remove(int pendingId) {
    m_folderMoves.reset();
    {
        Cursor merges(m_store.Sql("DELETE FROM pending_merges WHERE pending_id = ?"));
        merges->Bind(1, pendingId);
        merges->Step();
    }
    Cursor q(m_store.Sql("DELETE FROM pending WHERE id = ?"));
    q->Bind(1, pendingId);
    q->Step();
}

const std::vector<PendingRow>& WorkspaceData::FolderMoves() {
    if (m_folderMoves)
        return *m_folderMoves;
    // Through the partial index of pending folder moves: every pend looks here, and a scan of the
    // workspace's pending rows would make a large merge or branch, pended an item at a time,
    // quadratic in its size.
    static const auto sql = std::string("SELECT ") + PendingColumns +
                            " FROM pending WHERE workspace_key = ? AND " + PendingFolderMovesWhere;
    std::vector<PendingRow> rows;
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key);
    while (q->Step())
        rows.push_back(ReadRow(*q));
    m_folderMoves = std::move(rows);
    return *m_folderMoves;
}

void WorkspaceData::AddMergeSource(int pendingId, int sourceItemId, int from, int to) {
    Cursor q(m_store.Sql(
        "INSERT OR REPLACE INTO pending_merges(pending_id, source_item_id, source_from, source_to) "
        "VALUES(?, ?, ?, ?)"));
    q->Bind(1, pendingId).Bind(2, sourceItemId).Bind(3, from).Bind(4, to);
    q->Step();
}

std::vector<std::tuple<int, int, int>> WorkspaceData::MoreMergeSources(int pendingId) {
    std::vector<std::tuple<int, int, int>> sources;
    Cursor q(
        m_store.Sql("SELECT source_item_id, source_from, source_to FROM pending_merges WHERE pending_id = ? "
                    "ORDER BY source_item_id"));
    q->Bind(1, pendingId);
    while (q->Step())
        sources.emplace_back(q->ColumnInt(0), q->ColumnInt(1), q->ColumnInt(2));
    return sources;
}

void WorkspaceData::RemoveAll() {
    m_folderMoves.reset();
    // Only pending merges have rows there, and the table is empty almost always: one cheap look
    // spares the delete's look-up of every pending id of the workspace.
    bool anyMerges = false;
    {
        Cursor any(m_store.Sql("SELECT 1 FROM pending_merges LIMIT 1"));
        anyMerges = any->Step();
    }
    if (anyMerges) {
        Cursor merges(m_store.Sql("DELETE FROM pending_merges WHERE pending_id IN "
                                  "(SELECT id FROM pending WHERE workspace_key = ?)"));
        merges->Bind(1, m_key);
        merges->Step();
    }
    Cursor q(m_store.Sql("DELETE FROM pending WHERE workspace_key = ?"));
    q->Bind(1, m_key);
    q->Step();
}

std::string WorkspaceData::CommittedPath(const std::string& path) {
    // Deepest pending folder rename whose target holds the path wins.
    std::optional<PendingRow> best;
    for (const auto& row : FolderMoves()) {
        const auto& c = row.Change;
        if (c.ItemType == ItemType::Folder && c.IsRename() &&
            core::IsServerPathAtOrBelow(path, c.ServerItem) &&
            (!best || best->Change.ServerItem.size() < c.ServerItem.size()))
            best = row;
    }
    if (!best)
        return path;
    return Rebase(path, best->Change.ServerItem, best->Change.SourceServerItem);
}

std::string WorkspaceData::WorkspacePath(const std::string& committedPath) {
    std::optional<PendingRow> best;
    for (const auto& row : FolderMoves()) {
        const auto& c = row.Change;
        if (c.IsRename() && core::IsServerPathAtOrBelow(committedPath, c.SourceServerItem) &&
            (!best || best->Change.SourceServerItem.size() < c.SourceServerItem.size()))
            best = row;
    }
    if (!best)
        return committedPath;
    return Rebase(committedPath, best->Change.SourceServerItem, best->Change.ServerItem);
}

std::optional<Item> WorkspaceData::ItemAt(const std::string& path, std::optional<PendingRow>* pending) {
    auto committed = CommittedPath(path);
    auto item = ItemQueries::AtPath(m_store, committed, Latest());
    if (!item)
        return DeletedChildOfPendingUndelete(path, pending);
    // The committed item may have moved elsewhere in this workspace (its own rename or a parent's).
    auto own = PendingForItem(item->ItemId);
    auto shown = own ? own->Change.ServerItem : WorkspacePath(item->ServerItem);
    if (!core::ServerPathEquals(shown, path))
        return std::nullopt;
    item->ServerItem = path;
    if (pending)
        *pending = std::move(own);
    return item;
}

std::optional<Item> WorkspaceData::DeletedChildOfPendingUndelete(const std::string& path,
                                                                 std::optional<PendingRow>* pending) {
    const PendingRow* folder = nullptr;
    for (const auto& row : FolderMoves())
        if (row.Change.IsUndelete() && core::IsServerPathAtOrBelow(path, row.Change.ServerItem) &&
            !core::ServerPathEquals(path, row.Change.ServerItem) &&
            (!folder || folder->Change.ServerItem.size() < row.Change.ServerItem.size()))
            folder = &row;
    if (!folder)
        return std::nullopt;
    const auto undelete = folder->Change;
    auto committed = Rebase(path, undelete.ServerItem, undelete.SourceServerItem);
    auto item = ItemQueries::AtPath(m_store, committed, Latest(), undelete.DeletionId);
    if (!item)
        return std::nullopt;
    auto own = PendingForItem(item->ItemId);
    if (own && !core::ServerPathEquals(own->Change.ServerItem, path))
        return std::nullopt;
    item->ServerItem = path;
    if (pending)
        *pending = std::move(own);
    return item;
}

void WorkspaceData::SetLocalItem(int itemId, const std::string& localPath, int version) {
    Cursor q(
        m_store.Sql("INSERT INTO local_items(workspace_key, item_id, local_path, version) VALUES(?, ?, ?, ?) "
                    "ON CONFLICT(workspace_key, item_id) DO UPDATE SET local_path = excluded.local_path, "
                    "version = excluded.version"));
    q->Bind(1, m_key).Bind(2, itemId).Bind(3, localPath).Bind(4, version);
    q->Step();
}

void WorkspaceData::RemoveLocalItem(int itemId) {
    Cursor q(m_store.Sql("DELETE FROM local_items WHERE workspace_key = ? AND item_id = ?"));
    q->Bind(1, m_key).Bind(2, itemId);
    q->Step();
}

std::optional<std::pair<std::string, int>> WorkspaceData::LocalItem(int itemId) {
    Cursor q(
        m_store.Sql("SELECT local_path, version FROM local_items WHERE workspace_key = ? AND item_id = ?"));
    q->Bind(1, m_key).Bind(2, itemId);
    if (q->Step())
        return std::make_pair(q->ColumnText(0), q->ColumnInt(1));
    return std::nullopt;
}

std::vector<std::pair<int, std::string>> WorkspaceData::LocalItemsBelow(const std::string& localFolder) {
    std::vector<std::pair<int, std::string>> result;
    auto root = fs::path(localFolder).lexically_normal().string();
    Cursor q(m_store.Sql("SELECT item_id, local_path FROM local_items WHERE workspace_key = ?"));
    q->Bind(1, m_key);
    while (q->Step()) {
        auto local = q->ColumnText(1);
        if (local == root ||
            (local.size() > root.size() && local.starts_with(root) && local[root.size()] == '/'))
            result.emplace_back(q->ColumnInt(0), local);
    }
    return result;
}

} // namespace vantrel::tfs::detail
