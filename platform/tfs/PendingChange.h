#pragma once

#include "platform/tfs/ChangeType.h"
#include "platform/tfs/Enums.h"

#include <string>

namespace vantrel::tfs {

// A change pended in a workspace and not yet checked in.
struct PendingChange {
    int PendingChangeId = 0; // order of pending, stable while the change is pending
    tfs::ChangeType ChangeType = tfs::ChangeType::None;
    tfs::ItemType ItemType = tfs::ItemType::File;
    std::string ServerItem;       // the path the item will have after check-in
    std::string SourceServerItem; // the path before a rename, the branch or merge source, else ServerItem
    std::string LocalItem;        // the workspace file; empty for deletes
    int ItemId = 0;               // 0 for an add or a branch
    int Version = 0;              // the base changeset (branch and merge: the source version)
    int DeletionId = 0;           // the deleted version an undelete brings back
    int MergeVersionFrom = 0;
    int MergeVersionTo = 0;

    bool IsAdd() const { return HasFlag(ChangeType, tfs::ChangeType::Add); }
    bool IsEdit() const { return HasFlag(ChangeType, tfs::ChangeType::Edit); }
    bool IsDelete() const { return HasFlag(ChangeType, tfs::ChangeType::Delete); }
    bool IsRename() const { return HasFlag(ChangeType, tfs::ChangeType::Rename); }
    bool IsBranch() const { return HasFlag(ChangeType, tfs::ChangeType::Branch); }
    bool IsMerge() const { return HasFlag(ChangeType, tfs::ChangeType::Merge); }
    bool IsUndelete() const { return HasFlag(ChangeType, tfs::ChangeType::Undelete); }
};

} // namespace vantrel::tfs
