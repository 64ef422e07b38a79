#pragma once

#include "converters/cvs/CVSAnalysisAlgorithms.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSChangeset.h"
#include "converters/cvs/CVSHistoryItem.h"
#include "framework/ChangesetComparers.h"
#include "framework/CommonAnalysisEngine.h"
#include "platform/toolkit/HighWaterMark.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::converters::cvs {

class CVSProvider;
class CVSVersionControlSession;

// The CVS analysis: has the endpoint write the module's log (or takes a cached one), parses it
// into one-revision changesets, gives each revision its change kind, consolidates them into
// commits, runs the passes that turn the CVS history into migratable changesets (filters, the
// vendor trunk, branch creation, labels, delete splitting, folder recursion, line endings) and
// hands every changeset after the high-water mark to Process. The mark is the identifier of the
// last File or Branch changeset handled; it moves in the transaction that promotes its groups.
//
// Files by idea: CVSAnalysisEngine.cpp (construction, settings, Run, the base's overrides),
// CVSAnalyseHistory.cpp (the order of the passes), CVSAnalysisOperations.cpp (the look-ups the
// passes share), CVSChangeKinds.cpp, CVSVendorTrunk.cpp, CVSDropUnmappedBranches.cpp,
// CVSCaseDifferences.cpp, CVSDropOrphans.cpp, CVSSplitDeletes.cpp, CVSMappingLineEndings.cpp.
class CVSAnalysisEngine : public framework::CommonAnalysisEngine<CVSChangeset, CVSHistoryItem> {
public:
    using ChangesetList = std::vector<ChangesetPtr>;
    // A branch or label changeset -> the one branch its items lie on, in changeset Name order.
    using ChangesetBranchMap = std::map<ChangesetPtr, std::string, framework::ChangesetSecondaryComparer>;
    using BranchMap = std::map<std::string, CVSAnalysisProvider::BranchPtr>;
    using TagMap = std::map<std::string, CVSAnalysisProvider::TagPtr>;

    static constexpr const char* MarkName = "CVSAnalysis.LastChangeset";
    static constexpr const char* LogFileName = "cvs-changelog.txt";
    static constexpr const char* ParsedFileName = "ParsedChangesets.xml";
    static constexpr const char* ConsolidatedFileName = "ConsolidatedChangesets.xml";
    static constexpr const char* AnalysedFileName = "AnalysedChangesets.xml";
    // Setting keys: the named ones, and ours for the roles left open.
    static constexpr const char* SkipChangeLogErrorsKey = "SkipChangeLogErrors";
    static constexpr const char* SkipAnalysisKey = "SkipAnalysis";
    static constexpr const char* IgnoreDefaultVendorBranchKey = "IgnoreDefaultVendorBranch";
    static constexpr const char* SkipInitializeKey = "SkipCVSInitialize";
    static constexpr const char* LoggingModeKey = "LoggingMode";
    static constexpr const char* VerboseLoggingMode = "Verbose";
    static constexpr const char* CachedChangeLogKey = "CachedChangeLog";
    static constexpr const char* UseCommitIdKey = "UseCommitIdForConsolidation";
    static constexpr const char* SaveParsedKey = "SaveParsedChangeLog";
    static constexpr const char* SaveConsolidatedKey = "SaveConsolidatedChangeLog";
    static constexpr const char* SaveAnalysedKey = "SaveAnalysedChangeLog";
    static constexpr const char* CaseDifferenceHandlerKey = "CaseDifferenceHandler";
    static constexpr const char* CaseIgnore = "Ignore";
    static constexpr const char* CaseDropDuplicateFiles = "DropDuplicateFiles";
    // The State the filters give a revision they remove.
    static constexpr const char* DroppedDuplicateState = "dropped-duplicate";
    static constexpr const char* DroppedOrphanState = "dropped-orphan";

    CVSAnalysisEngine(CVSVersionControlSession& session, toolkit::ChangeGroupingMananger& manager);
    ~CVSAnalysisEngine() override;

    void Run() override;

    std::vector<ItemPtr> GetItems(CVSChangeset& changeset) override { return changeset.Files(); }
    framework::CommonChangeKind GetChangeType(const CVSHistoryItem& item) override {
        return item.ChangeKind();
    }
    std::string GetChangesetIdentifier(CVSChangeset& changeset) override {
        return changeset.ChangesetIdentifier();
    }
    std::string GetChangesetAuthor(CVSChangeset& changeset) override { return changeset.Author(); }
    std::string ProductName() const override { return "CVS"; }
    toolkit::ChangeGroupingMethod GroupingMethod() const override {
        return toolkit::ChangeGroupingMethod::OneGroupPerChangeset;
    }
    // Every handler failure ends Process and Run.
    bool HandleMigrationException(const toolkit::MigrationException&) override { return false; }

    // --- the steps of Run, public for their tests ---
    // Each revision's change kind, by its changeset's type; cvs's placeholder revisions leave
    // the list (CVSChangeKinds.cpp).
    void ComputeChangeKinds(ChangesetList& changesets);
    framework::CommonChangeKind ComputeChangeKind(const CVSHistoryItem& file) const;
    // An imported file's trunk follows its vendor branch until its first trunk commit after 1.1:
    // those vendor revisions become the trunk's, 1.1 leaves the history (CVSVendorTrunk.cpp).
    void ApplyVendorTrunk(ChangesetList& parsed);
    // The passes over the consolidated list, in order; the result is the list to migrate.
    ChangesetList AnalyseHistory(const ChangesetList& changesets, const BranchMap& branches,
                                 const TagMap& tags);
    void DropUnmappedBranches(ChangesetList& changesets);
    void HandleCaseDifferences(ChangesetList& changesets, const BranchMap& branches);
    void DropOrphans(ChangesetList& changesets);
    void SplitDeletes(ChangesetList& changesets);
    void ApplyMappingLineEndings(ChangesetList& changesets);
    // Whether a changeset has anything to migrate (a Tag's name must pass the label filter).
    bool HasMappedFiles(CVSChangeset& changeset);

    // --- the look-ups the passes share (CVSAnalysisOperations.cpp) ---
    std::optional<toolkit::VersionControlMapping> FindChangeMapping(const CVSHistoryItem& item) override;
    bool IsMapped(const CVSHistoryItem& item) { return FindChangeMapping(item).has_value(); }
    // The branch has an uncloaked mapping of its own (or through the template).
    bool HasActiveBranchMapping(const std::string& branch) const;
    bool HasMappedFileOnBranch(const CVSChangeset& changeset, const std::string& branch);
    // The item or its nearest earlier revision that is mapped (and alive unless allowDead).
    ItemPtr NearestMappedRevision(const ItemPtr& item, bool allowDead);
    // The nearest earlier revision (never the item) that is mapped, not an orphan, and alive
    // unless allowDead.
    ItemPtr NearestMappedAncestor(const ItemPtr& item, bool allowDead);
    // Lines added and removed from the ancestor (exclusive) to the item; -1 when not reached.
    int ContentDistance(const ItemPtr& item, const ItemPtr& ancestor) const;
    // The first Branch changeset of that name (cached).
    ChangesetPtr FindBranchChangeset(const ChangesetList& changesets, const std::string& branch);
    // cvs's dead placeholder revisions: a trunk 1.1 "file X was initially added on branch B." and
    // a first branch revision "file X was added on branch B on DATE". The file is not there yet.
    // Known once ComputeChangeKinds ran, which takes such revisions out of their changesets and
    // makes the next live revision after one an Add without predecessor.
    bool IsPlaceholderRevision(const CVSHistoryItem& item) const { return m_placeholders.count(&item) > 0; }
    // The comment rule behind it, for a revision and its own commit's comment.
    static bool LooksLikePlaceholder(const CVSHistoryItem& item, const std::string& comment);
    // A vendor revision that the vendor-trunk rule made a trunk revision.
    bool IsVendorTrunkRevision(const CVSHistoryItem* item) const { return m_vendorTrunk.count(item) > 0; }

    // An entry of phase Analysis in the session's message log (and the trace).
    void LogAnalysisMessage(framework::SessionMessageLog::MessageType type, const std::string& context,
                            const std::string& message);

    // The store of this run (Run makes a new one; ResetStore too, for tests that fill it).
    CVSAnalysisProvider& Store() { return *m_store; }
    CVSAnalysisProvider& ResetStore();
    CVSVersionControlSession& CvsSession() const { return m_cvsSession; }
    bool IgnoreDefaultVendorBranch() const { return m_ignoreDefaultVendorBranch; }
    bool Verbose() const { return m_verbose; }
    const std::string& Mark() const;
    using CommonAnalysisEngineBase::LabelUserMapping;
    using CommonAnalysisEngineBase::PassesNameFilter;

protected:
    std::shared_ptr<Algorithms> LoadAnalysisAlgorithms() override { return m_algorithms; }
    GroupPtr CreateChangeGrouping(CVSChangeset& changeset) override;

private:
    void ReadRunSettings();
    std::string FetchOrTakeLog(CVSProvider& provider);
    void MigrateChangesets(const ChangesetList& changesets);
    std::string WorkingFile(const char* name) const;
    void Announce(const std::string& line) const;

    CVSVersionControlSession& m_cvsSession;
    std::shared_ptr<CVSAnalysisAlgorithms> m_algorithms;
    std::unique_ptr<toolkit::HighWaterMark<std::string>> m_mark;
    std::unique_ptr<CVSAnalysisProvider> m_store;
    std::map<std::string, ChangesetPtr> m_branchChangesets;
    std::set<const CVSHistoryItem*> m_vendorTrunk;
    std::set<const CVSHistoryItem*> m_placeholders;
    bool m_tolerateLogErrors = false;
    bool m_ignoreDefaultVendorBranch = true;
    bool m_verbose = false;
    std::string m_logFileEncoding;
    std::string m_clientOutputEncoding;
    mutable std::string m_markText;
};

} // namespace vantrel::converters::cvs
