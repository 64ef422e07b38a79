#pragma once

#include "framework/AnalysedHistoryReader.h"
#include "framework/AnalysedHistoryWriter.h"
#include "framework/ChangesetComparers.h"
#include "framework/CommonChangeset.h"
#include "framework/CommonHistoryItem.h"
#include "framework/ItemListMatchMode.h"
#include "framework/PathMatcher.h"
#include "framework/detail/CommonAnalysisProviderPaths.h"
#include "platform/core/DateTime.h"
#include "platform/toolkit/Signal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework {

// The generic base of a converter's history store, parameterised by the converter's changeset
// and item types: the analysed-history file, the consolidation of one-revision changesets into
// multi-file changesets, and operations over sorted item lists and histories. Converters steer
// it through the protected hooks. A store lives for one analysis run and is used by one thread.
template <class TChangeset, class TItem> class CommonAnalysisProvider {
public:
    using ChangesetPtr = std::shared_ptr<TChangeset>;
    using ItemPtr = std::shared_ptr<TItem>;
    using ChangesetList = std::vector<ChangesetPtr>;
    using ItemList = std::vector<ItemPtr>;
    // Changeset → the changesets that must be emitted before it.
    using PrerequisiteMap = std::map<ChangesetPtr, ChangesetList, ChangesetPrimaryComparer>;
    // (source, destination, the items that moved); the items have moved when it is raised.
    using ChangesetConsolidationSignal =
        toolkit::Signal<const ChangesetPtr&, const ChangesetPtr&, const ItemList&>;

    // Consolidation closes the open changesets that lie further apart than this.
    static constexpr std::int64_t ConsolidationWindowTicks = 2 * 3600 * core::DateTime::TicksPerSecond;
    // Past this many open changesets, a candidate that cannot take a changeset is closed.
    static constexpr std::size_t MaxOpenChangesets = 50;

    CommonAnalysisProvider() = default;
    virtual ~CommonAnalysisProvider() = default;
    CommonAnalysisProvider(const CommonAnalysisProvider&) = delete;
    CommonAnalysisProvider& operator=(const CommonAnalysisProvider&) = delete;

    // Raised whenever items move from one changeset to another. It belongs to this store, so two
    // sessions never see each other's moves; the connection a subscriber keeps ends with it.
    ChangesetConsolidationSignal& OnChangesetConsolidation() { return m_onChangesetConsolidation; }

    // Created on first use with SourcePathSeparator, ignoring case.
    const PathMatcher& Matcher() const {
        if (!m_matcher) {
            m_matcher.emplace(SourcePathSeparator(), false);
        }
        return *m_matcher;
    }
    void SetPathMatcher(PathMatcher matcher) { m_matcher = std::move(matcher); }

    // When set, CompareItemLists traces each difference it finds.
    bool TraceDifferences() const { return m_traceDifferences; }
    void SetTraceDifferences(bool value) { m_traceDifferences = value; }

    virtual bool IsItemCloaked(const TItem& item) const { return false; }

    // The analysed-history file (layout in docs/analysed-history.md). Saving writes the file
    // atomically, creating its folder; loading returns every changeset or throws
    // AnalysedHistoryError, never a part of the file.
    void SaveChangesets(const std::string& path, const ChangesetList& changesets);
    virtual ChangesetList LoadChangesets(const std::string& path);

    // Merges changes by the same author with the same comment, close in time, into one changeset
    // while keeping the order the changes need. The input is in date order; the changesets and
    // items are changed in place, and merged changesets drop out of the result.
    ChangesetList ConsolidateChangesets(const ChangesetList& changesets);

    // Moves the tail of `source` that lies closer in time to `item` than to the source's start
    // into `destination`. An item for which `keep` is true ends the walk and stays.
    void MoveItem(const ChangesetPtr& destination, const ChangesetPtr& source, const ItemPtr& item,
                  const std::function<bool(const ItemPtr&)>& keep = {});
    // Appends the items of `source` to `destination` (source keeps its own list) and, given a map,
    // hands source's prerequisites to destination.
    void MergeChangesets(const ChangesetPtr& destination, const ChangesetPtr& source,
                         PrerequisiteMap* dependencies);

    // Date and EndDate the latest item date, StartDate the earliest (without items: MinValue and
    // MaxValue); Branch changesets keep their dates.
    static void UpdateChangesetDates(TChangeset& changeset);
    static core::DateTime MaxDate(const core::DateTime& a, const core::DateTime& b) { return a < b ? b : a; }
    // The latest changeset Date, or MinValue for an empty list.
    static core::DateTime GetLatestChangesetDate(const ChangesetList& changesets);

    // The items that enclose `path` (it lies strictly below them), outermost first.
    ItemList GetEnclosingItems(std::string_view path, const ItemList& items) const;

    // The contents of `folder` in a list sorted with HistoryItemTertiaryComparer: everything below
    // it, its own item, and its direct child folders. An absent folder gives nothing.
    void GetFolderContents(std::optional<std::string_view> folder, const ItemList& sortedItems,
                           ItemList& descendants) const;
    void GetFolderContents(std::optional<std::string_view> folder, const ItemList& sortedItems,
                           ItemList& descendants, ItemPtr& folderItem, ItemList& childFolders) const;

    // True when the lists match (see docs/analysed-history.md); latestChangesets gets the
    // effective changesets of the latest matched items, deletedItems the deleted items of the
    // second list.
    bool CompareItemLists(const ItemList& first, const ItemList& second, ItemListMatchMode mode,
                          ChangesetList& latestChangesets) const;
    bool CompareItemLists(const ItemList& first, const ItemList& second, ItemListMatchMode mode,
                          ChangesetList& latestChangesets, ItemList& deletedItems) const;

    // The last changeset of `history` on `branch` before the changesets (up to their latest date).
    ChangesetPtr FindPrecedingChangesetOnBranch(const ChangesetList& history, const ChangesetList& changesets,
                                                std::string_view branch) const;
    // The last of `changesets` found in `history` at the date of the first of them.
    ChangesetPtr FindLastChangesetAtStartDate(const ChangesetList& history, const ChangesetList& changesets,
                                              std::string_view branch) const;

protected:
    // Called on every changeset before consolidation looks at it.
    virtual void AugmentCommentForConsolidation(TChangeset& changeset) {}
    // True closes `open` before a changeset of `date` is added.
    virtual bool ShouldCloseOutChangeset(const TChangeset& open, const core::DateTime& date) { return false; }
    // a's path equals b's, or b is a rename from a's path. Not symmetric.
    virtual bool IsSameItem(const TItem& a, const TItem& b) const;

    // The records of the analysed-history file. A converter that adds fields calls the base first
    // and then writes or reads its own elements; data of the whole file goes in the extra hooks.
    virtual void WriteChangeset(AnalysedHistoryWriter& writer, const TChangeset& changeset);
    virtual void WriteItem(AnalysedHistoryWriter& writer, const TItem& item);
    virtual void WriteExtraInformation(AnalysedHistoryWriter& writer) {}
    virtual void ReadChangeset(AnalysedHistoryReader& reader, const ChangesetPtr& changeset);
    virtual void ReadItem(AnalysedHistoryReader& reader, TItem& item);
    virtual void ReadExtraInformation(AnalysedHistoryReader& reader) {}

    virtual char SourcePathSeparator() const { return '/'; }
    virtual bool FoldersAreVersioned() const { return true; }

    bool PathsEqual(std::string_view a, std::string_view b) const {
        return detail::PathsEqual(Matcher(), a, b);
    }
    bool IsBelow(std::string_view path, std::string_view folder) const {
        return detail::IsBelow(Matcher(), path, folder);
    }

private:
    class ConsolidationRun;

    // Which of consolidation's order tests an open changeset's item passes against the first
    // item of an incoming changeset; lower values win.
    enum class Relation {
        SameItem,
        SameItemOtherBranch,
        InDeletedFolder,
        InFolder,
        HoldsRenamedFolder,
        HoldsDeletedFolder,
        None
    };
    Relation RelationOf(const TItem& held, const TItem& incoming, bool sameBranch) const;
    bool FolderContains(const TItem& folder, const TItem& item) const;
    bool LiesInside(const TItem& item, const TItem& folder) const;

    mutable std::optional<PathMatcher> m_matcher;
    bool m_traceDifferences = false;
    ChangesetConsolidationSignal m_onChangesetConsolidation;
};

} // namespace vantrel::framework

#include "framework/detail/CommonAnalysisProviderConsolidation.h"
#include "framework/detail/CommonAnalysisProviderFile.h"
#include "framework/detail/CommonAnalysisProviderLists.h"
