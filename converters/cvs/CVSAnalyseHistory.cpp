// The passes of the analysis over the consolidated changesets, in their order.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSBranchAnalysis.h"
#include "converters/cvs/CVSFolderRecursion.h"
#include "converters/cvs/CVSTagAnalysis.h"

namespace vantrel::converters::cvs {

CVSAnalysisEngine::ChangesetList CVSAnalysisEngine::AnalyseHistory(const ChangesetList& consolidated,
                                                                   const BranchMap& branches,
                                                                   const TagMap& tags) {
    ChangesetList changesets = consolidated;
    DropUnmappedBranches(changesets);
    HandleCaseDifferences(changesets, branches);
    DropOrphans(changesets);
    ChangesetBranchMap branchMap;
    ChangesetBranchMap labelMap;
    CVSBranchAnalysis(*this).AnalyseBranches(changesets, branches, branchMap);
    CVSTagAnalysis(*this).AnalyseTags(changesets, tags, labelMap);
    SplitDeletes(changesets);
    CVSFolderRecursion folders(*this);
    folders.OptimiseLabelFolders(changesets, labelMap);
    folders.OptimiseBranchFolders(changesets, branchMap);
    ApplyMappingLineEndings(changesets);
    // The identifiers of the final content: a pass may have changed an item's kind after its
    // changeset's identifier was computed.
    for (const ChangesetPtr& changeset : changesets) {
        changeset->Files();
    }
    return changesets;
}

} // namespace vantrel::converters::cvs
