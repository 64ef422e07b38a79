/*
 * Shrinks label and branch changesets by dropping the file items below a folder and marking the
 * folder's item recursive. OptimiseLabelFolders and OptimiseBranchFolders replay the changesets
 * into a branch state, the last revision of each path up to a date, and hand it with the
 * changeset's items to OptimiseFolder. That method compares the two sorted lists and, where they
 * do not match, tries the child folders. On a match FindTargetChangeset picks the changeset the
 * folder item will point to. The changeset list must be in rising date order, since the replay and
 * that search stop at the first later date.
 */
#include "converters/cvs/CVSFolderRecursion.h"

#include "converters/cvs/CVSVersionControlSession.h"
#include "converters/cvs/detail/FolderChain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

namespace vantrel::converters::cvs {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;

namespace {

// OptimiseFolder walks two lists side by side, so both must be put into this one order; equal
// items keep their places.
void SortTertiary(CVSFolderRecursion::ItemList& items) {
    std::stable_sort(items.begin(), items.end(), framework::HistoryItemTertiaryComparer::Instance);
}

// The changesets whose content the matched files come from, kept at the latest date among them.
struct Producers {
    CVSFolderRecursion::ChangesetList Changesets;
    core::DateTime Latest = core::DateTime::MinValue();

    void Add(const CVSFolderRecursion::ChangesetPtr& changeset) {
        if (!changeset)
            return;
        // A later date discards what was gathered: adding 10:00, 10:05 and another 10:05 leaves
        // the last two. An earlier one is ignored, and so is a changeset already held. The empty
        // test lets the first one in whatever its date.
        if (Changesets.empty() || changeset->Date() > Latest) {
            Changesets.assign(1, changeset);
            Latest = changeset->Date();
        } else if (changeset->Date() == Latest &&
                   std::find(Changesets.begin(), Changesets.end(), changeset) == Changesets.end()) {
            Changesets.push_back(changeset);
        }
    }
};

// The highest file date, which may differ from the changeset's own; without files there is just
// the fallback.
core::DateTime LatestItemDate(const CVSChangeset& changeset, const core::DateTime& fallback) {
    const auto& files = changeset.ReadOnlyFiles();
    if (files.empty())
        return fallback;
    core::DateTime latest = files.front()->Date();
    for (const auto& file : files)
        latest = std::max(latest, file->Date());
    return latest;
}

} // namespace

CVSFolderRecursion::CVSFolderRecursion(CVSAnalysisEngine& engine) : m_engine(engine) {}

// The state goes by path, so its items are sorted again into the order in which OptimiseFolder
// compares.
CVSFolderRecursion::ItemList CVSFolderRecursion::SortedItems(const BranchState& state) {
    ItemList items;
    items.reserve(state.size());
    for (const auto& [path, item] : state)
        items.push_back(item);
    SortTertiary(items);
    return items;
}

void CVSFolderRecursion::OptimiseLabelFolders(ChangesetList& changesets,
                                              const CVSAnalysisEngine::ChangesetBranchMap& labelMap) {
    std::map<std::string, ChangesetList> byBranch;
    for (const auto& [label, branch] : labelMap) {
        // The end date bounds the replay below, so the state reaches as far as the label's newest
        // file.
        label->SetEndDate(LatestItemDate(*label, label->Date()));
        byBranch[branch].push_back(label);
    }
    for (auto& [branch, labels] : byBranch) {
        std::stable_sort(labels.begin(), labels.end(), framework::ChangesetTertiaryComparer::Instance);
        // State and position carry over from label to label, so the changesets are replayed once
        // per branch. The state is never wound back: the labels have to come in rising end date,
        // or an earlier one would be compared with later revisions.
        BranchState state;
        std::size_t position = 0;
        for (const ChangesetPtr& label : labels) {
            AdvanceBranchState(changesets, label->EndDate(), branch, state, position);
            const auto started = std::chrono::steady_clock::now();
            const std::size_t before = label->ReadOnlyFiles().size();
            if (!label->ReadOnlyFiles().empty()) {
                auto& files = label->Files();
                std::stable_sort(files.begin(), files.end(),
                                 framework::HistoryItemSecondaryComparer::Instance);
                const std::string folder = detail::ParentFolder(files.front()->Name());
                // A copy, as OptimiseFolder erases from and adds to the label's own list while it
                // works with this one.
                ItemList items = files;
                SortTertiary(items);
                OptimiseFolder(folder, branch, label, items, SortedItems(state), changesets);
            }
            if (m_engine.Verbose()) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                char line[96];
                std::snprintf(line, sizeof line, " items %zu -> %zu in %.3f s", before,
                              label->ReadOnlyFiles().size(), seconds);
                m_engine.CvsSession().LogInformation("Label folders of " + label->Name() + ":" + line);
            }
        }
    }
}

void CVSFolderRecursion::AdvanceBranchState(const ChangesetList& changesets, const core::DateTime& date,
                                            const std::string& branch, BranchState& state,
                                            std::size_t& position) {
    // Changesets dated exactly at the date are taken in too: with dates 1, 3, 3, 5 and a date of
    // 3, position ends at index 3, and the next call goes on with the changeset of 5.
    for (; position < changesets.size() && !(changesets[position]->Date() > date); ++position) {
        const CVSChangeset& changeset = *changesets[position];
        // Label changesets hold no content of their own: taking theirs would let a label match
        // itself at older revisions.
        if (changeset.Type() == CommonChangesetType::Tag)
            continue;
        const auto& files = changeset.ReadOnlyFiles();
        if (files.empty() || files.front()->Branch() != branch)
            continue;
        for (const ItemPtr& item : files) {
            // A later revision replaces the earlier one of the same name. Dead revisions are
            // stored as well, so OptimiseFolder sees that a file was deleted by then instead of
            // meeting its last live revision.
            if (item->Branch() == branch && item->ItemType() != CommonItemType::Folder &&
                !m_engine.IsPlaceholderRevision(*item) && m_engine.IsMapped(*item))
                state[item->Name()] = item;
        }
    }
}

// Replays from the first changeset on each call, because the branchings may have different parents
// and come in no given date order, so a carried position would not hold.
CVSFolderRecursion::BranchState CVSFolderRecursion::GetBranchState(const ChangesetList& changesets,
                                                                   const core::DateTime& date,
                                                                   const std::string& branch) {
    BranchState state;
    std::size_t position = 0;
    AdvanceBranchState(changesets, date, branch, state, position);
    return state;
}

void CVSFolderRecursion::OptimiseBranchFolders(ChangesetList& changesets,
                                               const CVSAnalysisEngine::ChangesetBranchMap& branchMap) {
    for (const auto& [branching, parent] : branchMap) {
        if (branching->ReadOnlyFiles().empty())
            continue;
        // The parent's state is taken as of the newest file in the branch changeset.
        const core::DateTime date = LatestItemDate(*branching, branching->Date());
        const BranchState state = GetBranchState(changesets, date, parent);
        // An empty state can match no folder, so the file items stay as they are.
        if (state.empty())
            continue;
        auto& files = branching->Files();
        std::stable_sort(files.begin(), files.end(), framework::HistoryItemSecondaryComparer::Instance);
        const std::string folder = detail::ParentFolder(files.front()->Name());
        ItemList items = files;
        SortTertiary(items);
        std::string target;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if ((*it)->PreviousRevision()) {
                target = (*it)->PreviousRevision()->Branch();
                break;
            }
        }
        OptimiseFolder(folder, target, branching, items, SortedItems(state), changesets);
    }
}

// Tries one folder and, on a mismatch, calls itself for the child folders, so the highest folder
// that matches takes over its whole subtree. Both item lists must be in tertiary order. Changes
// reach the changeset through its Files(); the lists passed in stay as they are.
void CVSFolderRecursion::OptimiseFolder(const std::string& folder, const std::string& branch,
                                        const ChangesetPtr& changeset, const ItemList& items,
                                        const ItemList& stateItems, const ChangesetList& changesets) {
    const CVSAnalysisProvider& store = m_engine.Store();
    ItemList descendants;
    ItemPtr folderItem;
    ItemList childFolders;
    store.GetFolderContents(folder, items, descendants, folderItem, childFolders);
    ItemList stateDescendants;
    store.GetFolderContents(folder, stateItems, stateDescendants);

    const bool isLabel = changeset->Type() == CommonChangesetType::Tag;
    bool matched = !descendants.empty() && !stateDescendants.empty();
    ItemList dead;
    Producers producers;
    if (matched) {
        // k counts matched pairs, and each skip counter shifts the index of its own list. Take
        // items folder P, a 1.2, c 1.3 against a state of a 1.2, b dead, c 1.3: P sets itemSkip to
        // 1, a pairs, b sets stateSkip to 1, c pairs, and with k = 2 the sum 2 + 1 reaches the
        // state's size of 3, a match.
        std::size_t k = 0;
        std::size_t itemSkip = 0;
        std::size_t stateSkip = 0;
        while (k + stateSkip < stateDescendants.size()) {
            const ItemPtr a = k + itemSkip < descendants.size() ? descendants[k + itemSkip] : nullptr;
            if (a && a->ItemType() == CommonItemType::Folder) {
                ++itemSkip;
                continue;
            }
            // Dead items are not compared with the state; they are set aside and go back as items
            // of their own after a match.
            if (a && a->IsDead()) {
                dead.push_back(a);
                ++itemSkip;
                continue;
            }
            const ItemPtr& s = stateDescendants[k + stateSkip];
            if (s->IsDead() || s->ChangeKind() == CommonChangeKind::Delete) {
                // A file deleted by then does not keep the folder from matching; for a label the
                // deleting changeset is part of the content, unless the file was only ever dead.
                if (isLabel && s->Revision() != store.RulesFor(s->Name()).InitialRevision)
                    producers.Add(s->EffectiveChangeset());
                ++stateSkip;
                continue;
            }
            // Every live file of the state needs an item of the same name and revision. A null a
            // means the items ran out: the folder holds a file the changeset lacks, and a
            // recursive item would bring it in.
            if (!a || a->Name() != s->Name() || a->Revision() != s->Revision()) {
                matched = false;
                break;
            }
            producers.Add(s->EffectiveChangeset());
            ++k;
        }
    }

    // With no item of its own (the top folder, above the mapping roots) there is nothing to make
    // recursive: its child folders are tried instead.
    if (matched && folderItem) {
        // Reached for a branch changeset when the state holds nothing but deleted files, for
        // instance. The items then stay single, and the child folders are not tried.
        if (producers.Changesets.empty())
            return;
        ChangesetPtr target = FindTargetChangeset(changesets, producers.Changesets);
        if (!target)
            return;
        // Held by address, so just these very items are erased, the dead ones among them, which
        // are put back below.
        const std::set<const CVSHistoryItem*> below = [&] {
            std::set<const CVSHistoryItem*> set;
            for (const ItemPtr& item : descendants)
                set.insert(item.get());
            return set;
        }();
        auto& files = changeset->Files();
        std::erase_if(files, [&](const ItemPtr& file) { return below.contains(file.get()); });
        // The same date as that of the changeset found above, since FindTargetChangeset searches
        // by the date the producers share.
        folderItem->SetDate(producers.Latest);
        folderItem->SetRecursive(true);
        if (isLabel && target->Type() == CommonChangesetType::Branch) {
            // The deletes split off a branch changeset belong to the content labelled there.
            const auto at = std::find(changesets.begin(), changesets.end(), target);
            if (at != changesets.end() && at + 1 != changesets.end()) {
                // With the branch changeset at index 4, the file changeset at index 5 becomes the
                // target if it holds only deletes.
                const ChangesetPtr& next = *(at + 1);
                if (next->Type() == CommonChangesetType::File && !next->ReadOnlyFiles().empty() &&
                    next->ContainsOnlyDeletes())
                    target = next;
            }
        }
        folderItem->SetEffectiveChangeset(target);
        // The previous revision moves to the same changeset, so both name one source.
        if (const ItemPtr& previous = folderItem->PreviousRevision()) {
            previous->SetEffectiveChangeset(target);
            previous->SetChangeset(target);
        }
        // Appended out of order, hence the sort that follows.
        for (const ItemPtr& item : dead)
            files.push_back(item);
        std::stable_sort(files.begin(), files.end(), framework::HistoryItemSecondaryComparer::Instance);
        return;
    }
    // The lists are already narrowed to this folder, so a deeper level has no more to search than
    // this one. If only P/x differs, P/y can still become recursive, while files directly in P
    // stay single items.
    for (const ItemPtr& child : childFolders)
        OptimiseFolder(child->Name(), branch, changeset, descendants, stateDescendants, changesets);
}

// The producers have to share one date, as Producers leaves them, so the first one's date serves
// for all. They are matched by Id, and of several matches the last in list order wins: with dates
// 1, 3, 3, 5 and both changesets of 3 as producers, the second is returned, by which point the
// first is in place too. Null when none is found.
CVSFolderRecursion::ChangesetPtr CVSFolderRecursion::FindTargetChangeset(const ChangesetList& changesets,
                                                                         const ChangesetList& producers) {
    if (producers.empty())
        return nullptr;
    const core::DateTime date = producers.front()->Date();
    ChangesetPtr target;
    for (const ChangesetPtr& changeset : changesets) {
        if (changeset->Date() > date)
            break;
        if (changeset->Date() == date &&
            std::any_of(producers.begin(), producers.end(),
                        [&](const ChangesetPtr& p) { return p->Id() == changeset->Id(); }))
            target = changeset;
    }
    return target;
}

} // namespace vantrel::converters::cvs
