#pragma once

#include "converters/subversion/ChangesetLink.h"
#include "converters/subversion/ListEntry.h"
#include "converters/subversion/SVNAnalysisAlgorithms.h"
#include "converters/subversion/SVNAnalysisProvider.h"
#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/SVNHistoryItem.h"
#include "converters/subversion/detail/ItemTypeCache.h"
#include "converters/subversion/detail/ReadAhead.h"
#include "framework/CommonAnalysisEngine.h"
#include "framework/PathMatcher.h"
#include "platform/svn/SvnTypes.h"
#include "platform/toolkit/HighWaterMark.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vantrel::converters::subversion {

class SVNProvider;
class SVNVersionControlSession;

// Repository paths in Subversion's segment order: a folder right before what lies below it.
struct SegmentLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

// The Subversion analysis: decides which revisions to analyse (the high-water mark, the start and
// end settings, the paths the mappings name), reads their log entries in ranges, turns each
// relevant revision into a revision changeset whose changed paths are classified into the
// framework's change kinds, and hands it to Process. The mark moves after every revision in the
// transaction that promotes its groups, so a stopped run resumes after the last promoted revision.
//
// The operations are spread over files by idea: SVNAnalysisEngine.cpp (settings, marks, Run,
// groups), SVNRevisionScan.cpp (the revision set, ranges, NextLogEntry), SVNItemTypes.cpp (the
// item-type cache), SVNRepositoryReads.cpp (counted, throttled reads), SVNConvertedChangesets.cpp
// (the table of recent revisions), SVNChangesetBuilding.cpp (BuildChangesets),
// SVNChangeClassification.cpp (the classification rules) and SVNChangeExpansion.cpp (the folder
// operations they use).
class SVNAnalysisEngine : public framework::CommonAnalysisEngine<SVNChangeset, SVNHistoryItem> {
public:
    static constexpr const char* CurrentMarkName = "SVNAnalysis.LastRevision";
    static constexpr const char* EndMarkName = "SVNAnalysis.EndRevision";
    static constexpr const char* StartVariableName = "SVNAnalysisStartRevision";
    static constexpr const char* SkipRootCheckSettingKey = "SkipRepositoryRootCheck";
    static constexpr const char* DefaultExternalsHandler = "Ignore";
    static constexpr int DefaultCacheSize = 250;
    // Kinds of this converter's own items (generated externals files).
    static constexpr framework::CommonChangeKind ExternalsAdded =
        static_cast<framework::CommonChangeKind>(4096);
    static constexpr framework::CommonChangeKind ExternalsChanged =
        static_cast<framework::CommonChangeKind>(8192);
    static constexpr framework::CommonChangeKind ExternalsDeleted =
        static_cast<framework::CommonChangeKind>(16384);

    SVNAnalysisEngine(SVNVersionControlSession& session, toolkit::ChangeGroupingMananger& manager);
    ~SVNAnalysisEngine() override;

    void Run() override;

    std::vector<ItemPtr> GetItems(SVNChangeset& changeset) override { return changeset.Files(); }
    framework::CommonChangeKind GetChangeType(const SVNHistoryItem& item) override {
        return item.ChangeKind();
    }
    std::string GetChangesetIdentifier(SVNChangeset& changeset) override;
    std::string GetChangesetAuthor(SVNChangeset& changeset) override { return changeset.Author(); }
    std::string ProductName() const override { return "Subversion"; }
    toolkit::ChangeGroupingMethod GroupingMethod() const override {
        return toolkit::ChangeGroupingMethod::OneGroupPerChangeset;
    }

    // --- the revision scan (SVNRevisionScan.cpp) and the paged pass (SVNLogPages.cpp) ---
    // One line of a scan path's history: the revisions From..To that change Path or what lies
    // below it, and From itself when the line starts there (Starts: its add, or the copy that made
    // it); every revision of the run when Every (the revisions between a deleted path and its
    // restore, or everything without the folder scan).
    struct HistoryLine {
        std::string Path;
        int From = 0, To = 0;
        bool Every = false;
        bool Starts = false;
    };
    // Finds the lines of history of the revisions first..end (end 0 = head) that the pass reads.
    void CollectRevisions(int first, int end);
    const std::vector<HistoryLine>& HistoryLines() const { return m_lines; }
    // The next log entry of the revision set, oldest first; nothing at the end. The log is read
    // once, a page of at most PrefetchChangesetCacheSize revisions at a time: the root's log where
    // most revisions of a page belong to the set, the scan paths' own logs where few do.
    std::optional<svn::LogEntry> NextLogEntry();
    // One log read of the pass: the scan paths read together ({"/"}: the root log) over a range.
    struct PageRead {
        std::vector<std::string> Paths;
        int Youngest = 0, Oldest = 0;
        friend bool operator==(const PageRead&, const PageRead&) = default;
    };
    void SetPageReadObserver(std::function<void(const PageRead&)> observer) {
        m_pageObserver = std::move(observer);
    }
    // How many revisions of the set the pass has given, and the first and the last of them.
    int SetCount() const { return m_setCount; }
    // Whether a revision changes something mapped (or above a mapped source) or in a tag folder.
    bool IsRelevant(const svn::LogEntry& entry);
    // The tag folders of the TagFolders setting.
    const std::vector<std::string>& TagFolders() const { return m_tagFolders; }
    // Whether path lies in a tag folder, with the tag name and the rest below it.
    bool SplitBranchPath(std::string_view path, std::string& tagName, std::string& rest) const;

    // --- building and classifying one revision (SVNChangesetBuilding.cpp, ...) ---
    // The revision changeset of a log entry, classified; tags receives its tag changesets.
    ChangesetPtr BuildChangesets(const svn::LogEntry& entry, std::vector<ChangesetPtr>& tags);
    static framework::CommonChangeKind ChangeKindOf(const svn::ChangedPath& change);
    // The date of the nearest earlier revision that has one, plus 4 ms, for a revision without.
    core::DateTime FallbackRevisionDate(int revision);

    // --- the item-type cache (SVNItemTypes.cpp) ---
    framework::CommonItemType GetItemType(const std::string& path, int revision);
    std::size_t ItemTypeCacheSize() const { return m_itemTypes.Size(); }
    // Below its default only in tests, which show that an evicted path is answered as before.
    void SetItemTypeCacheCapacity(std::size_t capacity) { m_itemTypes.SetCapacity(capacity); }

    // --- the converted-changeset table (SVNConvertedChangesets.cpp) ---
    // The changesets of a revision, built again when the table no longer holds them; `entries`
    // may hold its log entry already.
    ChangesetLink ConvertedChangeset(int revision, const std::vector<svn::LogEntry>* entries = nullptr);
    // The log entries (with changed paths) of the revisions first..last the table does not hold,
    // read with one log call.
    std::vector<svn::LogEntry> MissingConvertedEntries(int first, int last);
    std::size_t ConvertedChangesetCount() const { return m_converted.size(); }

    int CurrentMark() const { return m_currentMark->Value(); }
    int EndMark() const { return m_endMark->Value(); }
    int PrefetchSize() const { return m_prefetchSize; }
    int ConvertedCacheSize() const { return m_convertedCacheSize; }

    // The classification's step and item, shown when a revision fails.
    std::string Breadcrumb() const;

    // --- operations of the classification, public for their tests (SVNChangeExpansion.cpp) ---
    using ItemList = std::vector<ItemPtr>;
    ItemList OrderFolderItems(const ItemList& items);
    bool OrderAgainstDeletes(const ChangesetPtr& revision, const ItemPtr& item);
    bool ApplyParentCopy(const ItemPtr& item, const ItemPtr& parent, framework::CommonChangeKind kind);
    // A folder branched with children replaced by copies of other revisions (a mixed-revision
    // working copy) becomes branches of its parts; true when it was taken.
    bool ExpandReplacedChildren(const ChangesetPtr& revision, const ItemPtr& item, const ItemList& folders,
                                ItemList& removals, ItemList& extra);
    // Edits for files whose expanded keywords change with a copy or move; true when one was made.
    bool AddKeywordEdits(const ChangesetPtr& revision, const ItemPtr& item, ItemList& extra);
    // The generated externals file's add, change or delete for a folder whose svn:externals
    // definition the revision adds, changes or removes (SVNExternalsChange.cpp); nothing unless
    // ExternalsHandler names a file mode. A folder new in the target (an add) had no file before,
    // whatever its path held at the revision before.
    void DetectExternalsChange(const ItemPtr& item, ItemList& extra, bool newInTarget = false);
    // The same for a folder the target holds as a copy of sourcePath@sourceRevision (branched or
    // moved in this revision): the copy brought the source's file, which the definition now
    // replaces. Subversion reports no change of the copy's own properties.
    void DetectExternalsChangeFrom(const ItemPtr& item, ItemList& extra, const std::string& sourcePath,
                                   int sourceRevision);
    // Whether an item stands for a generated externals file (named by its folder's path).
    static bool IsExternalsItem(const SVNHistoryItem& item);
    ItemPtr FindEnclosingChange(const ItemPtr& item, const ItemList& folders, const ItemList& replaced,
                                bool matchSource);
    bool InheritEnclosingCopy(const ItemPtr& item, const ItemList& folders, framework::CommonChangeKind kind);
    ItemList CompareFolders(const ChangesetPtr& revision, const std::string& pathA, int revisionA,
                            const std::string& pathB, int revisionB);
    ItemList ListItems(const ChangesetPtr& revision, const std::string& path, int atRevision,
                       framework::CommonChangeKind kind, bool useEntryRevision, bool includeUnmapped);
    void MergeItems(ItemList& target, const ItemList& additions);
    void MergeExpansion(const ChangesetPtr& revision, const ItemPtr& item, const ItemList& expansion,
                        const ItemList& folders, ItemList& extra, bool keepExisting);
    ItemList ReplacedFolderChanges(const ChangesetPtr& revision, const ItemPtr& item,
                                   const ItemList& folders);
    void ClearItemsBelow(const ChangesetPtr& revision, const ItemPtr& item,
                         std::optional<framework::CommonChangeKind> kind, ItemList& removals);
    int FindDeletion(const std::string& path, int fromRevision, int toRevision,
                     framework::CommonItemType type, int& changeCount, int& copyCount);
    bool ContentDiffers(const std::string& pathA, int revisionA, const std::string& pathB, int revisionB);
    bool PathExists(const std::string& path, int revision);

    // --- tags and mapping boundaries (SVNTagLabels.cpp, SVNSplitAtMappingBoundaries.cpp) ---
    // Repository path in a tag folder -> the label item made for it this revision (or none).
    using LabelMap = std::map<std::string, ItemPtr, SegmentLess>;
    // One changed path in a tag folder: Label and DeleteLabel items of its tag changeset.
    void HandleTagPath(const ChangesetPtr& revision, const svn::ChangedPath& change,
                       std::vector<ChangesetPtr>& tags, LabelMap& labels);
    // Items of `kind` that stand for what sourcePath@sourceRevision (in the tag tagName) holds,
    // named below targetPath, each with a previous revision naming the mapped source item.
    ItemList ResolveTagContents(const ChangesetPtr& changeset, const std::string& tagName,
                                const std::string& targetPath, const std::string& sourcePath,
                                int sourceRevision, framework::CommonChangeKind kind);
    // The same for a tag whose history deletes or replaces parts of it, from its log entries.
    ItemList RebuildTagContents(const ChangesetPtr& changeset, const std::string& tagName,
                                const std::string& targetPath, const std::string& sourcePath,
                                int sourceRevision, framework::CommonChangeKind kind,
                                const std::vector<svn::LogEntry>& entries);
    // A copy or move whose source or target holds sub-folders mapped or cloaked differently is
    // split into parts that each land under their own mapping.
    void SplitAtMappingBoundaries(const ChangesetPtr& revision, const ItemPtr& item, ItemList& extra);

    // --- the counted, throttled reads (SVNRepositoryReads.cpp) ---
    bool SvnGetLog(const std::string& path, const svn::LogOptions& options,
                   std::vector<svn::LogEntry>& entries);
    // Node kinds (and, when asked, created revisions, which cost a look-up per entry) of a listing.
    bool SvnGetList(const std::string& path, int revision, svn::Depth depth, std::vector<ListEntry>& entries,
                    bool createdRevisions = false);
    bool SvnGetInfo(const std::string& path, int revision, svn::InfoEntry& info);
    bool SvnGetDiffSummary(const std::string& pathA, int revisionA, const std::string& pathB, int revisionB,
                           std::vector<svn::DiffSummaryEntry>& entries, bool ignoreAncestry = false);
    bool SvnGetProperty(const std::string& path, int revision, const std::string& name, svn::Depth depth,
                        std::vector<svn::PropertyValue>& values);

    struct Statistics {
        std::int64_t TypeCacheHits = 0, ConvertedHits = 0, ConvertedMisses = 0, ChangesetsBuilt = 0;
        std::int64_t LogCalls = 0, ListCalls = 0, InfoCalls = 0, DiffCalls = 0, PropertyCalls = 0;
        std::chrono::steady_clock::duration LogTime{}, ListTime{}, InfoTime{}, DiffTime{}, PropertyTime{},
            BuildTime{}, FetchTime{}, ProcessTime{};
    };
    const Statistics& Counters() const { return m_statistics; }

    SVNProvider& Provider() const { return m_provider; }
    const framework::PathMatcher& Matcher() const { return m_matcher; }

protected:
    std::shared_ptr<Algorithms> LoadAnalysisAlgorithms() override { return m_algorithms; }
    void BuildChangeHandlers() override;
    GroupPtr CreateChangeGrouping(SVNChangeset& changeset) override;
    std::optional<toolkit::VersionControlMapping> FindChangeMapping(const SVNHistoryItem& item) override;

private:
    // SVNAnalysisEngine.cpp
    void LoadMarks();
    void LoadTagFolders();
    void AnalyseRevision(const svn::LogEntry& entry);
    void DumpRevision(const svn::LogEntry& entry) const;
    void TraceStatistics(std::chrono::steady_clock::time_point started) const;
    bool IsMapped(std::string_view path) const;
    bool IsMappedIncludingCloaked(std::string_view path) const;

    // SVNRevisionScan.cpp
    int HeadRevision();
    std::string UrlOf(const std::string& path) const;
    std::vector<std::string> ScanPaths() const;
    void ConfirmScanPaths(std::vector<std::string>& paths, int end);
    // The lines of the path's history from end back to first: where its node line starts, and
    // the older line a restore from its own older revision or a replace carries it on to.
    void TracePath(const std::string& path, int first, int end);

    // SVNLogPages.cpp. The pages are read on a worker of their own, one page ahead of the
    // analysis; while it runs, only it touches the pass's state (m_nextPage, m_readRoot).
    // Read ahead: definitions of svn:externals are pure of (path, revision), so a folder's whose
    // properties a revision of the page changed is read there and taken by the classification.
    using ExternalsKey = std::pair<std::string, int>;
    struct Page {
        std::vector<svn::LogEntry> Entries; // of the set, oldest first; may be empty
        std::vector<std::pair<ExternalsKey, std::optional<std::string>>> Externals;
        std::int64_t LogCalls = 0, PropertyCalls = 0;
        std::chrono::steady_clock::duration LogTime{}, PropertyTime{};
    };
    // The definitions a page's property changes of folders ask for, at the revision and before.
    void ReadExternalsAhead(Page& page);
    // Reads the next page of the pass; false when the pass has read everything.
    bool ReadPage(Page& page);
    // Whether the revision belongs to the set: a line holds it.
    bool InRevisionSet(const svn::LogEntry& entry) const;
    // The root log's entries of oldest..youngest, every revision there.
    std::vector<svn::LogEntry> ReadRootLog(int oldest, int youngest, Page& page);
    // A log read counted into the page's counters (the worker's own).
    void ReadLog(const std::string& path, const svn::LogOptions& options, std::vector<svn::LogEntry>& entries,
                 Page& page);

    // SVNItemTypes.cpp
    void PrefetchItemTypes(const svn::LogEntry& entry);
    // Lists `path` at `revision` into the cache and answers the kind the listing gives `wanted`.
    std::optional<framework::CommonItemType> ListIntoCache(const std::string& path, int revision,
                                                           svn::Depth depth, const std::string& wanted);
    void PruneItemTypes();

    // SVNChangesetBuilding.cpp
    // The changed paths of an entry, with changes of folders above a mapped source applied to
    // that source. Kept for the entry until the next one asks (BuildChangesets copies it: the
    // classification of an older revision may run inside its own).
    const std::vector<svn::ChangedPath>& EffectiveChangedPaths(const svn::LogEntry& entry);
    void StoreConverted(int revision, const ChangesetPtr& changeset, const std::vector<ChangesetPtr>& tags);
    ItemPtr CreateHistoryItem(const ChangesetPtr& revision, const svn::ChangedPath& change,
                              framework::CommonChangeKind kind, bool withPrevious,
                              const std::map<std::string, svn::ChangedPath, SegmentLess>& copies);
    void ClassifyRevision(const ChangesetPtr& revision,
                          const std::map<std::string, svn::ChangedPath, SegmentLess>& copies);
    void SetBreadcrumb(std::string_view step, const ItemPtr& item);

    // SVNTagLabels.cpp
    ChangesetPtr TagChangesetFor(const ChangesetPtr& revision, std::vector<ChangesetPtr>& tags,
                                 const std::string& tagName);
    ItemPtr MakeLabelItem(const ChangesetPtr& tag, const std::string& name, framework::CommonItemType type,
                          framework::CommonChangeKind kind, int sourceRevision);
    // A message-log entry and a warning trace about a tag, the entry only while analysing a
    // revision for the first time.
    void ReportTag(framework::SessionMessageLog::MessageType type, const std::string& context,
                   const std::string& text);
    // A deleted tag folder, or a folder above one, deletes every tag in it.
    void DeleteTagsBelow(const ChangesetPtr& revision, const std::string& path,
                         std::vector<ChangesetPtr>& tags, LabelMap& labels);
    // DeleteLabel items for what path@revision of the tag held.
    ItemList DeleteLabelsOf(const ChangesetPtr& tag, const std::string& tagName, const std::string& path,
                            int revision);
    // One changed path of a tag, without the tags nested below it.
    void LabelTagPath(const ChangesetPtr& revision, const svn::ChangedPath& change,
                      std::vector<ChangesetPtr>& tags, LabelMap& labels);
    // Whether a changed path in the log of sourcePath (in the tag tagName) shapes what it holds.
    bool RelatedToTagPath(const svn::ChangedPath& change, const std::string& tagName,
                          const std::string& sourcePath) const;
    // The paths below path@revision (as "/rest") made by copies and still there: with the whole
    // tag path in label names, each is a tag of its own.
    std::set<std::string, SegmentLess> NestedTagCopies(const std::string& path, int revision);
    // A copied folder that is a tag folder or holds one brings the tags of its source.
    void CopyTagsInto(const ChangesetPtr& revision, const svn::ChangedPath& change,
                      std::vector<ChangesetPtr>& tags, LabelMap& labels);

    // SVNChangeClassification.cpp
    ItemList ClassifyChanges(const ChangesetPtr& revision, const ItemList& batch, const ItemList& replaced);
    // The revision numbers an item's previous revision names.
    static int RevisionOf(const std::shared_ptr<SVNChangeset>& changeset, int fallback);
    // `then` waits for `first`; a dependency that would close a cycle is refused with a warning.
    static void Depend(SVNChangeset& changeset, const ItemPtr& first, const ItemPtr& then);
    // The path with `from` (at or above it) replaced by `to`.
    static std::string Moved(const std::string& path, const std::string& from, const std::string& to);
    static bool StartsWithFolder(std::string_view path, std::string_view folder);
    ItemPtr MakeItem(const ChangesetPtr& revision, std::string path, framework::CommonItemType type,
                     framework::CommonChangeKind kind, int atRevision);

    // A folder's svn:externals definition at a revision; nothing when it has none or is not there.
    std::optional<std::string> ExternalsDefinition(const std::string& path, int revision);
    // The externals file item for `item`'s folder when its definition differs from the one at
    // `before` (none: the folder had no file), ordered after `after`.
    void AddExternalsChange(const ItemPtr& item, const ItemPtr& after,
                            const std::optional<std::pair<std::string, int>>& before, ItemList& extra);

    // SVNKeywordFiles.cpp: the files at and below a branched folder whose svn:keywords names a
    // location keyword. A folder copied in the revision being analysed is read as its copy source,
    // kept from the last read and brought up to date from the log entries analysed since.
    using KeywordFileSet = std::set<std::string, SegmentLess>; // relative, "" the folder itself
    struct KeywordChange {
        int First = 0, Last = 0; // the revisions that changed the path, oldest and latest
        bool Tree = false;       // read what lies below it too
    };
    struct KeptKeywordFiles {
        std::string Source; // nothing kept when empty
        int Revision = -1;  // Files holds Source@Revision
        KeywordFileSet Files;
        std::map<std::string, KeywordChange, SegmentLess> Changes; // noted since, relative
    };
    // Repository paths, in segment order.
    std::vector<std::string> LocationKeywordFiles(const ItemPtr& folder, int revision);
    KeywordFileSet ReadKeywordFiles(const std::string& folder, int revision);
    // Reads one changed path below folder (with its tree, or the node alone) into files.
    void ReadKeywordChange(KeywordFileSet& files, const std::string& folder, const std::string& relative,
                           bool tree, int revision);
    // Whether the kept files or the changes noted name relative or anything below it.
    static bool KeepsAnythingAt(const KeptKeywordFiles& kept, const std::string& relative);
    // Whether the revision set holds every revision after `after` that changes source.
    bool KeywordLogComplete(const std::string& source, int after) const;
    // Brings the kept files to their source at revision (not older than the kept one).
    void CatchUpKeywordFiles(int revision);
    // Notes what an analysed or skipped revision changed below the kept source; called for every
    // entry of the revision set, in order, after its analysis.
    void NoteKeywordChanges(const svn::LogEntry& entry);

    // Existence at a revision through the kept session (counted with the info reads).
    bool NodeExists(const std::string& path, int revision);

    SVNVersionControlSession& m_svnSession;
    std::pair<int, std::vector<svn::ChangedPath>> m_lastEffective{-1, {}};
    SVNProvider& m_provider;
    framework::PathMatcher m_matcher{'/', true};
    std::shared_ptr<SVNAnalysisAlgorithms> m_algorithms;
    SVNAnalysisProvider m_analysisProvider;
    std::unique_ptr<toolkit::HighWaterMark<int>> m_currentMark;
    std::unique_ptr<toolkit::HighWaterMark<int>> m_endMark;

    bool m_skipAnalysis = false;
    int m_startingChangeset = 0;
    int m_endingChangeset = 0;
    bool m_optimizeFolderScan = true;
    bool m_includeTagPathInLabelName = false;
    int m_prefetchSize = DefaultCacheSize;
    int m_convertedCacheSize = DefaultCacheSize;
    bool m_ignoreKeywordSubstitution = false;
    std::string m_externalsHandler = DefaultExternalsHandler;
    bool m_skipRootCheck = false;
    std::vector<std::string> m_tagFolders;

    std::vector<HistoryLine> m_lines;
    int m_nextPage = 1, m_lastRevision = 0; // the pass reads m_nextPage..m_lastRevision still
    bool m_readRoot = false;                // the next page reads the root log
    int m_setCount = 0, m_setFirst = 0, m_setLast = 0;
    std::function<void(const PageRead&)> m_pageObserver;
    std::map<ExternalsKey, std::optional<std::string>>
        m_externalsAhead; // from the pages, pruned as they pass
    std::deque<svn::LogEntry> m_entries;
    int m_firstRequested = 0;
    bool m_firstEntry = true;
    detail::ItemTypeCache m_itemTypes;
    std::map<std::tuple<std::string, int, int>, std::vector<svn::LogEntry>> m_parentLogs;
    std::map<int, ChangesetLink> m_converted;
    KeptKeywordFiles m_keywordFiles;
    int m_lastNoted = 0;                        // the last revision NoteKeywordChanges saw
    const svn::LogEntry* m_analysing = nullptr; // the entry Run analyses now
    // Each scanned path with the oldest revision of its history the revision set holds.
    std::vector<std::pair<std::string, int>> m_scanLines;
    // Copied into kept buffers and formatted only when shown: the classification sets it for
    // every item at every step.
    std::string m_breadcrumbStep, m_breadcrumbName, m_breadcrumbRevision;
    int m_breadcrumbKind = 0;
    bool m_breadcrumbHasItem = false;
    int m_rebuilding = 0; // revisions being built again for the converted-changeset table
    Statistics m_statistics;
    // Declared last: stopped before anything it reads goes.
    std::unique_ptr<detail::ReadAhead<Page>> m_readAhead;
};

} // namespace vantrel::converters::subversion
