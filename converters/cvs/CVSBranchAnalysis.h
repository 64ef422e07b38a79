#pragma once

#include "converters/cvs/CVSAnalysisEngine.h"

#include <map>
#include <set>
#include <string>

namespace vantrel::converters::cvs {

// The analysis pass that gives each mapped branch the changeset that creates it. CVS records no
// such event: a branch is its name, its branch point in every file and the revisions committed
// on it. The pass makes a Branch changeset that branches every file of the branch from its branch
// point (or the nearest earlier migrated revision) and places it just before the branch is first
// used; it repairs the first commits on the branch, moves branch items whose branch point is
// committed only later into "late" branch changesets, adds the folder items a branch of files
// needs, and reports which branch changesets have a single parent branch.
class CVSBranchAnalysis {
public:
    using ChangesetList = CVSAnalysisEngine::ChangesetList;
    using ChangesetPtr = CVSAnalysisEngine::ChangesetPtr;
    using ItemPtr = CVSAnalysisEngine::ItemPtr;
    // Path -> the item that put the file (or folder) on the branch.
    using BranchedItems = std::map<std::string, ItemPtr>;

    // The comments of the two kinds of branch changeset, followed by the branch's name.
    static constexpr const char* BranchCommentPrefix = "Create branch ";
    static constexpr const char* LateBranchCommentPrefix = "Branch late to ";
    // The State of the folder items the pass makes, and the folder of a file at the module's top.
    static constexpr const char* FolderState = "folder";
    static constexpr const char* RootFolder = "/";
    // The branch `cvs import` makes, whatever name it was given.
    static constexpr const char* VendorBranchNumber = "1.1.1";
    static constexpr const char* VendorRevisionLeftOut =
        "The revision lies on the vendor branch after the trunk left it; with IgnoreDefaultVendorBranch the "
        "vendor branch is not migrated, so the revision is left out.";

    explicit CVSBranchAnalysis(CVSAnalysisEngine& engine);

    // Changes `changesets` in place; `branchMap` gets each branch changeset whose branch points
    // all lie on one parent branch, mapped to that branch.
    void AnalyseBranches(ChangesetList& changesets,
                         const std::map<std::string, CVSAnalysisProvider::BranchPtr>& branches,
                         CVSAnalysisEngine::ChangesetBranchMap& branchMap);

    // Runs of late changesets that stand next to each other in the list collect in the first.
    static void MergeLateBranchChangesets(ChangesetList& changesets, const ChangesetList& late);

    // Adds the folder items that the branched files of `changeset` need.
    void AddBranchFolders(const ChangesetPtr& changeset, BranchedItems& branched);
    void AddBranchFolderChain(const ChangesetPtr& changeset, const ItemPtr& file, BranchedItems& branched);

private:
    struct BranchState;
    bool IsVendorBranch(const CVSBranch& branch);
    void DropVendorBranch(ChangesetList& changesets, const std::string& branch);
    ItemPtr MigratedBase(const ItemPtr& point);
    void AnalyseBranch(ChangesetList& changesets, CVSBranch& branch,
                       CVSAnalysisEngine::ChangesetBranchMap& branchMap);
    bool StartsWithPlaceholder(const CVSHistoryItem& point, const std::string& branch);
    ChangesetPtr MakeBranchChangeset(const CVSChangeset& at, CVSBranch& branch, BranchState& state);
    void RepairFirstCommit(const ChangesetPtr& changeset, const ItemPtr& file, const std::string& branch,
                           BranchState& state);
    // Checks the branch changeset's item for `file`'s path against that commit: it may have to
    // leave, or move into a late branch changeset right after the commit. Keeps `index` on the
    // commit when the branch changeset leaves the list before it.
    void CheckBranchItem(ChangesetList& changesets, std::size_t& index, const ItemPtr& file,
                         const std::string& branch, BranchState& state);

    CVSAnalysisEngine& m_engine;
};

} // namespace vantrel::converters::cvs
