/*
 * Reads and changes what one workspace has mapped, pended and fetched, and translates between
 * server, local and committed paths. Insert numbers a pending change at once but holds its row in
 * m_unwritten; Flush writes the held rows with one statement, so each read of pending rows either
 * flushes first or looks through the held rows too. Folder mappings, folder moves and the latest
 * changeset are cached in the object, and a method that may change the folder moves drops their
 * copy. ItemAt combines these parts: it maps a workspace path back to its committed path, looks
 * the item up and checks that the workspace still shows it there.
 */
#include "platform/tfs/detail/WorkspaceData.h"

#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/detail/BindKept.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/Schema.h"
#include "platform/tfs/detail/StoreTransaction.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::tfs::detail {

namespace fs = std::filesystem;

namespace {

// ReadRow reads these by position, so the order here and the numbers there change together.
// PendingForCheckIn repeats the list with a table prefix and has to follow as well.
constexpr const char* PendingColumns = "id, change_type, item_type, server_path, source_path, item_id, "
                                       "version, deletion_id, merge_from, merge_to, "
                                       "source_item_id, source_hash, local_path";

// Expects the pending columns to start at column 0. A null source hash becomes an empty string;
// WriteRows and Update do the reverse.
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

// A pend request's rows go in with one statement per RowsPerInsert rows (the rows of a usual
// batch, with one); each row count has a text of its own, prepared once like every other statement.
constexpr std::size_t RowsPerInsert = 64;
// Has to equal the number of columns and question marks in InsertSql, as WriteRows works out
// parameter positions from it. A full statement has 64 times 15, or 960 parameters, which stays
// below 999, the default limit of older SQLite builds.
constexpr int InsertColumns = 15;

// The texts are built on the first call, and the entry at n inserts n rows. Entry 0 stays empty,
// so the row count has to be from 1 to RowsPerInsert.
const std::string& InsertSql(std::size_t rows) {
    static const auto texts = [] {
        std::vector<std::string> all(RowsPerInsert + 1);
        std::string values;
        for (std::size_t n = 1; n <= RowsPerInsert; ++n) {
            values += n == 1 ? "" : ", ";
            values += "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            all[n] =
                "INSERT INTO pending(id, workspace_key, change_type, item_type, server_path, server_key, "
                "source_path, item_id, version, deletion_id, merge_from, merge_to, source_item_id, "
                "source_hash, local_path) VALUES" +
                values;
        }
        return all;
    }();
    return texts[rows];
}

// FolderMoves picks written rows by the SQL condition and held rows by this function, so the two
// have to select the same changes.
bool IsFolderMove(const PendingChange& c) {
    // What PendingFolderMovesWhere selects.
    return c.ItemType == ItemType::Folder && (c.IsRename() || c.IsUndelete());
}

// Replaces the leading folder `from` of path by `to` (both server paths, compared ignoring case).
std::string Rebase(const std::string& path, const std::string& from, const std::string& to) {
    // Expects a path at or below from, which the callers check first. Moving $/P/New/a.c from
    // $/P/New to $/P/Old skips 7 characters and the separator, keeps a.c and gives $/P/Old/a.c.
    if (core::ServerPathEquals(path, from))
        return to;
    return VersionControlPath::Combine(to, std::string_view(path).substr(from.size() + 1));
}

} // namespace

// Does not check that the workspace exists; Exists does that. The name is kept as given for
// messages, while queries use its case-folded key.
WorkspaceData::WorkspaceData(Store& store, const std::string& workspaceName)
    : m_store(store), m_name(workspaceName), m_key(Store::Key(workspaceName)) {}

// The held rows are written first so that the commit includes them. Without a transaction of its
// own this only flushes.
void WorkspaceData::CommitSoFar() {
    Flush();
    if (m_transaction)
        m_transaction->Commit();
}

void WorkspaceData::Flush() {
    // Cleared first: a failed write fails the request, whose transaction then rolls back.
    auto rows = std::move(m_unwritten);
    // A moved-from vector has no promised contents, so it is cleared explicitly before Insert
    // fills it again.
    m_unwritten.clear();
    // Zero makes Latest ask the store again, so a changeset number is not carried past a flush.
    m_latest = 0;
    if (!rows.empty())
        WriteRows(rows);
}

bool WorkspaceData::Exists() {
    Cursor q(m_store.Sql("SELECT 1 FROM workspaces WHERE name_key = ?"));
    q->Bind(1, m_key);
    return q->Step();
}

// Reads the table on each call and orders the mappings by server path, segment by segment.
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

// LocalPathFor and ServerPathFor run for many files in one request, so the mappings are read once
// and then kept in this object.
const std::vector<WorkingFolder>& WorkspaceData::CachedFolders() {
    if (!m_folders)
        m_folders = Folders();
    return *m_folders;
}

// Zero stands for not read yet. In a store without changesets the answer is itself 0, so there it
// is asked for each time.
int WorkspaceData::Latest() {
    if (m_latest == 0)
        m_latest = m_store.LatestChangeset();
    return m_latest;
}

// The deepest mapping at or above the path decides. With $/P mapped to /w and $/P/doc cloaked,
// $/P/src/a.c gives /w/src/a.c and $/P/doc/x gives nothing.
std::optional<std::string> WorkspaceData::LocalPathFor(const std::string& serverPath) {
    const WorkingFolder* best = nullptr;
    const auto& folders = CachedFolders();
    // A path that begins with the folder's own text, up to a separator, is below it without
    // folding either (this runs for every file of a pend and a check-in).
    auto below = [&](const std::string& folder) {
        // The character after the folder's text has to be a separator, or $/Pro would seem to hold
        // $/Project/a. A path that differs in case fails this quick test and goes on to the full
        // comparison.
        if (serverPath.starts_with(folder) &&
            (serverPath.size() == folder.size() || folder.ends_with('/') || serverPath[folder.size()] == '/'))
            return true;
        return core::IsServerPathAtOrBelow(serverPath, folder);
    };
    for (const auto& f : folders)
        if (below(f.ServerItem) && (!best || VersionControlPath::GetFolderDepth(f.ServerItem) >
                                                 VersionControlPath::GetFolderDepth(best->ServerItem)))
            best = &f;
    // Cloaked folders take part in the search and are turned away only here. Skipping them in the
    // loop would let the parent mapping win and give a cloaked path a local file.
    if (!best || best->IsCloaked)
        return std::nullopt;
    if (core::ServerPathEquals(serverPath, best->ServerItem))
        return best->LocalItem;
    // Cuts off the mapping and the separator after it. The root "$/" already includes its
    // separator, so nothing more is skipped there.
    auto relative =
        std::string_view(serverPath).substr(best->ServerItem.size() + (best->ServerItem == "$/" ? 0 : 1));
    // Joined as text: this runs for every file of a pend and a check-in, and the working folder is
    // already a normal absolute path. The rare odd forms keep the path library's rules.
    if (best->LocalItem.empty() || relative.empty() || relative.front() == '/')
        return (fs::path(best->LocalItem) / std::string(relative)).string();
    std::string local;
    local.reserve(best->LocalItem.size() + 1 + relative.size());
    local += best->LocalItem;
    // The working folder is not empty here, as the check above sent that case to the path library,
    // so back() has a character to read. The file system root already ends with a separator and
    // gets no second one.
    if (local.back() != '/')
        local += '/';
    local += relative;
    return local;
}

// For callers that cannot go on without a local path; an unmapped path and a cloaked one raise the
// same exception.
std::string WorkspaceData::LocalPathOrThrow(const std::string& serverPath) {
    auto local = LocalPathFor(serverPath);
    if (!local)
        throw MappingNotFoundException("No working folder of workspace " + m_name + " maps " + serverPath +
                                           ".",
                                       FailureCodes::MappingNotFound, serverPath);
    return *local;
}

// The reverse of LocalPathFor, with the longest local folder winning. The path is normalised
// first, so /w/x/../a.c is matched as /w/a.c. Text is compared exactly, without folding case.
std::optional<std::string> WorkspaceData::ServerPathFor(const std::string& localPath) {
    auto normal = fs::path(localPath).lexically_normal().string();
    const WorkingFolder* best = nullptr;
    const auto& folders = CachedFolders();
    for (const auto& f : folders) {
        // A cloaked mapping gives its files no place on disk, so it cannot claim a local path.
        if (f.IsCloaked)
            continue;
        auto root = fs::path(f.LocalItem).lexically_normal().string();
        // The root has to end at a separator: /w/src holds /w/src/a.c but not /w/src2/a.c.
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

// A server path is only normalised and need not be mapped; a local path has to lie in a working
// folder, or this throws.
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

// Gives written and held changes together without forcing a write, so it can be called between
// inserts.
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
    // The held rows follow in the order in which Insert numbered them.
    for (const auto& u : m_unwritten)
        rows.push_back(u.Row);
    return rows;
}

// Reads each pending change, its item's latest version and the holder of a new item's path with
// one query instead of several for each change. It flushes first because SQL cannot see the held
// rows, and they would be missing from the check-in.
std::vector<CheckinRow> WorkspaceData::PendingForCheckIn() {
    Flush();
    // An item's latest version is the one that starts last (one look-up on the item's key however
    // long its history, which gives the row itself); a new item's path is free unless a live open
    // version holds it.
    static const auto sql =
        std::string("SELECT p.id, p.change_type, p.item_type, p.server_path, p.source_path, p.item_id, "
                    "p.version, p.deletion_id, p.merge_from, p.merge_to, p.source_item_id, p.source_hash, "
                    "p.local_path, ") +
        Store::ItemColumns +
        ", CASE WHEN p.item_id = 0 THEN COALESCE((SELECT o.item_id FROM versions o WHERE o.version_to = " +
        std::to_string(Store::OpenVersion) +
        " AND o.path_key = p.server_key AND o.deletion_id = 0 LIMIT 1), 0) END "
        "FROM pending p LEFT JOIN versions v ON v.rowid = (SELECT x.rowid FROM versions x WHERE x.item_id = "
        "p.item_id ORDER BY x.version_from DESC LIMIT 1) "
        "LEFT JOIN changesets c ON c.id = v.version_from WHERE p.workspace_key = ?";
    // The query gives 13 pending columns at 0 to 12, then the nine of ItemColumns at 13 to 21,
    // then the path holder at 22. Adding a column to either list moves these positions.
    constexpr int ItemColumn = 13;
    constexpr int HolderColumn = ItemColumn + 9;
    std::vector<CheckinRow> rows;
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key);
    while (q->Step()) {
        CheckinRow row{ReadRow(*q), std::nullopt, std::nullopt};
        // The version is outer-joined, so a change whose item has no version, such as an add with
        // item id 0, has nulls here and leaves Latest empty.
        if (!q->ColumnIsNull(ItemColumn))
            row.Latest = m_store.ReadItem(*q, ItemColumn);
        // The CASE has no ELSE: an existing item gives null and leaves PathHolder empty. For a new
        // item the value is the id of the live item at its path, or 0 when the path is free.
        if (!q->ColumnIsNull(HolderColumn))
            row.PathHolder = q->ColumnInt(HolderColumn);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const CheckinRow& a, const CheckinRow& b) {
        return a.Row.Change.PendingChangeId < b.Row.Change.PendingChangeId;
    });
    return rows;
}

// Several changes can share a path, for instance when an item is deleted and a new one is added in
// its place. This picks the one that speaks for the path, looking at written and held rows alike.
std::optional<PendingRow> WorkspaceData::PendingAt(const std::string& serverPath) {
    // The path index gives a path's rows (rarely more than one) in pend order; the one to show is
    // picked here, which spares every pend a sorter.
    static const auto sql =
        std::string("SELECT ") + PendingColumns + " FROM pending WHERE workspace_key = ? AND server_key = ?";
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key).Bind(2, Store::Key(serverPath));
    // A deletion of an existing item gives way to any other change at the path, and among equals
    // the lowest id wins. With deletion 5 of item 9 and add 8 on the same path, add 8 is returned
    // although it came later.
    auto deletesItem = [](const PendingRow& row) { return row.Change.IsDelete() && row.Change.ItemId != 0; };
    std::optional<PendingRow> best;
    auto consider = [&](PendingRow row) {
        if (!best || (deletesItem(*best) && !deletesItem(row)) ||
            (deletesItem(*best) == deletesItem(row) &&
             row.Change.PendingChangeId < best->Change.PendingChangeId))
            best = std::move(row);
    };
    while (q->Step())
        consider(ReadRow(*q));
    if (!m_unwritten.empty()) {
        // Folded once for all held rows, each of which already has its own folded key.
        const auto key = Store::Key(serverPath);
        for (const auto& u : m_unwritten)
            if (u.Key == key)
                consider(u.Row);
    }
    return best;
}

// New items share item id 0, so a look-up by 0 would match unrelated adds; it is answered with
// nothing.
std::optional<PendingRow> WorkspaceData::PendingForItem(int itemId) {
    if (itemId == 0)
        return std::nullopt;
    // The condition on item_id is already certain here, but SQLite uses the partial index only
    // when the query repeats it.
    static const auto sql = std::string("SELECT ") + PendingColumns +
                            " FROM pending WHERE workspace_key = ? AND item_id = ? AND " + PendingItemWhere +
                            " ORDER BY id";
    Cursor q(m_store.Sql(sql));
    q->Bind(1, m_key).Bind(2, itemId);
    // A written row is preferred, and the held ones are searched only when the table has none for
    // the item.
    if (q->Step())
        return ReadRow(*q);
    for (const auto& u : m_unwritten)
        if (u.Row.Change.ItemId == itemId)
            return u.Row;
    return std::nullopt;
}

// Filters the whole pending list in memory, so it costs as much as Pending itself however small
// the folder is.
std::vector<PendingRow> WorkspaceData::PendingBelow(const std::string& serverPath, bool includeSelf) {
    std::vector<PendingRow> rows;
    for (auto& row : Pending()) {
        bool self = core::ServerPathEquals(row.Change.ServerItem, serverPath);
        if (core::IsServerPathAtOrBelow(row.Change.ServerItem, serverPath) && (includeSelf || !self))
            rows.push_back(std::move(row));
    }
    return rows;
}

// Returns the new change's id before its row is in the table; until the next flush only this
// object knows the row. An id already set in the passed row is replaced.
int WorkspaceData::Insert(const PendingRow& row) {
    const auto& c = row.Change;
    // Only these kinds can add to the cached folder moves. Other inserts keep the cache, which
    // spares a long run of pends from reading it again each time.
    if (c.IsRename() || c.IsUndelete())
        m_folderMoves.reset();
    auto& ids = m_store.PendingChangeIds();
    // The id sequence is checked once for this object, before it takes its first number.
    if (!m_idsChecked) {
        ids.Check();
        m_idsChecked = true;
    }
    const int id = ids.Next();
    // A usual batch's rows without growing the vector row by row (each move copies its rows).
    if (m_unwritten.empty())
        m_unwritten.reserve(16);
    // The folded path is stored beside the row, for PendingAt to compare and for WriteRows to
    // bind.
    m_unwritten.push_back({row, Store::Key(c.ServerItem)});
    m_unwritten.back().Row.Change.PendingChangeId = id;
    // Written a statement's worth at a time: the reads above look through what is held, so a
    // branch of thousands of items must not hold them all.
    if (m_unwritten.size() == RowsPerInsert)
        Flush();
    return id;
}

// Takes between 1 and RowsPerInsert rows: Flush leaves out the empty case, and Insert flushes as
// soon as the limit is reached.
void WorkspaceData::WriteRows(const std::vector<Unwritten>& rows) {
    // The rows outlive the statement's run: their texts are bound without a copy.
    Cursor q(m_store.Sql(InsertSql(rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [row, key] = rows[i];
        const auto& c = row.Change;
        // SQLite numbers parameters from 1 across the whole statement. The first row uses 1 to 15
        // and the second, with at = 15, uses 16 to 30.
        const int at = static_cast<int>(i) * InsertColumns;
        q->Bind(at + 1, c.PendingChangeId).Bind(at + 3, static_cast<int>(c.ChangeType));
        BindKept(*q, at + 2, m_key);
        q->Bind(at + 4, static_cast<int>(c.ItemType));
        BindKept(*q, at + 5, c.ServerItem);
        BindKept(*q, at + 6, key);
        BindKept(*q, at + 7, c.SourceServerItem);
        q->Bind(at + 8, c.ItemId).Bind(at + 9, c.Version);
        q->Bind(at + 10, c.DeletionId).Bind(at + 11, c.MergeVersionFrom).Bind(at + 12, c.MergeVersionTo);
        q->Bind(at + 13, row.SourceItemId);
        // An empty hash is stored as null, and ReadRow turns it back into an empty string.
        if (row.SourceHash.empty())
            q->Bind(at + 14, nullptr);
        else
            BindKept(*q, at + 14, row.SourceHash);
        BindKept(*q, at + 15, c.LocalItem);
    }
    // A single step runs the statement and inserts all its rows.
    q->Step();
}

// The pointer leads into m_unwritten and holds only until that vector is next changed. Null means
// that no held row has this id.
WorkspaceData::Unwritten* WorkspaceData::FindUnwritten(int pendingId) {
    for (auto& u : m_unwritten)
        if (u.Row.Change.PendingChangeId == pendingId)
            return &u;
    return nullptr;
}

// The change is found by its id, and all its other columns are overwritten, so the caller passes a
// complete row. The workspace key is not among them and stays as it was.
void WorkspaceData::Update(const PendingRow& row) {
    const auto& c = row.Change;
    // Dropped whatever the change is, because an update can turn a row into a folder move, stop it
    // from being one or alter its paths.
    m_folderMoves.reset();
    if (auto* unwritten = FindUnwritten(c.PendingChangeId)) {
        unwritten->Row = row;
        // The key has to follow the path, or PendingAt would go on finding the row under its old
        // one.
        unwritten->Key = Store::Key(c.ServerItem);
        return;
    }
    Cursor q(m_store.Sql(
        "UPDATE pending SET change_type = ?, item_type = ?, server_path = ?, server_key = ?, "
        "source_path = ?, item_id = ?, version = ?, deletion_id = ?, merge_from = ?, merge_to = ?, "
        "source_item_id = ?, source_hash = ?, local_path = ? WHERE id = ?"));
    q->Bind(1, static_cast<int>(c.ChangeType)).Bind(2, static_cast<int>(c.ItemType)).Bind(3, c.ServerItem);
    // The folded key is written together with the path, since look-ups by path read only the key.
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

// Drops the change and its additional merge sources, whether its row has been written or is still
// held.
void WorkspaceData::Remove(int pendingId) {
    m_folderMoves.reset();
    {
        // This runs before the held rows are looked at because AddMergeSource writes to its table
        // at once. A change whose own row is still held can already have rows there.
        Cursor merges(m_store.Sql("DELETE FROM pending_merges WHERE pending_id = ?"));
        merges->Bind(1, pendingId);
        merges->Step();
    }
    if (auto* unwritten = FindUnwritten(pendingId)) {
        // The distance from the start of the vector turns the pointer into a position. Erasing
        // there keeps the order of the other held rows.
        m_unwritten.erase(m_unwritten.begin() + (unwritten - m_unwritten.data()));
        return;
    }
    Cursor q(m_store.Sql("DELETE FROM pending WHERE id = ?"));
    q->Bind(1, pendingId);
    q->Step();
}

// Gives the pending folder renames and undeletes, from the cache when it is filled. The reference
// is good until an insert, update or removal drops the cache. A flush can leave it alone, as
// moving a row from memory to the table does not change the set.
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
    // Folder moves that are still held are added, as the paths of the pends that follow already
    // depend on them.
    for (const auto& u : m_unwritten)
        if (IsFolderMove(u.Row.Change))
            rows.push_back(u.Row);
    m_folderMoves = std::move(rows);
    return *m_folderMoves;
}

// Written at once, even if the pending change itself is still held, because the id from Insert is
// already final. A row that clashes with an existing key takes its place.
void WorkspaceData::AddMergeSource(int pendingId, int sourceItemId, int from, int to) {
    Cursor q(m_store.Sql(
        "INSERT OR REPLACE INTO pending_merges(pending_id, source_item_id, source_from, source_to) "
        "VALUES(?, ?, ?, ?)"));
    q->Bind(1, pendingId).Bind(2, sourceItemId).Bind(3, from).Bind(4, to);
    q->Step();
}

// Each tuple holds the source item, then the first and the last version of the merged range, as
// AddMergeSource stored them.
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

// Empties the workspace's pending changes. Held rows are simply forgotten, since they never
// reached the table.
void WorkspaceData::RemoveAll() {
    m_folderMoves.reset();
    m_unwritten.clear();
    // Only pending merges have rows there, and the table is empty almost always: one cheap look
    // spares the delete's look-up of every pending id of the workspace.
    bool anyMerges = false;
    {
        Cursor any(m_store.Sql("SELECT 1 FROM pending_merges LIMIT 1"));
        anyMerges = any->Step();
    }
    if (anyMerges) {
        // Has to run before the pending rows are deleted: the inner query finds the ids through
        // them and would find none afterwards.
        Cursor merges(m_store.Sql("DELETE FROM pending_merges WHERE pending_id IN "
                                  "(SELECT id FROM pending WHERE workspace_key = ?)"));
        merges->Bind(1, m_key);
        merges->Step();
    }
    Cursor q(m_store.Sql("DELETE FROM pending WHERE workspace_key = ?"));
    q->Bind(1, m_key);
    q->Step();
}

// Translates a path as the workspace shows it into the one the repository knows. With $/P/Old
// pending a rename to $/P/New, $/P/New/a.c gives $/P/Old/a.c. A path under no renamed folder comes
// back unchanged.
std::string WorkspaceData::CommittedPath(const std::string& path) {
    // Deepest pending folder rename whose target holds the path wins.
    std::optional<PendingRow> best;
    for (const auto& row : FolderMoves()) {
        const auto& c = row.Change;
        // The list holds undeletes too, and those are left to DeletedChildOfPendingUndelete. Of
        // nested targets that hold the path, the longest is the deepest.
        if (c.ItemType == ItemType::Folder && c.IsRename() &&
            core::IsServerPathAtOrBelow(path, c.ServerItem) &&
            (!best || best->Change.ServerItem.size() < c.ServerItem.size()))
            best = row;
    }
    if (!best)
        return path;
    return Rebase(path, best->Change.ServerItem, best->Change.SourceServerItem);
}

// The opposite of CommittedPath: it matches on the old side of a rename and gives the new one, so
// $/P/Old/a.c becomes $/P/New/a.c. Of nested sources, the longest wins.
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

// Finds the committed item that this workspace shows at a path and, if asked, its pending change.
// The output parameter is written only when an item is returned, so the caller must not read a
// result from it otherwise.
std::optional<Item> WorkspaceData::ItemAt(const std::string& path, std::optional<PendingRow>* pending) {
    auto committed = CommittedPath(path);
    auto item = ItemQueries::AtPath(m_store, committed, Latest());
    // Nothing live is committed there, but the path may lie in a deleted folder that this
    // workspace is bringing back.
    if (!item)
        return DeletedChildOfPendingUndelete(path, pending);
    // The committed item may have moved elsewhere in this workspace (its own rename or a parent's).
    auto own = PendingForItem(item->ItemId);
    // The item's own pending change states its place outright; without one, the renames of the
    // folders above it decide.
    auto shown = own ? own->Change.ServerItem : WorkspacePath(item->ServerItem);
    // With a file pending a rename from $/P/a to $/P/b, asking for $/P/a still finds the committed
    // item. It is shown at $/P/b, so the answer for $/P/a is nothing.
    if (!core::ServerPathEquals(shown, path))
        return std::nullopt;
    // The caller sees the path it asked for and not the committed one, which differs below a
    // renamed folder.
    item->ServerItem = path;
    if (pending)
        *pending = std::move(own);
    return item;
}

// An undelete of a folder is one pending row, so the items inside have none of their own. They are
// found through the deepest pending undelete strictly above the path; the undeleted folder itself
// is not answered here.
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
    // Copied, so that the steps below do not depend on the cached list that the pointer leads
    // into.
    const auto undelete = folder->Change;
    // An undelete can bring the folder back under another name, so the path is moved to where the
    // folder was when it was deleted.
    auto committed = Rebase(path, undelete.ServerItem, undelete.SourceServerItem);
    // The folder's deletion id goes into the look-up, which ties the result to that deletion and
    // not to another one at the same path.
    auto item = ItemQueries::AtPath(m_store, committed, Latest(), undelete.DeletionId);
    if (!item)
        return std::nullopt;
    auto own = PendingForItem(item->ItemId);
    // A child with a pending change of its own can have been moved elsewhere, and then it is no
    // longer shown at this path.
    if (own && !core::ServerPathEquals(own->Change.ServerItem, path))
        return std::nullopt;
    item->ServerItem = path;
    if (pending)
        *pending = std::move(own);
    return item;
}

// Records which version of an item the workspace has and where. There is one row for each
// workspace and item, so fetching again overwrites the path and the version.
void WorkspaceData::SetLocalItem(int itemId, const std::string& localPath, int version) {
    Cursor q(
        m_store.Sql("INSERT INTO local_items(workspace_key, item_id, local_path, version) VALUES(?, ?, ?, ?) "
                    "ON CONFLICT(workspace_key, item_id) DO UPDATE SET local_path = excluded.local_path, "
                    "version = excluded.version"));
    // Both texts outlive the single step below, as BindKept needs: it binds them without a copy.
    BindKept(*q, 1, m_key);
    BindKept(*q, 3, localPath);
    q->Bind(2, itemId).Bind(4, version);
    q->Step();
}

void WorkspaceData::RemoveLocalItem(int itemId) {
    Cursor q(m_store.Sql("DELETE FROM local_items WHERE workspace_key = ? AND item_id = ?"));
    q->Bind(1, m_key).Bind(2, itemId);
    q->Step();
}

// Gives the local path and the version last recorded, or nothing when the workspace has no row for
// the item.
std::optional<std::pair<std::string, int>> WorkspaceData::LocalItem(int itemId) {
    Cursor q(
        m_store.Sql("SELECT local_path, version FROM local_items WHERE workspace_key = ? AND item_id = ?"));
    q->Bind(1, m_key).Bind(2, itemId);
    if (q->Step())
        return std::make_pair(q->ColumnText(0), q->ColumnInt(1));
    return std::nullopt;
}

// Reads all local items of the workspace and compares paths here, so the cost grows with the
// workspace and not with the folder.
std::vector<std::pair<int, std::string>> WorkspaceData::LocalItemsBelow(const std::string& localFolder) {
    std::vector<std::pair<int, std::string>> result;
    auto root = fs::path(localFolder).lexically_normal().string();
    Cursor q(m_store.Sql("SELECT item_id, local_path FROM local_items WHERE workspace_key = ?"));
    q->Bind(1, m_key);
    while (q->Step()) {
        auto local = q->ColumnText(1);
        // The folder itself counts as well. The character after the root has to be a separator, so
        // /w/src takes in /w/src/a.c but not /w/src2/a.c.
        if (local == root ||
            (local.size() > root.size() && local.starts_with(root) && local[root.size()] == '/'))
            result.emplace_back(q->ColumnInt(0), local);
    }
    return result;
}

} // namespace vantrel::tfs::detail
