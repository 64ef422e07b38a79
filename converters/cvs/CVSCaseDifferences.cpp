// Paths that differ only in letter case: a TFS folder holds one of them. Per branch the latest
// revision of each path (compared without case) is kept; a second spelling while the first is
// alive is a conflict, reported, and with DropDuplicateFiles left out with its later revisions.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace vantrel::converters::cvs {

using framework::SessionMessageLog;

// Reads the changesets in list order, so the spelling met first is the one that stays. The policy
// decides what is reported and removed; conflicts are tracked the same way under each policy.
void CVSAnalysisEngine::HandleCaseDifferences(ChangesetList& changesets, const BranchMap&) {
    const std::string policy = m_cvsSession.Settings().GetValue(CaseDifferenceHandlerKey, CaseIgnore);
    // Branch name, then the path with its case folded, to the latest revision accepted there.
    std::map<std::string, std::map<std::string, ItemPtr>> latest;
    // Exact spellings, shared by all branches. Once a spelling is here, its later revisions are
    // conflicts too, even after the first spelling has been deleted.
    std::set<std::string> conflicts;
    for (std::size_t index = 0; index < changesets.size();) {
        const ChangesetPtr changeset = changesets[index];
        // A copy, since dropped files are removed from the changeset inside the loop.
        const std::vector<ItemPtr> files = changeset->ReadOnlyFiles();
        for (const ItemPtr& file : files) {
            auto& paths = latest[file->Branch()];
            const std::string key = core::FoldCase(file->Name());
            auto entry = paths.find(key);
            if (entry == paths.end()) {
                paths.emplace(key, file);
                continue;
            }
            const ItemPtr seen = entry->second;
            // While src/Readme is alive, src/README is a conflict. If src/Readme was deleted
            // first, src/README simply takes over the entry.
            const bool conflict =
                conflicts.count(file->Name()) || (!seen->IsDead() && seen->Name() != file->Name());
            if (!conflict) {
                entry->second = file;
                continue;
            }
            conflicts.insert(file->Name());
            if (policy == CaseIgnore) {
                LogAnalysisMessage(
                    SessionMessageLog::MessageType::Error, file->ToString(),
                    "The paths " + seen->Name() + " and " + file->Name() +
                        " differ only in letter case; both are migrated, and TFS keeps one item for them.");
            } else if (policy == CaseDropDuplicateFiles) {
                LogAnalysisMessage(SessionMessageLog::MessageType::Error, file->ToString(),
                                   "The paths " + seen->Name() + " and " + file->Name() +
                                       " differ only in letter case; this revision of " + file->Name() +
                                       " is left out.");
                changeset->RemoveFile(file);
                file->State = DroppedDuplicateState;
                for (const auto& weak : file->BranchPoints()) {
                    const auto branch = weak.lock();
                    if (!branch) {
                        continue;
                    }
                    auto& revisions = branch->Revisions;
                    // A dropped revision must not remain a branch point, or the branch would still
                    // be made from it. The kept spelling is entered for that branch instead, so
                    // the dropped one conflicts there as well.
                    revisions.erase(std::remove(revisions.begin(), revisions.end(), file), revisions.end());
                    latest[branch->Name][core::FoldCase(seen->Name())] = seen;
                }
            }
        }
        // After an erase the next changeset has moved to this index, so the index advances only
        // when nothing was removed.
        if (changeset->ReadOnlyFiles().empty()) {
            changesets.erase(changesets.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            ++index;
        }
    }
}

} // namespace vantrel::converters::cvs
