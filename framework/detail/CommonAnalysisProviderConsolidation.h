#pragma once

// The changeset consolidation of CommonAnalysisProvider; included by CommonAnalysisProvider.h.

#include "framework/detail/CommonAnalysisProviderReach.h"

#include <unordered_map>
#include <unordered_set>

namespace vantrel::framework {

template <class TChangeset, class TItem>
bool CommonAnalysisProvider<TChangeset, TItem>::FolderContains(const TItem& folder, const TItem& item) const {
    if (IsBelow(item.Name(), folder.Name())) {
        return true;
    }
    const ItemPtr& previous = item.PreviousRevision();
    if (!item.HasChangeKind(CommonChangeKind::Rename) || !previous) {
        return false;
    }
    if (IsBelow(previous->Name(), folder.Name())) {
        return true;
    }
    const ItemPtr& folderPrevious = folder.PreviousRevision();
    return folder.HasChangeKind(CommonChangeKind::Rename) && folderPrevious &&
           IsBelow(previous->Name(), folderPrevious->Name());
}

template <class TChangeset, class TItem>
bool CommonAnalysisProvider<TChangeset, TItem>::LiesInside(const TItem& item, const TItem& folder) const {
    if (IsBelow(item.Name(), folder.Name())) {
        return true;
    }
    const ItemPtr& previous = item.PreviousRevision();
    const bool itemRenamed = item.HasChangeKind(CommonChangeKind::Rename) && previous;
    if (folder.HasChangeKind(CommonChangeKind::Rename)) {
        const ItemPtr& folderPrevious = folder.PreviousRevision();
        return folderPrevious && (IsBelow(item.Name(), folderPrevious->Name()) ||
                                  (itemRenamed && IsBelow(previous->Name(), folderPrevious->Name())));
    }
    return itemRenamed && IsBelow(previous->Name(), folder.Name());
}

template <class TChangeset, class TItem>
typename CommonAnalysisProvider<TChangeset, TItem>::Relation
CommonAnalysisProvider<TChangeset, TItem>::RelationOf(const TItem& held, const TItem& incoming,
                                                      bool sameBranch) const {
    if (IsSameItem(held, incoming)) {
        return sameBranch ? Relation::SameItem : Relation::SameItemOtherBranch;
    }
    if (!sameBranch) {
        return Relation::None;
    }
    if (held.ItemType() == CommonItemType::Folder && FolderContains(held, incoming)) {
        return held.HasChangeKind(CommonChangeKind::Delete) &&
                       !incoming.HasChangeKind(CommonChangeKind::Delete)
                   ? Relation::InDeletedFolder
                   : Relation::InFolder;
    }
    if (incoming.ItemType() == CommonItemType::Folder && LiesInside(held, incoming)) {
        if (incoming.HasChangeKind(CommonChangeKind::Rename)) {
            return Relation::HoldsRenamedFolder;
        }
        if (incoming.HasChangeKind(CommonChangeKind::Delete)) {
            return Relation::HoldsDeletedFolder;
        }
    }
    return Relation::None;
}

// The working state of one consolidation: the result, the open changesets in open order, the
// marks of those to close, and the prerequisite links between changesets.
template <class TChangeset, class TItem> class CommonAnalysisProvider<TChangeset, TItem>::ConsolidationRun {
public:
    explicit ConsolidationRun(CommonAnalysisProvider& store) : m_store(store) {}

    void Add(const ChangesetPtr& incoming) {
        // An empty changeset has no first item and no branch: it passes through as it is.
        if (incoming->ReadOnlyFiles().empty()) {
            InsertByDate(incoming);
            return;
        }
        m_store.AugmentCommentForConsolidation(*incoming);
        CheckTime(incoming->Date());
        CloseMarked();

        const ItemPtr first = incoming->ReadOnlyFiles().front();
        m_reach.BeginIncoming();
        ChangesetList candidates;
        // The tests (and MoveItem) change the open changesets' items, never the list.
        for (const ChangesetPtr& candidate : m_open) {
            Test(incoming, first, candidate, candidates);
        }
        if (!MergeIntoCandidate(incoming, candidates)) {
            m_open.push_back(incoming);
            m_isOpen.insert(incoming.get());
            m_slots[incoming.get()] = m_reach.OpenIncoming();
        }
    }

    // Closes what is still open, in open order, with the close step, so dates are lifted to
    // their prerequisites' dates as during the run.
    ChangesetList Finish() {
        const ChangesetList open = m_open;
        for (const ChangesetPtr& changeset : open) {
            if (m_isOpen.contains(changeset.get())) {
                Close(changeset);
            }
        }
        return std::move(m_result);
    }

private:
    void CheckTime(const core::DateTime& date) {
        if (!m_lastDate) {
            m_lastDate = date;
            return;
        }
        if (date == *m_lastDate) {
            return;
        }
        for (const ChangesetPtr& open : m_open) {
            const std::int64_t apart = open->Date().Ticks() - date.Ticks();
            if (m_store.ShouldCloseOutChangeset(*open, date) || apart > ConsolidationWindowTicks ||
                -apart > ConsolidationWindowTicks) {
                m_marked.insert(open.get());
            }
        }
        m_lastDate = date;
    }

    void CloseMarked() {
        if (m_marked.empty()) {
            return;
        }
        const ChangesetList open = m_open;
        for (const ChangesetPtr& changeset : open) {
            if (m_marked.contains(changeset.get()) && m_isOpen.contains(changeset.get())) {
                Close(changeset);
            }
        }
        m_marked.clear();
    }

    // The order tests of the incoming changeset's first item against one open changeset.
    void Test(const ChangesetPtr& incoming, const ItemPtr& first, const ChangesetPtr& open,
              ChangesetList& candidates) {
        Relation relation = Relation::None;
        bool holdsBranch = false;
        for (const ItemPtr& held : open->ReadOnlyFiles()) {
            const bool sameBranch = held->Branch() == first->Branch();
            holdsBranch = holdsBranch || sameBranch;
            relation = std::min(relation, m_store.RelationOf(*held, *first, sameBranch));
            if (relation == Relation::SameItem) {
                break; // the strongest test, and it implies an item on the branch
            }
        }
        bool mergeForbidden = false;
        switch (relation) {
        case Relation::SameItem:
            AddPrerequisite(incoming, open);
            mergeForbidden = true;
            if (!m_marked.contains(open.get())) {
                m_marked.insert(open.get());
                if (open->Author() == incoming->Author() && open->Comment() == incoming->Comment()) {
                    m_store.MoveItem(incoming, open, first,
                                     [&](const ItemPtr& item) { return IsDependedOn(item, open, incoming); });
                }
            }
            break;
        case Relation::InDeletedFolder:
        case Relation::HoldsRenamedFolder:
        case Relation::HoldsDeletedFolder:
            AddPrerequisite(incoming, open);
            mergeForbidden = true;
            break;
        case Relation::SameItemOtherBranch:
        case Relation::InFolder:
            AddPrerequisite(incoming, open);
            break;
        case Relation::None:
            break;
        }
        if (!holdsBranch) {
            return;
        }
        if (open->CanConsolidate() && !mergeForbidden && open->Author() == incoming->Author() &&
            open->Comment() == incoming->Comment()) {
            candidates.push_back(open);
        } else {
            AddPrerequisite(incoming, open);
        }
    }

    // True when an open changeset other than `source` and `destination` waits for `source` and
    // holds an item that the order tests tie to `item`: moving the item to a later changeset would
    // put it after a change that must follow it.
    bool IsDependedOn(const ItemPtr& item, const ChangesetPtr& source,
                      const ChangesetPtr& destination) const {
        for (const ChangesetPtr& open : m_open) {
            if (open == source || open == destination || !Waits(open, source)) {
                continue;
            }
            for (const ItemPtr& held : open->ReadOnlyFiles()) {
                if (m_store.RelationOf(*item, *held, item->Branch() == held->Branch()) != Relation::None) {
                    return true;
                }
            }
        }
        return false;
    }

    bool Waits(const ChangesetPtr& changeset, const ChangesetPtr& prerequisite) const {
        auto entry = m_prerequisites.find(changeset);
        return entry != m_prerequisites.end() &&
               std::find(entry->second.begin(), entry->second.end(), prerequisite) != entry->second.end();
    }

    // Only the incoming changeset gains prerequisites, and only open ones.
    void AddPrerequisite(const ChangesetPtr& incoming, const ChangesetPtr& prerequisite) {
        const std::size_t slot = m_slots.at(prerequisite.get());
        if (!m_reach.IncomingWaitsFor(slot)) {
            m_reach.AddIncomingPrerequisite(slot);
            m_prerequisites[incoming].push_back(prerequisite);
        }
    }

    // The first candidate that the incoming changeset does not reach through a chain of two or
    // more prerequisite links takes it; merging into one it reaches would make that candidate
    // wait for itself.
    bool MergeIntoCandidate(const ChangesetPtr& incoming, const ChangesetList& candidates) {
        for (const ChangesetPtr& candidate : candidates) {
            const std::size_t slot = m_slots.at(candidate.get());
            if (!m_reach.IncomingReachesThroughTwoLinks(slot)) {
                m_store.MergeChangesets(candidate, incoming, &m_prerequisites);
                m_reach.MergeIncomingInto(slot);
                return true;
            }
            if (m_open.size() > MaxOpenChangesets) {
                m_marked.insert(candidate.get());
            }
        }
        return false;
    }

    // Emits a changeset after its open prerequisites, no earlier than the latest of them.
    void Close(const ChangesetPtr& changeset) {
        if (!m_closing.insert(changeset.get()).second) {
            return;
        }
        if (auto entry = m_prerequisites.find(changeset); entry != m_prerequisites.end()) {
            const ChangesetList prerequisites = entry->second;
            for (const ChangesetPtr& prerequisite : prerequisites) {
                if (prerequisite == changeset) {
                    continue;
                }
                if (m_isOpen.contains(prerequisite.get())) {
                    Close(prerequisite);
                }
                if (prerequisite->Date() > changeset->Date()) {
                    changeset->SetDate(prerequisite->Date());
                }
            }
            m_prerequisites.erase(changeset);
        }
        if (m_isOpen.erase(changeset.get()) != 0) {
            m_open.erase(std::find(m_open.begin(), m_open.end(), changeset));
            auto slot = m_slots.find(changeset.get());
            m_reach.Close(slot->second);
            m_slots.erase(slot);
            InsertByDate(changeset);
        }
        m_closing.erase(changeset.get());
    }

    // After the last changeset not later than this one; equal dates keep their insertion order.
    // The result stays in date order, so the place is found by binary search.
    void InsertByDate(const ChangesetPtr& changeset) {
        const auto place = std::upper_bound(
            m_result.begin(), m_result.end(), changeset->Date(),
            [](const core::DateTime& date, const ChangesetPtr& placed) { return date < placed->Date(); });
        m_result.insert(place, changeset);
    }

    CommonAnalysisProvider& m_store;
    ChangesetList m_result;
    ChangesetList m_open;
    std::unordered_set<const TChangeset*> m_isOpen;
    std::unordered_map<const TChangeset*, std::size_t> m_slots; // of the open changesets
    detail::PrerequisiteReach m_reach;
    std::unordered_set<const TChangeset*> m_marked;
    std::unordered_set<const TChangeset*> m_closing;
    PrerequisiteMap m_prerequisites;
    std::optional<core::DateTime> m_lastDate;
};

template <class TChangeset, class TItem>
typename CommonAnalysisProvider<TChangeset, TItem>::ChangesetList
CommonAnalysisProvider<TChangeset, TItem>::ConsolidateChangesets(const ChangesetList& changesets) {
    ConsolidationRun run(*this);
    for (const ChangesetPtr& changeset : changesets) {
        run.Add(changeset);
    }
    return run.Finish();
}

template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::MergeChangesets(const ChangesetPtr& destination,
                                                                const ChangesetPtr& source,
                                                                PrerequisiteMap* dependencies) {
    const ItemList moved = source->ReadOnlyFiles();
    ItemList& files = destination->Files();
    for (const ItemPtr& item : moved) {
        item->SetChangeset(destination);
        item->SetEffectiveChangeset(destination);
        files.push_back(item);
    }
    if (dependencies) {
        if (auto entry = dependencies->find(source); entry != dependencies->end()) {
            const ChangesetList inherited = std::move(entry->second);
            dependencies->erase(entry);
            ChangesetList& own = (*dependencies)[destination];
            std::unordered_set<const TChangeset*> present;
            for (const ChangesetPtr& prerequisite : own) {
                present.insert(prerequisite.get());
            }
            for (const ChangesetPtr& prerequisite : inherited) {
                if (prerequisite != destination && present.insert(prerequisite.get()).second) {
                    own.push_back(prerequisite);
                }
            }
        }
    }
    UpdateChangesetDates(*destination);
    m_onChangesetConsolidation.Raise(source, destination, moved);
}

template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::MoveItem(const ChangesetPtr& destination,
                                                         const ChangesetPtr& source, const ItemPtr& item,
                                                         const std::function<bool(const ItemPtr&)>& keep) {
    const TItem& f = *item;
    const ItemPtr& previous = f.PreviousRevision();
    const bool isRename = f.HasChangeKind(CommonChangeKind::Rename) && previous;
    const bool isDelete = f.HasChangeKind(CommonChangeKind::Delete);
    const core::DateTime start = source->StartDate();

    ItemList moved;
    ItemList& files = source->Files();
    for (std::size_t index = files.size(); index-- > 0;) {
        const ItemPtr candidate = files[index];
        const TItem& g = *candidate;
        const bool stop =
            PathsEqual(g.Name(), f.Name()) ||
            (isRename && (PathsEqual(g.Name(), previous->Name()) || IsBelow(g.Name(), previous->Name()))) ||
            (isDelete && !g.HasChangeKind(CommonChangeKind::Delete) && IsBelow(g.Name(), f.Name())) ||
            (keep && keep(candidate));
        if (stop) {
            break;
        }
        // Closer to the new change than to the start of the old changeset.
        if (g.Date().Ticks() - start.Ticks() > f.Date().Ticks() - g.Date().Ticks()) {
            candidate->SetChangeset(destination);
            candidate->SetEffectiveChangeset(destination);
            destination->Files().push_back(candidate);
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(index));
            moved.push_back(candidate);
        }
    }
    UpdateChangesetDates(*destination);
    UpdateChangesetDates(*source);
    m_onChangesetConsolidation.Raise(source, destination, moved);
}

} // namespace vantrel::framework
