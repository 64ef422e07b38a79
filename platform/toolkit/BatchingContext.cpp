/*
 * Queues changes as items with server paths and, on a flush, pends them in the workspace batch by
 * batch and then writes their contents to disk. Flush takes the queue in rounds, FlushItems cuts a
 * round into batches and runs, and PendRun or PendOne sends the requests and gathers pointers to
 * the items that succeeded, which decide what is downloaded. Failures arrive in two ways, as
 * exceptions and through the server's NonFatalError event, whose errors collect in m_failures;
 * that list is cleared before a pend request and read right after it. Both ways end in
 * ReportItemFailure, whose handlers may queue further changes for the next round.
 */
#include "platform/toolkit/BatchingContext.h"

#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace vantrel::toolkit {

namespace {

// A file a get wrote is read-only; the download must be able to replace it.
void MakeWritable(const std::string& path) {
    // lstat does not follow a symbolic link, so a link fails the regular-file test and its
    // target's mode stays as it is. A missing file is passed over too. Example: mode 0444 becomes
    // 0644.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
        ::chmod(path.c_str(), info.st_mode | S_IWUSR);
    }
}

// A delete whose item is pending for deletion anyway (a converter's handler let the failure of
// a second delete pass) lost nothing.
bool IsPendingDelete(const tfs::Workspace& workspace, const BatchedItem& item) {
    // For other actions a pending delete on the same path says nothing about whether the change
    // succeeded.
    if (item.Action != ChangeAction::Delete) {
        return false;
    }
    for (const auto& change : workspace.GetPendingChanges(item.Target, tfs::RecursionType::None)) {
        if (change.IsDelete()) {
            return true;
        }
    }
    return false;
}

} // namespace

// A batch size below 1 becomes 1, because FlushItems advances by this number and would loop
// forever on 0.
BatchingContext::BatchingContext(tfs::Workspace& workspace, int batchSize)
    : m_workspace(workspace), m_batchSize(batchSize > 0 ? batchSize : 1) {
    m_failureWatch =
        workspace.VersionControlServer().NonFatalError.Connect([this](const tfs::ExceptionEventArgs& e) {
            // Failures of a lower severity are not recorded, so they cannot fail an item.
            if (e.Failure && e.Failure->Severity == tfs::SeverityType::Error) {
                m_failures.push_back(*e.Failure);
            }
        });
}

BatchingContext::~BatchingContext() {
    // Subscribers' connections go first, while the events still exist.
    m_connections.clear();
    // The watch's handler captures this and writes to m_failures, so it must be disconnected
    // before the members are destroyed.
    m_failureWatch.Disconnect();
}

std::string BatchingContext::ToServerPath(const std::string& path) const {
    if (tfs::VersionControlPath::IsServerPath(path)) {
        return tfs::VersionControlPath::Normalize(path);
    }
    return m_workspace.GetServerItemForLocalItem(path);
}

// An action already set on the item wins over the current one; with neither, the item is queued
// with a null action.
void BatchingContext::Add(BatchedItem item) {
    if (!item.MigrationAction) {
        item.MigrationAction = m_currentAction;
    }
    m_items.push_back(std::move(item));
}

void BatchingContext::PendAdd(const std::string& path, std::shared_ptr<IMigrationItem> item,
                              bool isDirectory) {
    BatchedItem batched;
    batched.Action = ChangeAction::Add;
    batched.Target = ToServerPath(path);
    // Either the caller's flag or the item itself can make this a folder. The item must be asked
    // here, before the next line moves it away.
    batched.IsDirectory = isDirectory || (item && item->IsDirectory());
    batched.Item = std::move(item);
    Add(std::move(batched));
}

void BatchingContext::PendEdit(const std::string& path, std::shared_ptr<IMigrationItem> item) {
    BatchedItem batched;
    batched.Action = ChangeAction::Edit;
    batched.Target = ToServerPath(path);
    batched.Item = std::move(item);
    Add(std::move(batched));
}

void BatchingContext::PendDelete(const std::string& path, tfs::RecursionType recursion) {
    BatchedItem batched;
    batched.Action = ChangeAction::Delete;
    batched.Target = ToServerPath(path);
    batched.Recursion = recursion;
    Add(std::move(batched));
}

void BatchingContext::PendRename(const std::string& oldPath, const std::string& newPath) {
    BatchedItem batched;
    batched.Action = ChangeAction::Rename;
    batched.Source = ToServerPath(oldPath);
    batched.Target = ToServerPath(newPath);
    Add(std::move(batched));
}

void BatchingContext::PendBranch(const std::string& sourcePath, const std::string& targetPath, int changeset,
                                 bool isDirectory, bool recursive, std::shared_ptr<IMigrationItem> item) {
    BatchedItem batched;
    batched.Action = ChangeAction::Branch;
    batched.Source = ToServerPath(sourcePath);
    batched.Target = ToServerPath(targetPath);
    batched.Version = changeset;
    batched.IsDirectory = isDirectory;
    // Recursion is kept apart from IsDirectory, so a folder can be branched without its contents.
    batched.Recursion = recursive ? tfs::RecursionType::Full : tfs::RecursionType::None;
    // A folder branch brings its content from the server; only a file has something to write.
    if (!isDirectory) {
        batched.Item = std::move(item);
    }
    Add(std::move(batched));
}

void BatchingContext::PendMerge(const std::string& sourcePath, const std::string& targetPath,
                                tfs::RecursionType recursion, int versionFrom, int versionTo,
                                std::shared_ptr<IMigrationItem> item, tfs::MergeOptions options) {
    BatchedItem batched;
    batched.Action = ChangeAction::Merge;
    batched.MergeOptions = options;
    batched.Source = ToServerPath(sourcePath);
    batched.Target = ToServerPath(targetPath);
    batched.Recursion = recursion;
    batched.Version = versionFrom;
    batched.VersionTo = versionTo;
    // A folder has no content to write, so its item is dropped and NeedsDownload() then answers
    // false for the merge.
    if (item && !item->IsDirectory()) {
        batched.Item = std::move(item);
    }
    Add(std::move(batched));
}

void BatchingContext::PendUndelete(const std::string& deletedPath, int deletionId,
                                   const std::string& targetPath, std::shared_ptr<IMigrationItem> item) {
    BatchedItem batched;
    batched.Action = ChangeAction::Undelete;
    batched.Source = ToServerPath(deletedPath);
    // Source must be set first, since an empty target path reuses it: undeleting "$/p/a" with no
    // target gives "$/p/a" for both.
    batched.Target = targetPath.empty() ? batched.Source : ToServerPath(targetPath);
    batched.Version = deletionId;
    if (item && !item->IsDirectory()) {
        batched.Item = std::move(item);
    }
    Add(std::move(batched));
}

// Builds a one-element batch that bypasses the queue and pends nothing. A null item is ignored.
void BatchingContext::DownloadItem(std::shared_ptr<IMigrationItem> item, const std::string& targetPath) {
    if (!item) {
        return;
    }
    std::vector<BatchedItem> one(1);
    // With Edit as the action, a failed download is reported to SingleItemError and not to
    // MergeError.
    one[0].Action = ChangeAction::Edit;
    one[0].Target = ToServerPath(targetPath);
    one[0].IsDirectory = item->IsDirectory();
    one[0].Item = std::move(item);
    one[0].MigrationAction = m_currentAction;
    one[0].LocalPath = TfsUtil::GetLocalPathForServerItem(m_workspace, one[0].Target);
    Download(one);
}

void BatchingContext::Flush() {
    // A failure handler may pend a replacement (an add for a branch whose source is missing);
    // what it pends is flushed in a further round. The bound stops a handler that keeps
    // re-pending what fails.
    constexpr int MaxRounds = 8;
    for (int round = 0; round < MaxRounds && !m_items.empty(); ++round) {
        // The round works on its own list because handlers may add to m_items meanwhile. Growing
        // the list being processed would invalidate the item pointers that FlushItems collects.
        std::vector<BatchedItem> items = std::move(m_items);
        m_items.clear();
        FlushItems(items);
    }
    // Reached with items left when eight rounds have run and the eighth still queued something.
    // The queue is emptied before the throw, so a later Flush does not start with these changes.
    if (!m_items.empty()) {
        const auto target = m_items.front().Target;
        m_items.clear();
        throw VersionControlMigrationException(
            "The changes pended for failed items kept failing (the last for '" + target +
                "'); the group is not checked in.",
            false);
    }
}

void BatchingContext::FlushItems(std::vector<BatchedItem>& items) {
    for (std::size_t start = 0; start < items.size(); start += static_cast<std::size_t>(m_batchSize)) {
        // Throwing here stops the flush between batches: earlier batches stay pended, and the rest
        // of the round is no longer in m_items.
        if (m_abortCheck) {
            m_abortCheck();
        }
        // The last batch may be shorter: 7 items with a batch size of 3 give the ranges 0-3, 3-6
        // and 6-7, end excluded.
        const std::size_t end = std::min(items.size(), start + static_cast<std::size_t>(m_batchSize));
        std::vector<BatchedItem*> pended;
        // Splits the batch into runs without reordering it. For add A, add B, add A, next stops at
        // 2: the first two go out as one request and the second add of A starts a run of its own.
        for (std::size_t i = start; i < end;) {
            std::size_t next = i + 1;
            // One request names each item once: a second change of an item is pended on its own,
            // so its failure is its own and never taken for the first one's success.
            while (next < end && SameRequest(items[i], items[next]) &&
                   std::none_of(
                       items.begin() + static_cast<std::ptrdiff_t>(i),
                       items.begin() + static_cast<std::ptrdiff_t>(next), [&](const BatchedItem& earlier) {
                           return tfs::VersionControlPath::Equals(earlier.Target, items[next].Target);
                       })) {
                ++next;
            }
            if (next - i > 1) {
                PendRun(items, i, next, pended);
            } else {
                PendOne(items[i], pended);
            }
            i = next;
        }
        std::vector<BatchedItem> downloads;
        // Items whose pend failed are absent from this list, so no content is written for them.
        // The copies carry the LocalPath that Prepare filled in.
        for (auto* item : pended) {
            if (item->NeedsDownload()) {
                downloads.push_back(*item);
            }
        }
        if (!downloads.empty()) {
            Download(downloads);
        }
    }
}

// A request carries a single recursion value for its whole list of paths, so deletes with
// different recursion must not be joined. Renames, branches, merges and undeletes are pended
// singly.
bool BatchingContext::SameRequest(const BatchedItem& a, const BatchedItem& b) {
    return a.Action == b.Action && a.Recursion == b.Recursion &&
           (a.Action == ChangeAction::Add || a.Action == ChangeAction::Edit ||
            a.Action == ChangeAction::Delete);
}

// Pends one change and appends it to pended on success. A failure is reported and the batch goes
// on, unless reporting it throws.
void BatchingContext::PendOne(BatchedItem& item, std::vector<BatchedItem*>& pended) {
    try {
        // Without this, an error left from an earlier request could be charged to this item.
        m_failures.clear();
        const int count = PendItem(item);
        // A count of 0 alone is no failure; it takes a recorded error as well. If anything was
        // pended, the item counts as done despite recorded errors.
        if (count == 0 && !m_failures.empty() && !IsPendingDelete(m_workspace, item)) {
            const auto failure = m_failures.back();
            throw tfs::VersionControlException(failure.Message, failure.Code, failure.ServerItem);
        }
    } catch (const MigrationAbortedException&) {
        // An abort must end the whole flush. The catch-all below would report it as this item's
        // failure and carry on.
        throw;
    } catch (...) {
        // With no subscriber, or with a handler that throws, this call throws and ends the flush.
        ReportItemFailure(item, std::current_exception());
        return;
    }
    pended.push_back(&item);
}

// Sends a run of adds, edits or deletes as one request and then works out which members failed.
// The run must have one action and recursion and no repeated target, as FlushItems ensures; the
// matching of failures to members by path depends on it.
void BatchingContext::PendRun(std::vector<BatchedItem>& items, std::size_t begin, std::size_t end,
                              std::vector<BatchedItem*>& pended) {
    std::vector<BatchedItem*> members;
    std::vector<std::string> paths;
    for (std::size_t i = begin; i < end; ++i) {
        try {
            Prepare(items[i]);
        } catch (const MigrationAbortedException&) {
            throw;
        } catch (...) {
            // A member that cannot be prepared is reported and left out, so it does not hold back
            // the others.
            ReportItemFailure(items[i], std::current_exception());
            continue;
        }
        members.push_back(&items[i]);
        paths.push_back(items[i].Target);
    }
    if (members.empty()) {
        return;
    }
    m_failures.clear();
    try {
        // The first member speaks for the run, since SameRequest gave them all the same action and
        // recursion.
        if (members.front()->Action == ChangeAction::Add) {
            m_workspace.PendAdd(paths, false);
        } else if (members.front()->Action == ChangeAction::Edit) {
            m_workspace.PendEdit(paths, tfs::RecursionType::None);
        } else {
            m_workspace.PendDelete(paths, members.front()->Recursion);
        }
    } catch (const MigrationAbortedException&) {
        throw;
    } catch (...) {
        // A handler raised one item's failure and the request stopped there. What it pended
        // before stays pended (when the store kept it); the rest is pended one by one to learn
        // which item failed.
        const auto changes = m_workspace.GetPendingChanges();
        for (auto* item : members) {
            // The kind of change must match as well as the path, because the item may already hold
            // a different pending change. Example: if A, B and C were sent and only A is found
            // pending, A is taken as done and B and C are retried.
            const bool taken =
                std::any_of(changes.begin(), changes.end(), [&](const tfs::PendingChange& change) {
                    return tfs::VersionControlPath::Equals(change.ServerItem, item->Target) &&
                           (item->Action == ChangeAction::Add    ? change.IsAdd()
                            : item->Action == ChangeAction::Edit ? change.IsEdit()
                                                                 : change.IsDelete());
                });
            if (taken) {
                pended.push_back(item);
            } else {
                PendOne(*item, pended);
            }
        }
        return;
    }
    // Failures that the handlers let pass, each charged to its item.
    std::vector<bool> failed(members.size(), false);
    // The exact path is tried first, then a member below the reported path: an error on "$/p/dir"
    // can be charged to "$/p/dir/a.txt". An index equal to members.size() means no match yet, and
    // it also keeps the second search from running after a hit in the first.
    for (const auto& failure : m_failures) {
        std::size_t index = members.size();
        for (std::size_t i = 0; i < members.size() && index == members.size(); ++i) {
            // A member already charged is skipped, so it is reported once even if the server names
            // it twice.
            if (!failed[i] && tfs::VersionControlPath::Equals(members[i]->Target, failure.ServerItem)) {
                index = i;
            }
        }
        for (std::size_t i = 0; i < members.size() && index == members.size(); ++i) {
            if (!failed[i] && !failure.ServerItem.empty() &&
                tfs::VersionControlPath::IsSubItem(members[i]->Target, failure.ServerItem)) {
                index = i;
            }
        }
        if (index == members.size() || IsPendingDelete(m_workspace, *members[index])) {
            continue;
        }
        failed[index] = true;
        ReportItemFailure(*members[index], std::make_exception_ptr(tfs::VersionControlException(
                                               failure.Message, failure.Code, failure.ServerItem)));
    }
    // The remaining members count as pended and keep their order in the batch.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!failed[i]) {
            pended.push_back(members[i]);
        }
    }
}

// Must run before the pend request. A delete needs no file on disk, so its LocalPath stays empty.
void BatchingContext::Prepare(BatchedItem& item) {
    if (item.Action == ChangeAction::Delete) {
        return;
    }
    item.LocalPath = TfsUtil::GetLocalPathForServerItem(m_workspace, item.Target);
    if (item.Action != ChangeAction::Add) {
        return;
    }
    // The workspace adds what is on disk: the folder, or a file that the download fills.
    if (item.IsDirectory) {
        core::CreateDirectories(item.LocalPath);
    } else {
        TfsUtil::EnsurePathToFileExists(item.LocalPath);
        // The file is created empty only when missing; opening an existing one this way would
        // truncate it.
        if (!std::filesystem::exists(item.LocalPath)) {
            std::ofstream(item.LocalPath, std::ios::binary).flush();
        }
    }
}

// Maps the action code to the workspace call. For a merge, Version and VersionTo are the two ends
// of the changeset range, while an undelete reads Version as the deletion id.
int BatchingContext::PendItem(BatchedItem& item) {
    Prepare(item);
    switch (item.Action) {
    case ChangeAction::Add:
        return m_workspace.PendAdd(item.Target, false);
    case ChangeAction::Edit:
        return m_workspace.PendEdit(item.Target, tfs::RecursionType::None);
    case ChangeAction::Delete:
        return m_workspace.PendDelete(item.Target, item.Recursion);
    case ChangeAction::Rename:
        return m_workspace.PendRename(item.Source, item.Target);
    case ChangeAction::Branch:
        return m_workspace.PendBranch(item.Source, item.Target, tfs::VersionSpec::Changeset(item.Version),
                                      item.Recursion);
    case ChangeAction::Merge:
        return m_workspace.PendMerge(item.Source, item.Target, tfs::VersionSpec::Changeset(item.Version),
                                     tfs::VersionSpec::Changeset(item.VersionTo), item.Recursion,
                                     item.MergeOptions);
    case ChangeAction::Undelete:
        // An undelete in place passes an empty new name: "$/p/a" to "$/p/a" sends an empty string,
        // "$/p/a" to "$/p/b" sends "$/p/b".
        return m_workspace.PendUndelete(
            item.Source, item.Version,
            tfs::VersionControlPath::Equals(item.Source, item.Target) ? std::string() : item.Target);
    default:
        // PendOne catches this like any other failure, so an unsupported action fails its own
        // item.
        throw VersionControlMigrationException("The change of '" + item.Target + "' has action code " +
                                                   std::to_string(static_cast<int>(item.Action)) +
                                                   ", which cannot be pended in a workspace.",
                                               false);
    }
}

// Expects a non-null Item in each element, which NeedsDownload() and the check in DownloadItem
// provide.
void BatchingContext::Download(std::vector<BatchedItem>& items) {
    for (auto& item : items) {
        if (item.LocalPath.empty()) {
            item.LocalPath = TfsUtil::GetLocalPathForServerItem(m_workspace, item.Target);
        }
        if (!item.IsDirectory) {
            TfsUtil::EnsurePathToFileExists(item.LocalPath);
            MakeWritable(item.LocalPath);
        }
    }
    // A subscriber takes over the whole list, and the items' own Download is not called. What it
    // throws is not caught here, so it must report failures of single items itself.
    if (OnDownloadItems.HasSubscribers()) {
        std::vector<std::string> paths;
        paths.reserve(items.size());
        for (const auto& item : items) {
            paths.push_back(item.LocalPath);
        }
        OnDownloadItems.Raise(items, paths);
        return;
    }
    for (auto& item : items) {
        try {
            item.Item->Download(item.LocalPath);
        } catch (const MigrationAbortedException&) {
            throw;
        } catch (...) {
            // The change stays pended in the workspace although its content was not written; the
            // handler decides what follows.
            ReportItemFailure(item, std::current_exception());
        }
    }
}

std::vector<tfs::PendingChange> BatchingContext::GetPendingChanges() {
    OnGetPendingChangesStart.Raise();
    // The guard's destructor raises the stop event even when the query below throws. It swallows
    // exceptions, because one leaving a destructor would terminate the program. If the start event
    // throws, the guard does not exist yet and no stop is raised.
    struct Stop {
        BatchingContext* Context;
        ~Stop() {
            try {
                Context->OnGetPendingChangesStop.Raise();
            } catch (...) {
            }
        }
    } stop{this};
    return m_workspace.GetPendingChanges();
}

void BatchingContext::ReportItemFailure(const BatchedItem& item, std::exception_ptr failure) {
    auto& event = item.Action == ChangeAction::Merge ? MergeError : SingleItemError;
    if (!event.HasSubscribers()) {
        // Rethrowing the pointer keeps the exception's original type for the caller of Flush or
        // DownloadItem.
        std::rethrow_exception(failure);
    }
    // Handlers receive this context and may call its Pend methods; during a flush those changes
    // wait for the next round.
    event.Raise(*this, BatchedItemEventArgs::FromFailure(item, failure));
}

} // namespace vantrel::toolkit
