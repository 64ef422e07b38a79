// After consolidation every branch and merge item must name the changeset that holds its source
// revision; one whose source was never analysed becomes an add or an edit of its content.
#include "converters/starteam/StarTeamAnalysisProvider.h"

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;

void StarTeamAnalysisProvider::ResolveBranchSources(ChangesetList& changesets) {
    const bool expected =
        !m_blackList.empty() || DeletedItemDiscoveryMode == DeletedItemDiscoveryModeType::None;
    for (const ChangesetPtr& changeset : changesets) {
        bool kindChanged = false;
        for (const ItemPtr& item : changeset->ReadOnlyFiles()) {
            if (!item->HasChangeKind(CommonChangeKind::Branch | CommonChangeKind::Merge))
                continue;
            const ItemPtr& previous = item->PreviousRevision();
            std::string path;
            ChangesetPtr source;
            if (previous && m_idMap.TryGetPath(previous->ItemId, previous->Date(), path, source) && source) {
                previous->SetChangeset(source);
                previous->SetEffectiveChangeset(source);
                continue;
            }
            const bool branch = item->HasChangeKind(CommonChangeKind::Branch);
            item->SetChangeKind(branch ? CommonChangeKind::Add : CommonChangeKind::Edit);
            kindChanged = true;
            const std::string text = "The " + std::string(branch ? "branch" : "merge") + " source of " +
                                     item->Name() + " in the view " + item->Branch() +
                                     " was never analysed; it becomes an " + (branch ? "add" : "edit") + ".";
            // Left-out items (black list, no deleted-item discovery) explain it; otherwise say so loudly.
            if (expected)
                DetailLine(text);
            else
                ProgressLine(text);
            SessionMessage(item->Name(), text);
        }
        if (kindChanged)
            changeset->Files(); // the kinds are part of the identifier
    }
}

} // namespace vantrel::converters::starteam
