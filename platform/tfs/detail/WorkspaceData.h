#pragma once

#include "platform/tfs/Item.h"
#include "platform/tfs/PendingChange.h"
#include "platform/tfs/WorkingFolder.h"
#include "platform/tfs/detail/Store.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vantrel::tfs::detail {

class StoreTransaction;

// A pending row as stored, with what the public PendingChange does not show.
struct PendingRow {
    PendingChange Change;
    int SourceItemId = 0;   // branch and merge: the source item
    std::string SourceHash; // branch: the source version's content
    // Further merge sources of one pending merge (item, from, to); filled for check-in only.
    std::vector<std::tuple<int, int, int>> MoreMergeSources;
};

// A pending row as a check-in reads it: with the item's latest version and, for a new item, the
// live item that holds its path now (0: none), both read in the same statement.
struct CheckinRow {
    PendingRow Row;
    std::optional<Item> Latest;
    std::optional<int> PathHolder;
};

// The stored side of one workspace: working folders, pending changes, local items, conflicts, and
// the workspace's view of paths while renames are pending. Callers hold the store's lock.
class WorkspaceData {
public:
    WorkspaceData(Store& store, const std::string& workspaceName);

    Store& GetStore() { return m_store; }
    // The request's transaction; CommitSoFar keeps what the request did before a handler stopped it.
    void SetTransaction(StoreTransaction* transaction) { m_transaction = transaction; }
    void CommitSoFar();
    // Writes the rows this request pended and has not written yet, in as few statements as their
    // number allows. The request calls it before it commits and before a handler runs (a handler
    // reads the store through a request of its own).
    void Flush();
    const std::string& Key() const { return m_key; }
    const std::string& Name() const { return m_name; }
    bool Exists();

    std::vector<WorkingFolder> Folders();
    std::optional<std::string> LocalPathFor(const std::string& serverPath);
    std::string LocalPathOrThrow(const std::string& serverPath);
    std::optional<std::string> ServerPathFor(const std::string& localPath);
    // A server path as given, or the server path of a local path (MappingNotFoundException).
    std::string ToServerPath(const std::string& pathOrLocal);

    // Every read of pending rows below also sees the rows this request pended and has not
    // written yet.
    std::vector<PendingRow> Pending();
    // A new item pended onto a path whose item is being deleted comes before that delete.
    // In pend order, read with one statement instead of a look-up per row.
    std::vector<CheckinRow> PendingForCheckIn();
    std::optional<PendingRow> PendingAt(const std::string& serverPath);
    std::optional<PendingRow> PendingForItem(int itemId);
    std::vector<PendingRow> PendingBelow(const std::string& serverPath, bool includeSelf);
    // Numbers the row and keeps it until Flush: a batch's rows go in together.
    int Insert(const PendingRow& row);
    void Update(const PendingRow& row);
    void Remove(int pendingId);
    // A pending merge that takes changes from one more source item.
    void AddMergeSource(int pendingId, int sourceItemId, int from, int to);
    std::vector<std::tuple<int, int, int>> MoreMergeSources(int pendingId);
    void RemoveAll();

    // The committed (latest) path of what the workspace shows at `path`, undoing pending folder renames.
    // The latest changeset, read once per request (a pend request adds none; a handler's request
    // might, so it is read again after one ran).
    int Latest();
    std::string CommittedPath(const std::string& path);
    // The workspace's path for a committed path, applying pending folder renames.
    std::string WorkspacePath(const std::string& committedPath);
    // The latest live item the workspace shows at `path` (renames pending taken into account), with
    // ServerItem set to the workspace path. `pending`, when given, receives the item's own pending
    // change, which the look-up reads anyway (callers would otherwise read it a second time).
    std::optional<Item> ItemAt(const std::string& path, std::optional<PendingRow>* pending = nullptr);

    void SetLocalItem(int itemId, const std::string& localPath, int version);
    void RemoveLocalItem(int itemId);
    std::optional<std::pair<std::string, int>> LocalItem(int itemId);
    std::vector<std::pair<int, std::string>> LocalItemsBelow(const std::string& localFolder);

private:
    // Both are read many times by one request and change only through this object, so they are
    // kept for the life of it (one public call). Folder moves: the pending renames and undeletes
    // of folders.
    const std::vector<PendingRow>& FolderMoves();
    const std::vector<WorkingFolder>& CachedFolders();
    // An item below a folder whose undelete is pending: it comes back with the folder, so the
    // workspace shows it.
    std::optional<Item> DeletedChildOfPendingUndelete(const std::string& path,
                                                      std::optional<PendingRow>* pending);

    struct Unwritten {
        PendingRow Row;
        std::string Key; // of its server path
    };
    Unwritten* FindUnwritten(int pendingId);
    void WriteRows(const std::vector<Unwritten>& rows); // at most RowsPerInsert

    Store& m_store;
    std::string m_name;
    std::string m_key;
    std::optional<std::vector<PendingRow>> m_folderMoves;
    std::optional<std::vector<WorkingFolder>> m_folders;
    int m_latest = 0;
    StoreTransaction* m_transaction = nullptr;
    std::vector<Unwritten> m_unwritten; // in id order, above the written ones; a statement's worth
    bool m_idsChecked = false;
};

} // namespace vantrel::tfs::detail
