#pragma once

#include "platform/tfs/Changeset.h"

#include <string>
#include <vector>

namespace vantrel::tfs {

// One recorded merge into one target item: which source item, which source versions.
struct ItemMerge {
    int SourceItemId = 0;
    std::string SourceServerItem;
    int SourceVersionFrom = 0;
    int SourceVersionTo = 0;
    int TargetItemId = 0;
    std::string TargetServerItem;
    int TargetVersionFrom = 0; // the changeset that checked the merge in
};

struct ChangesetMergeDetails {
    std::vector<ItemMerge> MergedItems;
    std::vector<Changeset> Changesets; // the merge changesets, without changes
};

// Where a branched item came from.
struct BranchRecord {
    int ItemId = 0;
    std::string ServerItem; // the path the branch created
    int SourceItemId = 0;
    std::string SourceServerItem;
    int SourceChangesetId = 0; // the source version branched
    int BranchChangesetId = 0; // the changeset that checked the branch in
};

} // namespace vantrel::tfs
