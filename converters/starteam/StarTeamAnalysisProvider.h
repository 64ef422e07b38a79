#pragma once

#include "converters/starteam/StarTeamChangeset.h"
#include "converters/starteam/StarTeamHistoryItem.h"
#include "converters/starteam/StarTeamIdMap.h"
#include "converters/starteam/ViewScanState.h"
#include "framework/CommonAnalysisProvider.h"
#include "platform/core/UserPrompt.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Project.h"
#include "platform/starteam/View.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::starteam {
class Server;
}

namespace vantrel::converters::starteam {

class StarTeamProvider;
class StarTeamVersionControlSession;

// The whole analysed history of one StarTeam project: the frame of the run (server checks, the
// view tree, the scan of each mapped view parents first under an Abort/Retry/Ignore prompt, the
// sort, the saves and the consolidation), the view tree and its queries, the caches of views and
// projects, connection recycling, the replay of a saved history and the log lines the scan shares.
// ScanView, the scan of one view, walks its folders and classifies every revision
// (...Scan.cpp, ...Revisions.cpp, ...Lookups.cpp, ...Paths.cpp, ...FolderHistory.cpp,
// ...FileHistory.cpp).
//
// The operations are spread over files by idea: StarTeamAnalysisProvider.cpp (Analyze, server
// features, consolidation), ...Settings.cpp, ...ViewTree.cpp, ...Caches.cpp (views, projects,
// recycling, memory), ...Prompt.cpp (the error prompt and its retries), ...Replay.cpp (the
// analysed-history file) and ...Log.cpp (progress, detail, information and warning lines).
//
// Runs on the session's analysis thread only.
class StarTeamAnalysisProvider
    : public framework::CommonAnalysisProvider<StarTeamChangeset, StarTeamHistoryItem> {
public:
    enum class LabelDiscoveryModeType { FileBased = 0, LabelViewBased = 1, None = 2 };
    enum class DeletedItemDiscoveryModeType { RecycleBin = 0, Scan = 1, PersistentScan = 2, None = 4 };
    enum class LoggingModeType { Normal = 0, Verbose = 1 };
    enum class FolderTimestampTouchupModeType { Repeat = 0, SinglePass = 1, Off = 2 };
    enum class StandaloneBranchModeType { AllRevisions = 0, BranchedRevisionsOnly = 1 };
    enum class BranchedFileScanModeType { AllRevisions = 0, StopAtBranchRoot = 1 };
    enum class AutomaticErrorPromptActionType { None, Abort, Retry, Ignore };

    // Setting keys of this converter (beside the member names the configuration program writes).
    static constexpr const char* DisableConsolidationKey = "DisableConsolidation";
    static constexpr const char* UseInheritedNamesKey = "UseInheritedNames";
    static constexpr const char* ReplayAnalysedHistoryFileKey = "ReplayAnalysedHistoryFile";
    static constexpr const char* AnalysisFileName = "starteam-analysis.xml";
    static constexpr const char* FinalAnalysisFileName = "starteam-analysis-final.xml";
    // A mapped view may not carry the framework's template key as its name.
    static constexpr const char* ForbiddenViewName = "*";
    // The comment of a Branch changeset of a view without a description.
    static constexpr const char* BranchCommentPrefix = "Branched into the view ";
    // The end of the dot notation of a revision that starts a branch line.
    static constexpr const char* BranchStartSuffix = ".0";
    // An automatic Retry gives up (answers Abort) after this many failures in a row of one view.
    static constexpr int MaxAutomaticRetries = 10;

    using ViewTree = std::map<int, std::optional<int>>; // view id → tree parent id
    using LabelFilter = std::function<bool(std::string_view)>;

    // Connects through the endpoint and reads the provider's settings from the session.
    StarTeamAnalysisProvider(StarTeamProvider& endpoint, std::string projectName,
                             StarTeamVersionControlSession& session);
    ~StarTeamAnalysisProvider() override;

    // The whole run; true when it completes (failures raise).
    bool Analyze();
    ChangesetList& Changesets() { return m_changesets; }

    // --- properties the engine sets before Analyze ---
    LabelDiscoveryModeType LabelDiscoveryMode = LabelDiscoveryModeType::LabelViewBased;
    DeletedItemDiscoveryModeType DeletedItemDiscoveryMode = DeletedItemDiscoveryModeType::RecycleBin;
    FolderTimestampTouchupModeType FolderTimestampTouchupMode = FolderTimestampTouchupModeType::Repeat;
    StandaloneBranchModeType StandaloneBranchMode = StandaloneBranchModeType::AllRevisions;
    BranchedFileScanModeType BranchedFileScanMode = BranchedFileScanModeType::StopAtBranchRoot;
    std::string DeletedItemExternalScanFile;
    bool UseItemRevisions = true;
    std::string LabelUserMapping;
    LabelFilter PassesLabelFilter;
    LoggingModeType LoggingMode() const { return m_loggingMode; }
    void SetLoggingMode(LoggingModeType mode);

    // --- settings read by the constructor ---
    int ItemDiscoveryConnectionRecycleInterval() const { return m_itemRecycleInterval; }
    int LabelDiscoveryConnectionRecycleInterval() const { return m_labelRecycleInterval; }
    const std::set<std::int32_t>& BlackList() const { return m_blackList; }
    bool BranchOptimizationOff() const { return m_branchOptimizationOff; }
    bool LabelOptimizationOff() const { return m_labelOptimizationOff; }
    bool ConsolidationOff() const { return m_consolidationOff; }
    int TimeResolutionRename() const { return m_timeResolutionRename; }
    int TimeResolutionView() const { return m_timeResolutionView; }
    bool SearchOnlyMappedFolders() const { return m_searchOnlyMappedFolders; }
    bool UseInheritedNames() const { return m_useInheritedNames; }
    const std::string& CommunicationLogFile() const { return m_communicationLogFile; }

    // --- the view tree ---
    // The tree of the views to analyse (view id → tree parent id), built from the project's views.
    const ViewTree& BuildViewTree();
    const ViewTree& Tree() const { return m_viewTree; }
    // The tree's views without a parent in ViewID order, then level by level their children.
    std::vector<int> ParentsFirst() const;
    std::optional<vantrel::starteam::View> GetParentView(const vantrel::starteam::View& view);
    std::optional<vantrel::starteam::View> GetMappedAncestorView(const vantrel::starteam::View& view);
    bool TryGetMappedAncestorView(const vantrel::starteam::View& view,
                                  std::optional<vantrel::starteam::View>& found);
    bool IsMappedAtOrAbove(const vantrel::starteam::View& view, const vantrel::starteam::View& ancestor);
    bool IsDescendantById(int viewId, int ancestorId) const;
    bool IsDirectChildById(int viewId, int parentId) const;
    bool HasActiveMapping(const std::string& viewName) const;
    // A mapped reference view: its items are its parent's, so its history begins when it was made.
    bool IsMappedReferenceView(const vantrel::starteam::View& view) const;
    // A date of a mapped reference view's revision, never before the view was made.
    core::DateTime NotBeforeReferenceView(const vantrel::starteam::View& view,
                                          const core::DateTime& date) const;

    // --- views, projects, connection ---
    vantrel::starteam::View GetView(int viewId);
    vantrel::starteam::Project GetProject();
    void CacheView(const vantrel::starteam::View& view);
    std::optional<vantrel::starteam::View>
    RecycleConnection(const std::optional<vantrel::starteam::View>& view);
    // The process's resident size in bytes.
    static std::int64_t MemoryInUse();

    // --- the error prompt ---
    // Abort, Retry or Ignore for a failure: AutomaticErrorPromptAction answers without asking
    // (an automatic Retry waits on the abort signal first, growing to at most a minute, and answers
    // Abort after MaxAutomaticRetries failures in a row of the same subject); otherwise the user
    // is asked.
    core::PromptAnswer ShowErrorPrompt(const std::string& subject, const std::string& text);
    AutomaticErrorPromptActionType AutomaticErrorPromptAction() const { return m_automaticAnswer; }
    // The first wait of an automatic Retry (it doubles, at most MaxRetryWait). Tests shorten it.
    std::chrono::milliseconds RetryWait{1000};
    static constexpr std::chrono::milliseconds MaxRetryWait{60000};

    // --- log lines ---
    void ProgressLine(const std::string& text) const;
    void DetailLine(const std::string& text) const;
    void InformationLine(const std::string& text) const;
    void WarningLine(const std::string& text) const;
    void SessionMessage(const std::string& subject, const std::string& text) const;

    // --- scan state (filled by the scan of one view) ---
    StarTeamIdMap& IdMap() { return m_idMap; }
    std::map<std::int32_t, bool>& ProcessedFolders() { return m_processedFolders; }
    std::map<std::int32_t, bool>& ProcessedFiles() { return m_processedFiles; }
    std::map<std::int32_t, ViewScanState>& ScanStates() { return m_scanStates; }
    std::map<std::string, std::shared_ptr<StarTeamChangeset>>& LabelChangesets() { return m_labelChangesets; }
    // What ScanView was given, in order.
    const std::vector<std::string>& ScannedViews() const { return m_scannedViews; }

    // --- the item revision scan and change classification (st-scan) ---
    // One item's collected history, oldest first: the item at each revision, the location record
    // in effect then (none without item revisions), the view it was made in, the folder that held
    // it (-1 none) and a new one-item File changeset for it.
    struct CollectedRevisions {
        std::vector<vantrel::starteam::Item> Items;
        std::vector<std::optional<vantrel::starteam::ItemRevision>> ItemRevisions;
        std::vector<vantrel::starteam::View> Views;
        std::vector<std::int32_t> LocationIds;
        std::vector<ChangesetPtr> Changesets;
        std::size_t size() const { return Items.size(); }
    };
    // A view and the item as that view holds it.
    struct ViewItem {
        vantrel::starteam::View View;
        vantrel::starteam::Item Item;
    };
    // The walk of a folder tree: each folder's and file's history into the list.
    void ScanFolderItems(int viewId, const vantrel::starteam::Folder& folder, ChangesetList& changesets);
    // The item's revisions in the view merged with its location records (moves as revisions).
    CollectedRevisions CollectRevisions(const vantrel::starteam::View& view,
                                        const vantrel::starteam::Item& item);

    // --- look-ups shared by the scan's parts; each is tried once more on a ServerException ---
    vantrel::starteam::View ViewAtTime(const vantrel::starteam::View& view, const core::DateTime& time);
    // The moment the view branched from its parent (cached per view).
    core::DateTime GetViewBranchTime(const vantrel::starteam::View& view);
    core::DateTime GetRevisionDate(const vantrel::starteam::View& view,
                                   const vantrel::starteam::View& revisionView,
                                   const std::optional<vantrel::starteam::ItemRevision>& record,
                                   const vantrel::starteam::Item& item);
    // The view the revision was really made in, and the item there.
    std::optional<ViewItem> FindSourceViewItem(const vantrel::starteam::Item& item);
    // The related copy of the item in the view of that id.
    std::optional<ViewItem> FindItemInViewByRef(const vantrel::starteam::Item& item, int viewId);
    std::optional<vantrel::starteam::View> GetRevisionView(const vantrel::starteam::Item& item);
    vantrel::starteam::Item GetItemVersion(const vantrel::starteam::Item& item, int viewVersion);
    // With populate the view's whole tree is read first.
    std::optional<vantrel::starteam::Item> FindItemOfType(const vantrel::starteam::View& view,
                                                          const vantrel::starteam::Type& type,
                                                          std::int32_t itemId, bool populate);
    std::optional<vantrel::starteam::Item> FindItemOfType(const vantrel::starteam::View& view,
                                                          framework::CommonItemType type, std::int32_t itemId,
                                                          bool populate);
    // "Root\sub" (no trailing separator); "" is the root folder.
    std::optional<vantrel::starteam::Folder> FindFolderByPath(const vantrel::starteam::View& view,
                                                              const std::string& path);
    std::string GetFilePathAt(const vantrel::starteam::Item& file, const core::DateTime& date);
    std::string GetFolderPathAt(const vantrel::starteam::View& view, const vantrel::starteam::Folder& folder,
                                const core::DateTime& date);
    // The mapped items of a folder tree at a date as history items (labels, branch optimisation,
    // a folder re-entering the mapped area).
    void CollectFolderContents(const vantrel::starteam::Folder& folder, const vantrel::starteam::View& view,
                               const core::DateTime& date, ItemList& items, const std::string& parentName,
                               bool setParents);
    std::string GetUserName(int userId);
    ItemPtr NewFileItem(const vantrel::starteam::Item& item, const std::string& viewName,
                        const core::DateTime& date);
    ItemPtr NewFileItemAtModified(const vantrel::starteam::Item& item, const std::string& viewName);
    // Named `name`, or (empty) by the id map's path of the folder at `pathDate`.
    ItemPtr NewFolderItem(const vantrel::starteam::Item& folder, const vantrel::starteam::View& view,
                          const core::DateTime& date, const core::DateTime& pathDate,
                          const std::string& name = {});
    const vantrel::starteam::Type& FileType();
    const vantrel::starteam::Type& FolderType();
    // The property lists items are populated with.
    std::vector<std::string> FilePropertyList();
    std::vector<std::string> FolderPropertyList();

    // --- change classification ---
    // Where the view's own history begins (Start) and the inherited revision it branched from
    // (Source, -1 none).
    struct BranchStart {
        int Start = 0;
        int Source = -1;
    };
    BranchStart FindBranchStartIndex(const vantrel::starteam::View& view,
                                     const CollectedRevisions& revisions);
    // For a view without a mapped ancestor: revisions older than Index take Name (Index -1: none).
    struct NameOverride {
        int Index = -1;
        std::string Name;
    };
    NameOverride FindStandaloneNameOverride(const vantrel::starteam::View& view,
                                            const CollectedRevisions& revisions);
    // Each reads an item once per run: the changesets made (also appended to the list).
    ChangesetList ScanFolderHistory(int viewId, const vantrel::starteam::Folder& folder,
                                    ChangesetList& changesets);
    ChangesetList ScanFileHistory(int viewId, const vantrel::starteam::Item& file, ChangesetList& changesets);
    // Makes sure the folder of that id was read (-1: true); false when it cannot be.
    bool ProcessFolderById(int viewId, std::int32_t folderId, ChangesetList& changesets);
    // An item name as the id map keeps it.
    static std::string NormaliseName(std::string name);
    // The memory report every ItemDiscoveryConnectionRecycleInterval changesets of a view.
    void ReportMemoryByChangesets(std::size_t viewChangesetCount);

    // --- deleted items, labels, refinements ---
    using LabelMap = std::map<std::string, ChangesetPtr>;
    // Link key (name, item id, revision) → the one item that stands for that labelled revision;
    // a null item marks a key whose revision could not be linked.
    using LinkKeyMap = std::map<std::string, ItemPtr>;

    // Before the first view: a recycle bin that cannot be read turns to probing; probing with the
    // scan file reads it and the external list.
    void PrepareDeletedItemDiscovery();
    // The walk met the item alive in the view: a state of that view, and its largest id so far.
    void NoteItemSeen(const vantrel::starteam::View& view, std::int32_t itemId);
    // Whether probing asks for the id in the view: an id with no state; one found deleted there
    // (or in all views); one an earlier run saw alive that neither this run's walk nor the
    // external list has seen since. Never an id of a gap of the external list.
    bool ShouldProbe(int viewId, std::int32_t itemId) const;
    // Probing looks this far past the largest id a view's walk saw.
    static constexpr std::int32_t ProbeBeyondLargestId = 100;
    // After the view's walk: its deleted folders and files read, each with one delete.
    void DiscoverDeletedItems(const vantrel::starteam::View& view, ChangesetList& viewChangesets);
    // Whether a deleted folder or file of that id was found in the view and read.
    bool ProcessDeletedFolder(int viewId, std::int32_t itemId, ChangesetList& changesets);
    bool ProcessDeletedFile(int viewId, std::int32_t itemId, ChangesetList& changesets);
    // A one-item delete of the deleted item (date and user: its deletion's when not given); none
    // when the view lacks it, it has no mapping, or it was given a delete in the view before.
    ChangesetPtr AddDeleteChangeset(int viewId, const vantrel::starteam::Item& item,
                                    std::optional<core::DateTime> date, std::optional<int> userId,
                                    ChangesetList& changesets);
    // The scan file of the deleted-item probing: set by the preparation, or by a test.
    const std::string& ScanFilePath() const { return m_scanFilePath; }
    void SetScanFilePath(std::string path) { m_scanFilePath = std::move(path); }
    // Largest item id seen per view id.
    std::map<int, std::int32_t>& MaximumItemIds() { return m_maximumItemIds; }
    // Records the state of an id: new, or Record on the one it has.
    void RecordScanState(int viewId, std::int32_t stateViewId, std::int32_t itemId, bool complete);
    // Reads the scan file into the scan states; a missing file is no error, a bad one a warning.
    void ReadScanFile();
    // Writes the scan states to the scan file; a failure is a warning.
    void WriteScanFile();
    // Reads DeletedItemExternalScanFile into the scan states (a bad line: a warning, the rest is
    // not read).
    void ReadExternalScanFile(const std::string& path);

    // FileBased: the labels attached to one item whose history was read (item none: looked up by
    // id), each labelled revision matched to one of the history's items.
    void AddItemLabels(const vantrel::starteam::View& view,
                       const std::optional<vantrel::starteam::Item>& item, std::int32_t itemId,
                       framework::CommonItemType type, const ItemList& historyItems,
                       const ChangesetList& historyChangesets, LabelMap& labels);
    // LabelViewBased: one Tag changeset per label of the view, its items linked to the view's changes.
    void DiscoverViewLabelSnapshots(const vantrel::starteam::View& view, const ChangesetList& viewChangesets,
                                    LabelMap& labels);
    // The mapped items of the whole view at the date.
    ItemList CollectViewContentsAt(const vantrel::starteam::View& view, const core::DateTime& date);
    // The marker in a view label's description after which its true time stands, in the form
    // "YYYY-MM-DD HH:MM:SS" and 'Z' for UTC (anything else: local time).
    static constexpr const char* LabelDateMarker = "LabelDate=";
    // The time a description gives after the marker, in UTC, or none.
    static std::optional<core::DateTime> ReadLabelDescriptionDate(const std::string& description);
    // Puts one view's Tag changesets into LabelChangesets(). A name an earlier view gave is
    // replaced by this view's, with a Warning naming the label and both views.
    void MergeViewLabels(const std::string& viewName, LabelMap& viewLabels);
    // After consolidation: each Tag changeset's items pointed at the final changesets, then the
    // labels appended to the list.
    void AddLabelChangesets(ChangesetList& changesets);
    // Sets each item's effective changeset: the first changeset up to `time` holding that
    // revision, else the id map's entry at `time`. Returns the items it could not link; with a
    // key map, one revision met again is replaced by the item stored for it.
    ItemList LinkItemsToChangesets(ItemList& items, const ChangesetList& changesets,
                                   const core::DateTime& time, LinkKeyMap* keys, bool filesOnlyKeys);

    // Folder deletes and renames of the current view whose folder has mappings below it only.
    ItemList& ViewItems() { return m_viewItems; }
    // Moves folders back to the first item that needed them (per view, after the sort).
    void TouchUpFolderTimestamps(ChangesetList& viewChangesets);
    // Passes each view item's delete or rename on to the mapped folders below it.
    void PropagateFolderChanges(ChangesetList& viewChangesets);
    // Points every branch and merge item at the changeset of its source revision, or falls back
    // to an add or an edit (after consolidation).
    void ResolveBranchSources(ChangesetList& changesets);
    // After consolidation, for one mapped child view: its first Branch changeset takes each mapped
    // folder whose parent-view contents at the branch time it copies whole as one recursive folder
    // branch (unless DisableOptimizations turns branches off).
    void OptimizeBranchChangeset(int viewId, ChangesetList& changesets);
    // The folder collapse below the root of `view` (a configured view): where the sorted items of
    // the changeset below a mapped folder match the sorted contents below it (their previous
    // revisions when recursive, for branches; their revisions otherwise, for labels), the items
    // leave the changeset and the folder's item becomes recursive at the right changeset.
    void OptimizeBranchFolder(const vantrel::starteam::Folder& root, const vantrel::starteam::View& view,
                              const ChangesetPtr& changeset, const ItemList& items, const ItemList& contents,
                              const ChangesetList& changesets, bool recursive);

protected:
    // The scan of one view: the folder walk, deleted items, per-view refinements and labels; adds
    // the view's changesets to the whole list.
    virtual void ScanView(const vantrel::starteam::View& view);
    // Takes back what a failed attempt of the view recorded, so a Retry reads every item again.
    virtual void ForgetViewAttempt(const vantrel::starteam::View& view, std::size_t changesetsBefore);
    // A MigrationException naming every active mapping that no analysed folder or file lies in.
    void CheckEveryMappingMatches(const ChangesetList& changesets) const;

    bool IsItemCloaked(const StarTeamHistoryItem& item) const override;
    bool IsSameItem(const StarTeamHistoryItem& a, const StarTeamHistoryItem& b) const override;
    bool ShouldCloseOutChangeset(const StarTeamChangeset& open, const core::DateTime& time) override;
    ChangesetList LoadChangesets(const std::string& path) override;
    void WriteItem(framework::AnalysedHistoryWriter& writer, const StarTeamHistoryItem& item) override;
    void ReadItem(framework::AnalysedHistoryReader& reader, StarTeamHistoryItem& item) override;
    char SourcePathSeparator() const override { return '\\'; }

    StarTeamVersionControlSession& Session() const { return m_session; }
    StarTeamProvider& Endpoint() const { return m_endpoint; }

    // Runs `call`; on a StarTeam ServerException a warning names `what` and it runs once more (a
    // second failure propagates).
    template <class Call> auto RetryOnServerError(const char* what, Call&& call) -> decltype(call()) {
        try {
            return call();
        } catch (const vantrel::starteam::ServerException& failure) {
            WarnServerRetry(what, failure);
        }
        return call();
    }

private:
    void WarnServerRetry(const char* what, const std::exception& failure) const;
    void ScanFolderItemsOnce(const vantrel::starteam::View& view, const vantrel::starteam::Folder& folder,
                             ChangesetList& changesets);
    void ReadFolderUnderPrompt(int viewId, const vantrel::starteam::Folder& folder,
                               ChangesetList& changesets);
    void ReadFileUnderPrompt(int viewId, const vantrel::starteam::Item& file, ChangesetList& changesets);
    CollectedRevisions CollectRevisionsOnce(const vantrel::starteam::View& view,
                                            const vantrel::starteam::Item& item);
    void MergeLocationRecords(const vantrel::starteam::View& view, const vantrel::starteam::Item& item,
                              CollectedRevisions& revisions,
                              std::vector<vantrel::starteam::ItemRevision> records, bool modes);
    ChangesetPtr NewRevisionChangeset(const vantrel::starteam::Item& revision, const std::string& viewName);
    ChangesetPtr NewMoveChangeset(const vantrel::starteam::ItemRevision& record, const std::string& viewName);
    core::DateTime LatestModificationBelow(const vantrel::starteam::Folder& folder, core::DateTime running);
    int ViewIdPropertyId();
    void CollectFolderContentsOnce(const vantrel::starteam::Folder& folder,
                                   const vantrel::starteam::View& view, const core::DateTime& date,
                                   ItemList& items, const std::string& parentName, bool setParents);
    void AddReturningFolderContents(int viewId, const vantrel::starteam::View& view,
                                    const vantrel::starteam::Folder& folder, std::int32_t location,
                                    const std::string& name, const core::DateTime& date, int userId,
                                    const ChangesetPtr& folderChangeset, const std::string& lastOutsidePath,
                                    ChangesetList& result);
    static std::string BranchComment(const vantrel::starteam::View& view);
    void ReadSettings();
    void ReadAutomaticErrorPromptAction();
    void CheckServerFeatures();
    void ScanViews();
    void OnConsolidation(const ChangesetPtr& from, const ChangesetPtr& to, const ItemList& moved);
    std::string WorkingFile(const char* name) const;
    std::optional<vantrel::starteam::View> FindMappedView(const vantrel::starteam::ViewCollection& views,
                                                          const std::string& name) const;

    StarTeamProvider& m_endpoint;
    vantrel::starteam::Server* m_server = nullptr;
    std::string m_projectName;
    StarTeamVersionControlSession& m_session;

    ViewTree m_viewTree;
    std::map<int, int> m_parentIds;
    std::set<int> m_mappedReferenceIds;
    std::map<int, std::string> m_viewNames;
    bool m_hasViewTree = false;
    std::map<int, vantrel::starteam::View> m_viewCache;
    std::map<std::string, vantrel::starteam::Project> m_projectCache;

    ChangesetList m_changesets;
    std::map<std::string, std::shared_ptr<StarTeamChangeset>> m_labelChangesets;
    // The label changesets of a replayed history, in its order.
    ChangesetList m_replayedLabels;
    StarTeamIdMap m_idMap;
    std::map<std::int32_t, bool> m_processedFolders;
    std::map<std::int32_t, bool> m_processedFiles;
    std::map<std::int32_t, ViewScanState> m_scanStates;
    std::vector<std::string> m_scannedViews;
    // Views passed over after a failed scan (Ignore): their mappings need not match anything.
    std::set<std::string> m_passedOverViews;
    // (view, path) of the deleted items discovery was off for, each named by a Warning.
    std::vector<std::pair<std::string, std::string>> m_deletedItemsLeftOut;
    std::map<int, core::DateTime> m_viewBranchTimes;
    std::map<int, std::string> m_userNames;
    bool m_userAccountWarningGiven = false;
    std::optional<vantrel::starteam::Type> m_fileType;
    std::optional<vantrel::starteam::Type> m_folderType;
    int m_viewIdPropertyId = -1;
    std::size_t m_lastReportedCount = 0;
    // Changesets a failed file-history attempt appended and a Retry emptied: their id-map entries
    // are stale and a new attempt replaces them.
    std::set<ChangesetPtr> m_abandonedChangesets;
    std::vector<std::int64_t> m_memorySamples;

    LoggingModeType m_loggingMode = LoggingModeType::Normal;
    AutomaticErrorPromptActionType m_automaticAnswer = AutomaticErrorPromptActionType::None;
    std::map<std::string, int> m_automaticRetries;
    std::string m_communicationLogFile;
    int m_itemRecycleInterval = 5000;
    int m_labelRecycleInterval = 5000;
    std::set<std::int32_t> m_blackList;
    bool m_branchOptimizationOff = false;
    bool m_labelOptimizationOff = false;
    bool m_consolidationOff = false;
    int m_timeResolutionRename = 1000;
    int m_timeResolutionView = 1000;
    bool m_searchOnlyMappedFolders = false;
    bool m_useInheritedNames = true;

    // deleted items, labels, refinements
    std::string DefaultScanFilePath() const;
    // Revision key (view, item id, name, revision) → the first changeset of a list holding it,
    // built once per pass over a list and extended as the list grows.
    struct LinkIndex {
        const ChangesetList* List = nullptr;
        const StarTeamChangeset* Front = nullptr;
        std::size_t Size = 0;
        std::unordered_map<std::string, ChangesetPtr> ByRevision;
    };
    const std::unordered_map<std::string, ChangesetPtr>& LinkCandidates(const ChangesetList& changesets);
    LinkIndex m_linkIndex;
    void CollapseFolder(const std::string& path, const vantrel::starteam::View& view,
                        const ChangesetPtr& changeset, const ItemList& items, const ItemList& contents,
                        const ChangesetList& changesets, bool recursive);
    // The label optimisation of one Tag changeset (a failure leaves it per item, with a Warning).
    void OptimizeLabel(const ChangesetPtr& label, const ChangesetList& changesets, LinkKeyMap& keys);
    void ReadRecycleBin(const vantrel::starteam::View& view, ChangesetList& viewChangesets);
    // With discovery off: a Warning per deleted mapped folder and file of the view (one for the
    // whole view when its recycle bin cannot be read), since the target lacks them.
    void WarnOfDeletedItemsLeftOut(const vantrel::starteam::View& view);
    void ProbeDeletedItems(const vantrel::starteam::View& view, ChangesetList& viewChangesets);
    bool ProcessDeletedItem(int viewId, std::int32_t itemId, framework::CommonItemType type,
                            ChangesetList& changesets);

    std::string m_scanFilePath;
    std::map<int, std::int32_t> m_maximumItemIds;
    // Ids this run's walks met alive, and ids the external list names.
    std::set<std::int32_t> m_seenInWalk;
    std::set<std::int32_t> m_externallyListed;
    // (view id, item id) pairs given a delete this run: never a second one.
    std::set<std::pair<int, std::int32_t>> m_deletesMade;
    ItemList m_viewItems;
    toolkit::SignalConnection m_consolidationConnection;
};

} // namespace vantrel::converters::starteam
