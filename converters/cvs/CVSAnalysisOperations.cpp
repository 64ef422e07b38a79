// The look-ups that the analysis passes share: mappings per branch, the nearest migrated revision
// of a file, the distance in lines between two revisions and the branch changesets.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSMappingHelper.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::cvs {

using framework::CommonChangesetType;

// IsMapped and the searches below rest on this answer, and HasMappedFiles asks the same helper, so
// the passes and the final migration agree on what is mapped.
std::optional<toolkit::VersionControlMapping>
CVSAnalysisEngine::FindChangeMapping(const CVSHistoryItem& item) {
    return CVSMappingHelper::FindMapping(&item, Session());
}

bool CVSAnalysisEngine::HasActiveBranchMapping(const std::string& branch) const {
    const auto mappings = m_cvsSession.GetBranchMappings(branch);
    // A branch with no mappings, or with cloaked ones only, gives false; one uncloaked mapping
    // among several is enough.
    return std::any_of(mappings.begin(), mappings.end(), [](const auto& mapping) { return !mapping.Cloak; });
}

bool CVSAnalysisEngine::HasMappedFileOnBranch(const CVSChangeset& changeset, const std::string& branch) {
    // Both conditions must hold for the same file; a mapped file on another branch does not count.
    return std::any_of(changeset.ReadOnlyFiles().begin(), changeset.ReadOnlyFiles().end(),
                       [&](const ItemPtr& file) { return file->Branch() == branch && IsMapped(*file); });
}

CVSAnalysisEngine::ItemPtr CVSAnalysisEngine::NearestMappedRevision(const ItemPtr& item, bool allowDead) {
    // The search begins with the item itself, and a null item gives null. Unlike
    // NearestMappedAncestor, it does not pass over orphans.
    for (ItemPtr revision = item; revision; revision = revision->PreviousRevision()) {
        if ((allowDead || !revision->IsDead()) && IsMapped(*revision)) {
            return revision;
        }
    }
    return nullptr;
}

CVSAnalysisEngine::ItemPtr CVSAnalysisEngine::NearestMappedAncestor(const ItemPtr& item, bool allowDead) {
    if (!item) {
        return nullptr;
    }
    // With 1.3 dead and 1.2 alive, both mapped and neither an orphan, a search from 1.4 gives 1.2,
    // or 1.3 if allowDead is set.
    for (ItemPtr revision = item->PreviousRevision(); revision; revision = revision->PreviousRevision()) {
        if (!revision->IsOrphan && (allowDead || !revision->IsDead()) && IsMapped(*revision)) {
            return revision;
        }
    }
    return nullptr;
}

// Sums the changed lines of each revision after the ancestor: if 1.4 has +3 -1 and 1.3 has +2 -0,
// the distance from 1.4 to 1.2 is 4 + 2 = 6. An item is at distance 0 from itself. Revisions are
// matched by address, not by number, and callers must rule out -1 before they look for the
// smallest distance.
int CVSAnalysisEngine::ContentDistance(const ItemPtr& item, const ItemPtr& ancestor) const {
    int distance = 0;
    for (const CVSHistoryItem* revision = item.get(); revision;
         revision = revision->PreviousRevision().get()) {
        if (revision == ancestor.get()) {
            return distance;
        }
        distance += revision->LinesAdded + revision->LinesRemoved;
    }
    return -1;
}

CVSAnalysisEngine::ChangesetPtr CVSAnalysisEngine::FindBranchChangeset(const ChangesetList& changesets,
                                                                       const std::string& branch) {
    // The cache is keyed by name alone, so a hit ignores the list passed in and returns the
    // changeset found first, until ResetStore clears it. A miss is not stored, so a Branch
    // changeset added later can still be found.
    if (const auto cached = m_branchChangesets.find(branch); cached != m_branchChangesets.end()) {
        return cached->second;
    }
    for (const ChangesetPtr& changeset : changesets) {
        if (changeset->Type() == CommonChangesetType::Branch && changeset->Name() == branch) {
            m_branchChangesets.emplace(branch, changeset);
            return changeset;
        }
    }
    return nullptr;
}

} // namespace vantrel::converters::cvs
