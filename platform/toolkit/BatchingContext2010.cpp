#include "platform/toolkit/BatchingContext2010.h"

#include "platform/tfs/VersionControlPath.h"

#include <algorithm>
#include <vector>

namespace vantrel::toolkit {

namespace {

// True when `branch` is a recursive folder branch whose pend already brings `item` along: the
// item is a branch of the matching path below the folder's source, from the same changeset.
bool IsCoveredBy(const BatchedItem& item, const BatchedItem& branch) {
    using tfs::VersionControlPath;
    if (&item == &branch || branch.Action != ChangeAction::Branch || !branch.IsDirectory ||
        branch.Recursion != tfs::RecursionType::Full || item.Action != ChangeAction::Branch ||
        item.Version != branch.Version || VersionControlPath::Equals(item.Target, branch.Target) ||
        !VersionControlPath::IsSubItem(item.Target, branch.Target) ||
        !VersionControlPath::IsSubItem(item.Source, branch.Source)) {
        return false;
    }
    const auto targetTail = item.Target.substr(branch.Target.size());
    const auto sourceTail = item.Source.substr(branch.Source.size());
    return VersionControlPath::Equals("$" + targetTail, "$" + sourceTail);
}

} // namespace

void BatchingContext2010::Flush() {
    const auto& items = Items();
    const auto covered = [&](const BatchedItem& item) {
        for (const auto& other : items) {
            if (IsCoveredBy(item, other)) {
                return true;
            }
        }
        return false;
    };
    // Only a batch holding a recursive folder branch can cover anything.
    const bool folderBranch = std::any_of(items.begin(), items.end(), [](const BatchedItem& item) {
        return item.Action == ChangeAction::Branch && item.IsDirectory &&
               item.Recursion == tfs::RecursionType::Full;
    });
    if (folderBranch) {
        // A branched file's content is the source version's, which the folder's pend brings, so
        // nothing of a covered item is lost.
        std::vector<BatchedItem> kept;
        kept.reserve(items.size());
        for (const auto& item : items) {
            if (!covered(item)) {
                kept.push_back(item);
            }
        }
        if (kept.size() != items.size()) {
            ReplaceItems(std::move(kept));
        }
    }
    BatchingContext::Flush();
}

} // namespace vantrel::toolkit
