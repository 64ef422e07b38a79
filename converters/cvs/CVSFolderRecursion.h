#pragma once

#include "converters/cvs/CVSAnalysisEngine.h"

#include <map>
#include <string>

namespace vantrel::converters::cvs {

// The analysis passes that collapse whole-folder label and branch changes. Label and branch
// changesets list one item per file; where the files a changeset lists under a folder are
// exactly the folder's content on the branch at the changeset's time, the folder's own item
// replaces them, made recursive and tied to the changeset that produced the newest of that
// content, so the migration labels or branches the folder in one action.
class CVSFolderRecursion {
public:
    using ChangesetList = CVSAnalysisEngine::ChangesetList;
    using ChangesetPtr = CVSAnalysisEngine::ChangesetPtr;
    using ItemPtr = CVSAnalysisEngine::ItemPtr;
    using ItemList = std::vector<ItemPtr>;
    // Path -> the latest mapped file item on one branch.
    using BranchState = std::map<std::string, ItemPtr>;

    explicit CVSFolderRecursion(CVSAnalysisEngine& engine);

    void OptimiseLabelFolders(ChangesetList& changesets,
                              const CVSAnalysisEngine::ChangesetBranchMap& labelMap);
    void OptimiseBranchFolders(ChangesetList& changesets,
                               const CVSAnalysisEngine::ChangesetBranchMap& branchMap);

    // Compares the items of `changeset` below `folder` (`items` and `stateItems` sorted with
    // HistoryItemTertiaryComparer) with the branch state; replaces them by the folder's item on a
    // match, else tries the child folders.
    void OptimiseFolder(const std::string& folder, const std::string& branch, const ChangesetPtr& changeset,
                        const ItemList& items, const ItemList& stateItems, const ChangesetList& changesets);

    // The last changeset of the list dated as the producers that is one of them, or null.
    static ChangesetPtr FindTargetChangeset(const ChangesetList& changesets, const ChangesetList& producers);

    // Enters the branch's mapped file items of the changesets from `position` on that are not
    // later than `date` in `state`, and leaves `position` at the first later changeset.
    void AdvanceBranchState(const ChangesetList& changesets, const core::DateTime& date,
                            const std::string& branch, BranchState& state, std::size_t& position);
    BranchState GetBranchState(const ChangesetList& changesets, const core::DateTime& date,
                               const std::string& branch);

private:
    static ItemList SortedItems(const BranchState& state);

    CVSAnalysisEngine& m_engine;
};

} // namespace vantrel::converters::cvs
