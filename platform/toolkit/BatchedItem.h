#pragma once

#include "platform/tfs/Enums.h"
#include "platform/toolkit/IMigrationAction.h"
#include "platform/toolkit/IMigrationItem.h"

#include <exception>
#include <memory>
#include <string>

namespace vantrel::toolkit {

// One change collected by a BatchingContext and pended in the workspace when the context is
// flushed: what to do (the action code), where (target server path, and the source path for a
// rename, branch, merge or undelete), at which version, and the item whose content the target
// gets (null when the change carries no content).
struct BatchedItem {
    ChangeAction Action = ChangeAction::Unknown;
    // The server path the change starts from: the old name of a rename, the source of a branch or
    // merge, the deleted path of an undelete. Empty for an add, edit or delete.
    std::string Source;
    // The server path the change leaves.
    std::string Target;
    // Branch: the source changeset. Merge: the first changeset of the range. Undelete: the
    // deletion id. 0 otherwise.
    int Version = 0;
    // Merge: the last changeset of the range.
    int VersionTo = 0;
    tfs::RecursionType Recursion = tfs::RecursionType::None;
    // Merge: AlwaysAcceptMine records the merge and keeps the target's content.
    tfs::MergeOptions MergeOptions = tfs::MergeOptions::None;
    bool IsDirectory = false;
    // The item downloaded into the target's workspace path after the change is pended.
    std::shared_ptr<IMigrationItem> Item;
    // The action the change was made for (null for a change a handler made up on its own).
    std::shared_ptr<IMigrationAction> MigrationAction;
    // The target's workspace path; set when the batch is flushed.
    std::string LocalPath;

    // Whether the item's content is written into the target's workspace path.
    bool NeedsDownload() const {
        return Item != nullptr && Action != ChangeAction::Delete && Action != ChangeAction::Rename;
    }
};

// A batched item that failed: the item, the failure and its message. For a failure of the TFS
// client, Code() and ServerItem() are the client's failure code and item (else empty).
class BatchedItemEventArgs {
public:
    BatchedItemEventArgs(BatchedItem item, std::exception_ptr failure, std::string message,
                         std::string code = {}, std::string serverItem = {})
        : m_item(std::move(item)), m_failure(std::move(failure)), m_message(std::move(message)),
          m_code(std::move(code)), m_serverItem(std::move(serverItem)) {}

    const BatchedItem& Item() const { return m_item; }
    const std::exception_ptr& Exception() const { return m_failure; }
    const std::string& Message() const { return m_message; }
    const std::string& Code() const { return m_code; }
    const std::string& ServerItem() const { return m_serverItem; }

    // Builds the arguments from a caught failure, reading the code and item of a TFS failure
    // (also when it is nested in a framework failure).
    static BatchedItemEventArgs FromFailure(BatchedItem item, std::exception_ptr failure);

private:
    BatchedItem m_item;
    std::exception_ptr m_failure;
    std::string m_message;
    std::string m_code;
    std::string m_serverItem;
};

} // namespace vantrel::toolkit
