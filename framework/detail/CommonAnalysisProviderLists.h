/*
 * Answers questions about items and changesets already in memory: which dates a changeset spans,
 * which items lie in or above a folder, whether two item lists match, and which changeset in a
 * history comes before others. Path tests go through PathsEqual and IsBelow, so they follow the
 * provider's own path rules. Several methods depend on the order of their input and do not check
 * it: the folder search needs items sorted by HistoryItemTertiaryComparer, the history searches
 * need ascending dates, and the list comparison walks both lists side by side.
 */
#pragma once

// The operations of CommonAnalysisProvider over item lists and histories; included by
// CommonAnalysisProvider.h.

#include "framework/HistoryItemComparers.h"
#include "platform/core/Trace.h"

namespace vantrel::framework {

// Derives the dates from the files: with files at 10:00, 10:05 and 10:02, the start becomes 10:00
// and both the date and the end become 10:05. Call it again after the files change, since the
// results are stored.
template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::UpdateChangesetDates(TChangeset& changeset) {
    // A changeset of type Branch keeps the dates it already has, whatever its files say.
    if (changeset.Type() == CommonChangesetType::Branch) {
        return;
    }
    const auto& files = changeset.ReadOnlyFiles();
    // Without files the range is inverted, with the start at the maximum and the end at the
    // minimum. This also keeps front() below from being called on an empty list.
    if (files.empty()) {
        changeset.SetDate(core::DateTime::MinValue());
        changeset.SetEndDate(core::DateTime::MinValue());
        changeset.SetStartDate(core::DateTime::MaxValue());
        return;
    }
    core::DateTime earliest = files.front()->Date();
    core::DateTime latest = earliest;
    for (const ItemPtr& file : files) {
        earliest = std::min(earliest, file->Date());
        latest = std::max(latest, file->Date());
    }
    changeset.SetDate(latest);
    changeset.SetEndDate(latest);
    changeset.SetStartDate(earliest);
}

// An empty list gives MinValue, which no other date can be earlier than.
template <class TChangeset, class TItem>
core::DateTime
CommonAnalysisProvider<TChangeset, TItem>::GetLatestChangesetDate(const ChangesetList& changesets) {
    core::DateTime latest = core::DateTime::MinValue();
    for (const ChangesetPtr& changeset : changesets) {
        latest = MaxDate(latest, changeset->Date());
    }
    return latest;
}

// The test is one-way: b may be a renamed a, but not the reverse. If b was renamed from "x/old" to
// "x/new", it is the same item as an a named "x/old"; with the arguments swapped, the rename is
// not seen.
template <class TChangeset, class TItem>
bool CommonAnalysisProvider<TChangeset, TItem>::IsSameItem(const TItem& a, const TItem& b) const {
    if (PathsEqual(a.Name(), b.Name())) {
        return true;
    }
    return b.HasChangeKind(CommonChangeKind::Rename) && b.PreviousRevision() &&
           PathsEqual(b.PreviousRevision()->Name(), a.Name());
}

// Collects the items that path lies strictly below, so an item at path itself is not included.
template <class TChangeset, class TItem>
typename CommonAnalysisProvider<TChangeset, TItem>::ItemList
CommonAnalysisProvider<TChangeset, TItem>::GetEnclosingItems(std::string_view path,
                                                             const ItemList& items) const {
    ItemList enclosing;
    for (const ItemPtr& item : items) {
        if (IsBelow(path, item->Name())) {
            enclosing.push_back(item);
        }
    }
    // A stable sort keeps items that compare as equal in the order they had in the input.
    std::stable_sort(enclosing.begin(), enclosing.end(), HistoryItemSecondaryComparer::Instance);
    return enclosing;
}

template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::GetFolderContents(std::optional<std::string_view> folder,
                                                                  const ItemList& sortedItems,
                                                                  ItemList& descendants) const {
    ItemPtr folderItem;
    ItemList childFolders;
    GetFolderContents(folder, sortedItems, descendants, folderItem, childFolders);
}

// Splits the items at and below the folder into its own item, all descendants and the direct child
// folders; a child folder appears in both lists. The outputs are cleared first, so sortedItems
// must not be the same list as one of them. No folder at all gives empty results.
template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::GetFolderContents(std::optional<std::string_view> folder,
                                                                  const ItemList& sortedItems,
                                                                  ItemList& descendants, ItemPtr& folderItem,
                                                                  ItemList& childFolders) const {
    descendants.clear();
    folderItem.reset();
    childFolders.clear();
    if (!folder) {
        return;
    }
    const char separator = Matcher().Separator();
    // Counts the non-empty segments, so doubled or trailing separators do not matter: with '/' as
    // separator, "a/b", "a/b/" and "a//b" all have depth 2.
    const auto depthOf = [separator](std::string_view path) {
        std::size_t depth = 0;
        bool inSegment = false;
        for (const char c : path) {
            if (c == separator) {
                inSegment = false;
            } else if (!inSegment) {
                inSegment = true;
                ++depth;
            }
        }
        return depth;
    };
    const std::size_t depth = depthOf(*folder);

    // Start at the folder's own item, found by binary search; items below it that sort before it
    // (back to the first one, index 0 included) are taken too. Without an item of its own, the
    // folder's contents may sort anywhere for a matcher that ignores case: scan from the top.
    std::size_t start = 0;
    // The binary search compares items, not strings, so the folder name is wrapped in a temporary
    // item.
    TItem probe;
    probe.SetName(std::string(*folder));
    const auto found = std::lower_bound(
        sortedItems.begin(), sortedItems.end(), &probe, [](const ItemPtr& item, const TItem* key) {
            return HistoryItemTertiaryComparer::Instance.Compare(item.get(), key) < 0;
        });
    if (found != sortedItems.end() &&
        HistoryItemTertiaryComparer::Instance.Compare(found->get(), &probe) == 0) {
        // Steps back over the neighbours that lie below the folder. If the folder's item is at
        // index 5 and items 3 and 4 are below it but 2 is not, k stops at 2 and the scan starts at
        // 3.
        std::ptrdiff_t k = (found - sortedItems.begin()) - 1;
        while (k >= 0 && IsBelow(sortedItems[static_cast<std::size_t>(k)]->Name(), *folder)) {
            --k;
        }
        start = static_cast<std::size_t>(k + 1);
    }

    const std::string withSeparator = std::string(*folder) + separator;
    for (std::size_t i = start; i < sortedItems.size(); ++i) {
        const ItemPtr& item = sortedItems[i];
        const std::string& name = item->Name();
        // The folder's own item may be stored with or without a trailing separator; both forms
        // count as the folder and not as a descendant.
        if (PathsEqual(name, *folder) || PathsEqual(name, withSeparator)) {
            folderItem = item;
        } else if (IsBelow(name, *folder)) {
            descendants.push_back(item);
            // Exactly one segment deeper means a direct child: for a folder of depth 2, a folder
            // item of depth 3 is listed and one of depth 4 is only a descendant.
            if (item->ItemType() == CommonItemType::Folder && depthOf(name) == depth + 1) {
                childFolders.push_back(item);
            }
        } else if (detail::StartsWith(Matcher(), name, *folder)) {
            break;
        }
    }
}

template <class TChangeset, class TItem>
bool CommonAnalysisProvider<TChangeset, TItem>::CompareItemLists(const ItemList& first,
                                                                 const ItemList& second,
                                                                 ItemListMatchMode mode,
                                                                 ChangesetList& latestChangesets) const {
    ItemList deletedItems;
    return CompareItemLists(first, second, mode, latestChangesets, deletedItems);
}

// Walks both lists with one index each until the second is used up; items left over in the first
// do not prevent a match. In PreviousRevisions mode, the previous revision of each first item is
// compared instead of the item itself. The outputs are filled along the way, so after a false
// result they hold what was gathered up to the difference.
template <class TChangeset, class TItem>
bool CommonAnalysisProvider<TChangeset, TItem>::CompareItemLists(const ItemList& first,
                                                                 const ItemList& second,
                                                                 ItemListMatchMode mode,
                                                                 ChangesetList& latestChangesets,
                                                                 ItemList& deletedItems) const {
    latestChangesets.clear();
    deletedItems.clear();
    // An empty list on either side never matches, not even another empty list.
    if (first.empty() || second.empty()) {
        return false;
    }
    std::optional<core::DateTime> latestDate;
    // Keeps the changesets that share the latest date, each once. Dates 3, 5 and 5 from three
    // changesets leave the two of date 5; a later 7 would replace both.
    const auto track = [&](const TItem& matched) {
        ChangesetPtr changeset = matched.EffectiveChangeset();
        if (!changeset) {
            return;
        }
        if (!latestDate || changeset->Date() > *latestDate) {
            latestDate = changeset->Date();
            latestChangesets.assign(1, changeset);
        } else if (changeset->Date() == *latestDate &&
                   std::find(latestChangesets.begin(), latestChangesets.end(), changeset) ==
                       latestChangesets.end()) {
            latestChangesets.push_back(changeset);
        }
    };
    const auto traceDifference = [&](const std::string& text) {
        if (m_traceDifferences) {
            core::TraceInfo(text);
        }
    };

    std::size_t i = 0;
    std::size_t j = 0;
    while (j < second.size()) {
        const TItem* firstItem = i < first.size() ? first[i].get() : nullptr;
        const TItem* left = firstItem;
        if (firstItem && mode == ItemListMatchMode::PreviousRevisions) {
            left = firstItem->PreviousRevision().get();
        }
        const TItem& right = *second[j];

        // Cloaked items of the second list are skipped without moving the first index, so they
        // need no counterpart.
        if (IsItemCloaked(right)) {
            ++j;
            continue;
        }
        // A deleted item needs no counterpart either. The first index moves along only if the item
        // there is deleted too and has the same path; otherwise that item waits for the next one
        // of the second list.
        if (right.IsDeleted()) {
            deletedItems.push_back(second[j]);
            if (left && left->IsDeleted() && PathsEqual(left->Name(), right.Name())) {
                ++i;
            }
            ++j;
            track(right);
            continue;
        }
        // Reached when the first list is used up or, in PreviousRevisions mode, when its current
        // item has no previous revision.
        if (!left) {
            traceDifference("The item " + right.Name() + " (revision " + right.Revision() +
                            ") of the second list has no counterpart in the first.");
            return false;
        }
        if (IsItemCloaked(*left)) {
            ++i;
            track(*left);
            continue;
        }
        // Where folders are not versioned, a folder in the first list is passed over instead of
        // being compared.
        if (left->ItemType() == CommonItemType::Folder && !FoldersAreVersioned()) {
            ++i;
            continue;
        }
        if (!PathsEqual(left->Name(), right.Name())) {
            return false;
        }
        // A previous revision from another branch is accepted only if it has the same path as the
        // item itself.
        if (mode == ItemListMatchMode::PreviousRevisions && left->Branch() != firstItem->Branch() &&
            !PathsEqual(left->Name(), firstItem->Name())) {
            traceDifference("The previous revision of " + firstItem->Name() + " lies on the branch " +
                            left->Branch() + " at another path, " + left->Name() + ".");
            return false;
        }
        if (mode != ItemListMatchMode::NamesOnly && left->Revision() != right.Revision()) {
            traceDifference("The item " + right.Name() + " differs in revision: " + left->Revision() +
                            " and " + right.Revision() + ".");
            return false;
        }
        ++i;
        ++j;
        track(right);
    }
    return true;
}

// Gives the last changeset on the branch that comes before the given ones in the history. With
// entries of dates 1, 2 and 3 on the branch and the one of date 3 given, the answer is the one of
// date 2. The result is null if nothing precedes.
template <class TChangeset, class TItem>
typename CommonAnalysisProvider<TChangeset, TItem>::ChangesetPtr
CommonAnalysisProvider<TChangeset, TItem>::FindPrecedingChangesetOnBranch(const ChangesetList& history,
                                                                          const ChangesetList& changesets,
                                                                          std::string_view branch) const {
    if (changesets.empty()) {
        return nullptr;
    }
    const core::DateTime latest = GetLatestChangesetDate(changesets);
    // Compares by Id rather than by pointer, so separate objects for the same changeset still
    // match.
    const auto isOneOf = [&](const ChangesetPtr& entry) {
        return std::any_of(changesets.begin(), changesets.end(),
                           [&](const ChangesetPtr& c) { return c->Id() == entry->Id(); });
    };
    ChangesetPtr answer;
    for (const ChangesetPtr& entry : history) {
        // Stopping here is right only because the history ascends by date.
        if (entry->Date() > latest) {
            break;
        }
        // An empty changeset belongs to no branch.
        const auto& files = entry->ReadOnlyFiles();
        // The first file stands for the whole changeset when its branch is determined.
        if (files.empty() || files.front()->Branch() != branch) {
            continue;
        }
        // Entries with the same date that stand before the given changeset in the history still
        // count as preceding it.
        if (entry->Date() == latest && isOneOf(entry)) {
            break;
        }
        answer = entry;
    }
    return answer;
}

// Takes the date of the first given changeset and returns the last history entry of that date
// whose Id is among the given ones. If A, B and C share the date and A and B are given, the answer
// is B.
template <class TChangeset, class TItem>
typename CommonAnalysisProvider<TChangeset, TItem>::ChangesetPtr
CommonAnalysisProvider<TChangeset, TItem>::FindLastChangesetAtStartDate(const ChangesetList& history,
                                                                        const ChangesetList& changesets,
                                                                        std::string_view /*branch*/) const {
    if (changesets.empty()) {
        return nullptr;
    }
    const core::DateTime start = changesets.front()->Date();
    ChangesetPtr answer;
    for (const ChangesetPtr& entry : history) {
        if (entry->Date() > start) {
            break;
        }
        if (entry->Date() < start) {
            continue;
        }
        if (std::any_of(changesets.begin(), changesets.end(),
                        [&](const ChangesetPtr& c) { return c->Id() == entry->Id(); })) {
            answer = entry;
        }
    }
    return answer;
}

} // namespace vantrel::framework
