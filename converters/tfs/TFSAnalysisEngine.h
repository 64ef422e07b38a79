#pragma once

#include "converters/tfs/BoundedSortedCache.h"
#include "converters/tfs/TFSAnalysisAlgorithms.h"
#include "converters/tfs/TFSAnalysisProvider.h"
#include "converters/tfs/TFSChangeset.h"
#include "framework/CommonAnalysisEngine.h"
#include "platform/tfs/Changeset.h"
#include "platform/toolkit/HighWaterMark.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::converters::tfs {

class TFSVersionControlSession;

// Reads the history of the source TFS changeset by changeset, in ascending number, after the
// session's high-water mark; every changeset that changes a mapped item becomes one change group.
// The mark moves after every changeset (also a skipped or unreadable one) in the transaction that
// promotes its groups, so a stopped run resumes right after the last promoted changeset.
class TFSAnalysisEngine : public framework::CommonAnalysisEngine<TFSChangeset, TFSHistoryItem> {
public:
    // Names this engine keeps its state under.
    static constexpr const char* CurrentMarkName = "TFSAnalysis.LastChangeset";
    static constexpr const char* EndMarkName = "TFSAnalysis.EndChangeset";
    static constexpr const char* LabelLowMarkName = "TFSAnalysis.LabelLowChangeset";
    static constexpr const char* LabelHighMarkName = "TFSAnalysis.LabelHighChangeset";
    static constexpr const char* StartVariableName = "TFSAnalysisStartChangeset";
    static constexpr const char* LabelRangeStartSettingKey = "LabelStartingChangeset";
    // Changesets per history query; the setting of this key changes it (0 = the whole history in
    // one query).
    static constexpr int HistoryPageSize = 512;
    static constexpr const char* HistoryPageSizeSettingKey = "HistoryPageSize";
    // Changes per page of a changeset: one of more changes (a branch of a large folder) is read,
    // built and its folders collapsed a page at a time, into its one group. The setting of this key
    // changes it (taken into 1..1,048,576).
    static constexpr int ChangesetPageSize = 500;
    static constexpr const char* ChangesetPageSizeSettingKey = "ChangesetPageSize";

    // Connects to the source server named by the session's endpoint and loads the marks; a server
    // the configuration does not list, or a stored start variable that is not a number, is a
    // MigrationException.
    TFSAnalysisEngine(TFSVersionControlSession& session, toolkit::ChangeGroupingMananger& manager);
    ~TFSAnalysisEngine() override;

    void Run() override;

    std::vector<ItemPtr> GetItems(TFSChangeset& changeset) override { return changeset.Files(); }
    framework::CommonChangeKind GetChangeType(const TFSHistoryItem& item) override {
        return item.ChangeKind();
    }
    std::string GetChangesetIdentifier(TFSChangeset& changeset) override;
    std::string GetChangesetAuthor(TFSChangeset& changeset) override { return changeset.Author(); }
    std::string ProductName() const override { return "TFS"; }
    // The merges collected while the group was built become its merge actions first; renames
    // are ordered so that none lands on a path another still has to free.
    void ValidateActions(toolkit::ChangeGrouping& group) override;
    // Parents before children; of two items at one path, a delete before what replaces it.
    std::vector<ItemPtr> ReorderChangeset(TFSChangeset& changeset) override;

    // --- the pieces of Run, for tests and the label and folder readers ---
    // The distinct non-nested source roots of the mappings, each replaced by its nearest existing
    // ancestor when it does not exist; a root with no existing ancestor is kept unverified.
    std::vector<std::string> HistoryRoots();
    // Collects the numbers of the changesets in from+1..to (to 0 = open) below the roots; a
    // MigrationException when no mapped source path exists at all.
    void ScanHistory(int from, int to);
    const std::vector<int>& CollectedChangesets() const { return m_collected; }
    // The next changeset to analyse after the current mark, with its changes; null at the end.
    // Shared with the changeset cache: a branch of a large folder is not held twice.
    std::shared_ptr<const vantrel::tfs::Changeset> NextChangeset();
    // The items' changes are the source changeset's own (shared, not copied).
    ChangesetPtr BuildChangeset(const std::shared_ptr<const vantrel::tfs::Changeset>& changeset);
    // A changeset of more changes than a page, read from the server a page at a time (the header
    // gives its number, owner, comment and date); `mapped` tells whether any change touched the
    // mappings. A folder whose content runs past a page is not collapsed; what lies below it is
    // migrated item by item, in the same one group (TFSPagedChangeset.cpp).
    ChangesetPtr BuildChangesetInPages(const vantrel::tfs::Changeset& header, bool& mapped);
    static framework::CommonChangeKind TranslateChangeType(vantrel::tfs::ChangeType type);

    int CurrentMark() const { return m_currentMark->Value(); }
    int EndMark() const { return m_endMark->Value(); }
    toolkit::TFSServerVersion SourceServerVersion() const { return m_serverVersion; }
    std::size_t ChangesetCacheCapacity() const { return m_cache.Capacity(); }
    // The most changes the changeset cache holds in all (its changesets' changes).
    static constexpr std::size_t ChangesetCacheChanges = 5000;

protected:
    std::shared_ptr<Algorithms> LoadAnalysisAlgorithms() override { return m_algorithms; }
    GroupPtr CreateChangeGrouping(TFSChangeset& changeset) override;
    std::optional<toolkit::VersionControlMapping> FindChangeMapping(const TFSHistoryItem& item) override;

    // Reads the source labels after the changesets (TFSLabelReader, in TFSLabelReaderPass.cpp).
    virtual void ReadLabels();
    // Collapses the folder operations of a changeset into one recursive item where the source's
    // content agrees (TFSFolderChangeExpansion, in TFSLabelReaderPass.cpp).
    virtual void ExpandFolderChanges(TFSChangeset& changeset, framework::CommonChangeKind kind);
    // The same, leaving the given folders alone (a page's folder whose content goes on).
    void ExpandFolderChanges(TFSChangeset& changeset, framework::CommonChangeKind kind,
                             const std::set<const TFSHistoryItem*>& keep);

private:
    void LoadMarks();
    bool IsChangeMapped(const std::string& path) const;
    // Whether the change lies on a mapped path, or moves an item away from one.
    bool TouchesMappings(const vantrel::tfs::Change& change);
    // An item renamed from a mapped path to an unmapped one becomes a delete of its old path.
    void AddMovedOut(const ChangesetPtr& changeset, const vantrel::tfs::Change& change);
    ItemPtr BuildHistoryItem(const ChangesetPtr& changeset, const vantrel::tfs::Item& item,
                             framework::CommonChangeKind kind, bool resolve);
    std::optional<vantrel::tfs::Item> FindParent(const vantrel::tfs::Item& item,
                                                 framework::CommonChangeKind kind);
    void ParentNotFound(const vantrel::tfs::Item& item, int changeset, framework::CommonChangeKind& kind);
    std::shared_ptr<const vantrel::tfs::Changeset> CachedChangeset(int id);
    ChangesetPtr NewChangeset(const vantrel::tfs::Changeset& source);
    // `firstGoesOn`: the first change is of a folder whose content goes on in the next page.
    ChangesetPtr BuildChangeset(const std::shared_ptr<const vantrel::tfs::Changeset>& changeset,
                                bool firstGoesOn);
    void Verbose(const std::string& text) const;

    TFSVersionControlSession& m_tfsSession;
    // Sorted, without repeats: a vector, since a long history's node-based set took ten times the
    // memory.
    std::vector<int> m_collected;
    TFSAnalysisProvider m_provider;
    vantrel::tfs::VersionControlServer* m_server = nullptr;
    std::shared_ptr<TFSAnalysisAlgorithms> m_algorithms;
    std::unique_ptr<toolkit::HighWaterMark<int>> m_currentMark;
    std::unique_ptr<toolkit::HighWaterMark<int>> m_endMark;
    std::unique_ptr<toolkit::HighWaterMark<int>> m_labelLowMark;
    std::unique_ptr<toolkit::HighWaterMark<int>> m_labelHighMark;
    bool m_slotMode = false;
    int m_historyPageSize = HistoryPageSize;
    int m_changesetPageSize = ChangesetPageSize;
    // The changeset NextChangeset gave without its changes, to be built in pages.
    int m_pagedChangeset = 0;
    bool m_verbose = false;
    // Read changesets by number, at most ChangesetCacheSize of them and at most
    // ChangesetCacheChanges changes in all: a merge or branch of a large folder holds thousands,
    // so a bound in changesets alone lets memory grow with the history.
    BoundedSortedCache<int, std::shared_ptr<vantrel::tfs::Changeset>> m_cache;
    toolkit::TFSServerVersion m_serverVersion = toolkit::TFSServerVersion::Version0;
    int m_startingChangeset = 0;
    std::vector<std::string> m_unverifiedRoots;
};

} // namespace vantrel::converters::tfs
