#pragma once

#include "platform/tfs/ChangeType.h"
#include "platform/tfs/Item.h"

#include <vector>

namespace vantrel::tfs {

// Where a merge change took its content from.
struct MergeSource {
    std::string ServerItem;
    int VersionFrom = 0;
    int VersionTo = 0;
    bool IsRename = false;
};

// One item's change in a changeset; Item is the version the changeset left (for a delete, the
// deleted version with its DeletionId).
struct Change {
    tfs::Item Item;
    tfs::ChangeType ChangeType = tfs::ChangeType::None;
    std::vector<MergeSource> MergeSources;
};

} // namespace vantrel::tfs
