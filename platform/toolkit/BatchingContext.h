#pragma once

#include "platform/tfs/Event.h"
#include "platform/tfs/Failure.h"
#include "platform/tfs/PendingChange.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/BatchedItem.h"
#include "platform/toolkit/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {

// Collects the changes of one change group and pends them in a workspace when flushed, in
// batches of BatchSize: every change of a batch is pended (adds, edits and deletes that follow
// each other in one workspace request), then the contents of the batch are downloaded into the
// workspace (through OnDownloadItems when someone listens, else by each
// item's own Download). A change that fails to pend goes to SingleItemError (a merge to
// MergeError); with nobody listening the failure is thrown, so it is never lost. A failure
// the server reports through NonFatalError and no handler raises still fails its item (except
// a delete that is pending anyway): a pend that silently pended nothing would check in a
// group without that change.
//
// Paths given to the Pend calls are server paths ("$/...") or local paths under a working
// folder of the workspace; the batch keeps server paths.
class BatchingContext {
public:
    BatchingContext(tfs::Workspace& workspace, int batchSize);
    virtual ~BatchingContext();
    BatchingContext(const BatchingContext&) = delete;
    BatchingContext& operator=(const BatchingContext&) = delete;

    tfs::Workspace& Workspace() const { return m_workspace; }
    int BatchSize() const { return m_batchSize; }

    // --- collecting ---
    void PendAdd(const std::string& path, std::shared_ptr<IMigrationItem> item, bool isDirectory = false);
    void PendEdit(const std::string& path, std::shared_ptr<IMigrationItem> item);
    void PendDelete(const std::string& path, tfs::RecursionType recursion = tfs::RecursionType::Full);
    void PendRename(const std::string& oldPath, const std::string& newPath);
    void PendBranch(const std::string& sourcePath, const std::string& targetPath, int changeset,
                    bool isDirectory, bool recursive, std::shared_ptr<IMigrationItem> item);
    void PendMerge(const std::string& sourcePath, const std::string& targetPath, tfs::RecursionType recursion,
                   int versionFrom, int versionTo, std::shared_ptr<IMigrationItem> item,
                   tfs::MergeOptions options = tfs::MergeOptions::None);
    // Brings back the item deleted at `deletionId` from `deletedPath`, at `targetPath` (the same
    // path when empty).
    void PendUndelete(const std::string& deletedPath, int deletionId, const std::string& targetPath,
                      std::shared_ptr<IMigrationItem> item);
    // Adds a prepared item (its paths as server paths).
    void Add(BatchedItem item);
    // The action whose changes are being collected: every item collected from now on names it.
    void SetCurrentAction(std::shared_ptr<IMigrationAction> action) { m_currentAction = std::move(action); }

    // Downloads the item into the workspace path of `targetPath` at once (not batched), through
    // OnDownloadItems when someone listens.
    void DownloadItem(std::shared_ptr<IMigrationItem> item, const std::string& targetPath);

    // The changes collected since the last Flush.
    const std::vector<BatchedItem>& Items() const { return m_items; }
    std::size_t Count() const { return m_items.size(); }

    // Pends and downloads everything collected (see the class comment) and empties the list.
    // Changes that a failure handler pends meanwhile are flushed too.
    virtual void Flush();

    // The workspace's pending changes, between OnGetPendingChangesStart and Stop.
    std::vector<tfs::PendingChange> GetPendingChanges();

    // Called before every batch; throws to stop (the session's abort check).
    void SetAbortCheck(std::function<void()> check) { m_abortCheck = std::move(check); }

    // Keeps a subscriber's connection to one of this context's events for the context's life.
    void Hold(SignalConnection connection) { m_connections.push_back(std::move(connection)); }

    // --- events ---
    // The items of a batch to download and, index for index, their workspace paths.
    Signal<const std::vector<BatchedItem>&, const std::vector<std::string>&> OnDownloadItems;
    Signal<> OnGetPendingChangesStart;
    Signal<> OnGetPendingChangesStop;
    Signal<BatchingContext&, const BatchedItemEventArgs&> SingleItemError;
    Signal<BatchingContext&, const BatchedItemEventArgs&> MergeError;

protected:
    // Pends one change in the workspace; throws what the workspace throws. Returns the number
    // of changes the workspace pended.
    virtual int PendItem(BatchedItem& item);
    // The item's workspace path, and for an add the folder or file the workspace adds.
    void Prepare(BatchedItem& item);
    // Writes the contents of the items into their workspace paths.
    virtual void Download(std::vector<BatchedItem>& items);
    void ReportItemFailure(const BatchedItem& item, std::exception_ptr failure);
    void ReplaceItems(std::vector<BatchedItem> items) { m_items = std::move(items); }
    std::string ToServerPath(const std::string& path) const;

private:
    // Adds, edits and deletes next to each other in a batch go to the workspace as one request.
    static bool SameRequest(const BatchedItem& a, const BatchedItem& b);
    void FlushItems(std::vector<BatchedItem>& items);
    void PendOne(BatchedItem& item, std::vector<BatchedItem*>& pended);
    void PendRun(std::vector<BatchedItem>& items, std::size_t begin, std::size_t end,
                 std::vector<BatchedItem*>& pended);

    tfs::Workspace& m_workspace;
    int m_batchSize;
    std::vector<BatchedItem> m_items;
    std::shared_ptr<IMigrationAction> m_currentAction;
    std::function<void()> m_abortCheck;
    std::vector<SignalConnection> m_connections;
    // The failures the server reported during the current pend request: a failure that a
    // NonFatalError handler let pass without raising would otherwise be lost with its item.
    tfs::EventConnection m_failureWatch;
    std::vector<tfs::Failure> m_failures;
};

} // namespace vantrel::toolkit
