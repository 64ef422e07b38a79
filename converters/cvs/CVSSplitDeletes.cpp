// A deletion that the change-kind rule or the branch pass combined with an add, a branch or an
// edit of the same file moves into a changeset of its own right after, so the file first arrives
// (or branches) and is then deleted, as cvs has it.

#include "converters/cvs/CVSAnalysisEngine.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::cvs {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::HasAnyKind;

// Works in two steps: it first records the order of changesets on each branch, then walks the
// list, takes the Delete flag off combined items and repairs the next change of the same file on
// that branch. The grouping is made before anything is inserted, so split-off changesets do not
// appear in it.
void CVSAnalysisEngine::SplitDeletes(ChangesetList& changesets) {
    std::map<std::string, std::vector<ChangesetPtr>> groups;
    std::map<const CVSChangeset*, std::pair<std::string, std::size_t>> positions;
    for (const ChangesetPtr& changeset : changesets) {
        if (changeset->Type() == CommonChangesetType::Tag || changeset->ReadOnlyFiles().empty()) {
            continue;
        }
        // A changeset is filed under the branch of its first file. Its index in the group lets the
        // search below start right behind it.
        auto& group = groups[changeset->ReadOnlyFiles().front()->Branch()];
        positions[changeset.get()] = {changeset->ReadOnlyFiles().front()->Branch(), group.size()};
        group.push_back(changeset);
    }
    constexpr CommonChangeKind changes =
        CommonChangeKind::Add | CommonChangeKind::Branch | CommonChangeKind::Edit;
    for (std::size_t index = 0; index < changesets.size(); ++index) {
        // A copy of the pointer, because the insert below can move the list's elements.
        const ChangesetPtr changeset = changesets[index];
        ChangesetPtr split;
        const std::vector<ItemPtr> files = changeset->ReadOnlyFiles();
        for (const ItemPtr& file : files) {
            const CommonChangeKind kind = file->ChangeKind();
            // A pure deletion already stands alone and is left as it is.
            if (!HasAnyKind(kind, CommonChangeKind::Delete) || !HasAnyKind(kind, changes)) {
                continue;
            }
            // Only the item loses the flag. `kind` keeps the original value, which the Branch test
            // below still reads.
            file->SetChangeKind(kind & ~CommonChangeKind::Delete);
            const ItemPtr& previous = file->PreviousRevision();
            ItemPtr deletion;
            // No deletion item is made for a file that branched from a revision on a branch
            // without an active mapping. `deletion` then stays null, and the later Undelete is
            // handled differently.
            if (!(HasAnyKind(kind, CommonChangeKind::Branch) && previous &&
                  !HasActiveBranchMapping(previous->Branch()))) {
                // Created at the first deletion, so all deletions of one changeset share a single
                // split and a changeset without them gets none.
                if (!split) {
                    split = std::make_shared<CVSChangeset>();
                    split->SetAuthor(changeset->Author());
                    split->SetComment(changeset->Comment());
                    split->SetDate(changeset->Date());
                    split->SetType(CommonChangesetType::File);
                }
                deletion = std::make_shared<CVSHistoryItem>();
                deletion->SetBranch(file->Branch());
                deletion->SetName(file->Name());
                deletion->SetRevision(file->Revision());
                deletion->SetDate(file->Date());
                deletion->SetChangeKind(CommonChangeKind::Delete);
                deletion->State = CVSHistoryItem::DeadState;
                deletion->LineEndings = file->LineEndings;
                // The deletion follows the item it came from and bears the same revision number,
                // so the chain runs from the file to its deletion.
                deletion->SetPreviousRevision(file);
                deletion->SetChangeset(split);
                deletion->SetEffectiveChangeset(split);
                split->Files().push_back(deletion);
            }
            const auto position = positions.find(changeset.get());
            // A file on another branch than the changeset's first file gets its deletion, but no
            // later change of it is looked up.
            if (position == positions.end() || position->second.first != file->Branch()) {
                continue;
            }
            const auto& group = groups[position->second.first];
            for (std::size_t later = position->second.second + 1; later < group.size(); ++later) {
                const ItemPtr next = group[later]->FindFile(file->Name());
                if (!next) {
                    continue;
                }
                // With a deletion item, the restoring revision is linked behind it. Without one
                // there is nothing to restore, so the flag goes: Undelete with Edit becomes Edit,
                // and Undelete alone becomes Edit too, since an item needs some kind.
                if (next->HasChangeKind(CommonChangeKind::Undelete)) {
                    if (deletion) {
                        next->SetPreviousRevision(deletion);
                    } else {
                        CommonChangeKind rest = next->ChangeKind() & ~CommonChangeKind::Undelete;
                        if (rest == CommonChangeKind{} || rest == CommonChangeKind::None) {
                            rest = CommonChangeKind::Edit;
                        }
                        next->SetChangeKind(rest);
                    }
                    break;
                }
                // Without a deletion item the search goes on past this change, as an Undelete may
                // still follow.
                if (deletion) {
                    toolkit::TraceManager::TraceError(
                        "CVS: " + next->Name() + " changes in " + group[later]->ChangesetIdentifier() +
                        " after its deletion was split off, without being restored.");
                    break;
                }
            }
        }
        if (split) {
            // The split goes directly behind its source, and the extra step keeps the loop from
            // visiting it.
            changesets.insert(changesets.begin() + static_cast<std::ptrdiff_t>(index) + 1, split);
            ++index;
        }
    }
}

} // namespace vantrel::converters::cvs
