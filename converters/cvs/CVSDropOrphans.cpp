// Revisions on a branch line without a symbolic name (its tag was deleted, or never given) have
// no place in TFS: they, and what follows them on that line, are left out with an error.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSRevisionNumber.h"

namespace vantrel::converters::cvs {

using framework::SessionMessageLog;

void CVSAnalysisEngine::DropOrphans(ChangesetList& changesets) {
    std::set<const CVSHistoryItem*> dropped;
    for (std::size_t index = 0; index < changesets.size();) {
        const ChangesetPtr changeset = changesets[index];
        const std::vector<ItemPtr> files = changeset->ReadOnlyFiles();
        for (const ItemPtr& file : files) {
            const ItemPtr& previous = file->PreviousRevision();
            if (!previous) {
                continue;
            }
            // The vendor revisions that became the trunk's are on the trunk's line.
            const bool sameLine = CVSRevisionNumber::IsSameBranch(file->Revision(), previous->Revision()) ||
                                  (file->Branch().empty() && IsVendorTrunkRevision(previous.get()));
            const bool orphan = (file->Branch() == previous->Branch() && !sameLine) ||
                                (file->Branch() != previous->Branch() && file->Branch().empty()) ||
                                (dropped.count(previous.get()) && sameLine);
            if (!orphan) {
                continue;
            }
            LogAnalysisMessage(SessionMessageLog::MessageType::Error, file->ToString(),
                               "The revision " + file->Revision() + " of " + file->Name() +
                                   " lies on a branch without a name and is left out.");
            changeset->RemoveFile(file);
            file->IsOrphan = true;
            file->State = DroppedOrphanState;
            dropped.insert(file.get());
        }
        if (changeset->ReadOnlyFiles().empty()) {
            changesets.erase(changesets.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            ++index;
        }
    }
}

} // namespace vantrel::converters::cvs
