#pragma once

#include "framework/ConversionHistory.h"
#include "platform/core/DateTime.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::framework {

class CommonProvider;
class SessionMessageLog;
class UserMappingStore;
namespace detail {
class CheckinClock;
class CheckinClockHold;
class CommentModifier;
struct LabelBatch;
} // namespace detail

// Setting keys the engine reads besides the ones the settings page names.
namespace MigrationEngineSettings {
inline constexpr const char* UnattendedMode = "UnattendedMode";
// Missing check-in permission on the first workspace folder stops the run (else a report).
inline constexpr const char* CheckPermissions = "CheckPermissions";
// A run that finds only labels pending goes on instead of stopping.
inline constexpr const char* MigrateLabelsOnly = "MigrateLabelsOnly";
// The session variable that keeps the last back-dated check-in time.
inline constexpr const char* LastCheckinTimeVariable = "LastCheckinTime";
} // namespace MigrationEngineSettings

// Base of every converter's migration engine. Around the framework's loop it adds the start-up
// checks (user mapping, pending work, target state, permissions), the owner and comment of each
// check-in, back-dating, confirmation of check-ins, clean-up of conflicts and of the workspace,
// the workspace's folder mappings, conversion-history look-ups through a cache and timing
// reports.
//
// Back-dated check-in times are chosen under one lock per target collection, from the latest
// changeset date up, and the lock is held until the check-in is done, so sessions sharing a
// collection never hand the server a date it refuses.
class CommonMigrationEngine : public toolkit::SourceToTfsMigrationEngine {
public:
    CommonMigrationEngine(toolkit::VersionControlSession& session, toolkit::ChangeGroupingMananger& manager,
                          std::shared_ptr<SessionMessageLog> messageLog = nullptr);
    ~CommonMigrationEngine() override;

    const std::shared_ptr<SessionMessageLog>& MessageLog() const { return m_messageLog; }
    void SetMessageLog(std::shared_ptr<SessionMessageLog> log) { m_messageLog = std::move(log); }
    const std::string& UserMappingFile() const { return m_userMappingFile; }
    void SetUserMappingFile(std::string path);
    UserMappingStore& UserMappings() const { return *m_userMappings; }
    const std::shared_ptr<toolkit::ChangeGrouping>& CurrentChangeGroup() const {
        return m_currentChangeGroup;
    }

    // Settings as read at construction.
    const std::string& ItemExistsHandler() const { return m_itemExistsHandler; }
    bool DropLongPaths() const { return m_dropLongPaths; }
    bool ChangeToAddOnBranchSourceNotFound() const { return m_changeToAddOnBranchSourceNotFound; }
    bool BackDateTimestamps() const { return m_backDate; }
    // The time given to the last back-dated check-in (MinValue while unknown).
    core::DateTime LastCheckinTime() const { return m_lastCheckinTime; }
    // Target paths whose add became an edit in the current group.
    std::vector<std::string>& ConvertedToEditPaths() { return m_convertedToEdit; }
    // The items of the batch being flushed (or last flushed).
    const std::vector<toolkit::BatchedItem>& LastBatch() const { return m_lastBatch; }

    void Run() override;
    void ProcessChangeGroup(const std::shared_ptr<toolkit::ChangeGrouping>& group) override;
    void MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) override;
    bool IsOurTfsChanges(int changeset) override;
    std::string GetChangeComment(toolkit::ChangeGrouping& group) override;
    std::string GetChangeOwner(toolkit::ChangeGrouping& group) override;
    void ChangeOwnerModified(toolkit::ChangeGrouping& group, const std::string& mappedOwner,
                             const std::string& commentModifier) override;
    // The source change id an item stands for; base: none.
    virtual std::string GetChangesetIdentifier(const toolkit::IMigrationItem& item);
    // The framework's hook for a converter's branch and merge versions: LookupRecordedChangeset,
    // so "" when the history records nothing (never a guessed changeset).
    std::string GetChangeIdFromConversionHistory(const std::string& first, const std::string& sourceChangeId,
                                                 toolkit::SystemType side) override;
    // Called when the history records a failed conversion (for a branch, merge or label version
    // also when it records nothing); true makes `result` final. Base: an empty result and false
    // (LookupTfsChangeset then takes the changeset before the session's first; a version look-up
    // finds nothing).
    virtual bool OnGetChangeIdFromConversionHistoryFailure(const std::string& first,
                                                           const std::string& sourceChangeId,
                                                           std::string& result);
    std::string LookupTfsChangeset(const std::string& first, const std::string& sourceChangeId);
    void CleanWorkspace(tfs::Workspace& workspace) override;
    std::vector<toolkit::VersionControlMapping>&
    ReorderFolderMappings(std::vector<toolkit::VersionControlMapping>& mappings) override;
    bool Checkin(toolkit::ChangeGrouping& group, int& changeset) override;
    void UpdateConversionHistory(const std::string& sessionId, std::int64_t changeGroupId,
                                 const std::string& sourceChangeId, int tfsChangeset,
                                 const core::DateTime& utcWhen, int sourceSystem, const std::string& comment,
                                 toolkit::MigrationDirection direction) override;
    void Flush(toolkit::BatchingContext& context) override;
    void InitializeBatchingContext(toolkit::BatchingContext& context) override;
    std::vector<tfs::PendingChange> ValidatePendingChanges(toolkit::ChangeGrouping& group,
                                                           std::vector<tfs::PendingChange> changes) override;
    tfs::WorkspaceCheckInParameters
    CreateCheckinParameters(toolkit::ChangeGrouping& group,
                            const std::vector<tfs::PendingChange>& changes) override;
    void RecoverInterruptedCheckins() override;
    // Also a Warning in the session's message log, naming the group.
    void RecoveryWarning(const toolkit::ChangeGrouping& group, const std::string& text) override;

    // --- branches, merges, undeletes, labels and item failures ---
    void Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void Merge(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void Undelete(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void Label(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void DeleteLabel(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    // What a folder branch brings below the folder, for its repair when the branch source is not in
    // TFS: each item's target path with its content (null for a folder), parents first. Base:
    // nothing known, so the repair fails the group rather than add the folder empty.
    struct BranchedItem {
        std::string TargetPath;
        std::shared_ptr<toolkit::IMigrationItem> Content;
    };
    virtual std::optional<std::vector<BranchedItem>> BranchedSubtree(const toolkit::IMigrationAction& action,
                                                                     const std::string& targetFolder);
    // The child option of every label the engine creates; base: Merge.
    virtual tfs::LabelChildOption GetLabelAddScheme();
    void SingleItemError(toolkit::BatchingContext& sender, const toolkit::BatchedItemEventArgs& e) override;
    void MergeError(toolkit::BatchingContext& sender, const toolkit::BatchedItemEventArgs& e) override;
    // The TFS changeset a source version became, "" when the conversion history records none.
    // Unlike LookupTfsChangeset it never guesses (no "first changeset minus one"): a branch,
    // merge or label from a guessed version would silently take the wrong content.
    // Both share the conversion-history cache with LookupTfsChangeset, whose guesses they never
    // answer.
    std::string LookupRecordedChangeset(const std::string& sourceChangeId);
    std::string LookupRecordedChangeset(const std::string& first, const std::string& sourceChangeId);
    // Logs an Error of phase Migration in the message log (and the trace) with the group, the
    // action and the item, so no skipped item goes unreported.
    void LogItemError(const toolkit::IMigrationAction* action, const std::string& item,
                      const std::string& text);
    // The same as a Warning: a repair that migrated the change in another form.
    void LogItemWarning(const toolkit::IMigrationAction* action, const std::string& item,
                        const std::string& text);

    // The placeholder tokens of a configured comment modifier, the date marker and format of a
    // dated comment, and the separator before a user's own modifier.
    static constexpr const char* NamePlaceholder = "$(Name)";
    static constexpr const char* TimePlaceholder = "$(Time)";
    static constexpr const char* CommentPlaceholder = "$(Comment)";
    static constexpr const char* DateMarker = "{";
    static constexpr const char* UserModifierSeparator = " ";

    // What the pending-work report found.
    struct PendingWork {
        std::string Report;
        std::map<int, std::int64_t> ActionCounts;
        bool NothingToMigrate = false;
        bool OnlyLabels = false;
    };
    // The report of a session's unfinished work; traced and sent as a session message.
    PendingWork ReportPendingWork();

protected:
    // The label work of a batch: reconcile labels and unlabels of one label, unlabel, create.
    // Flush runs it after the framework's flush, whichever context a converter made.
    void FlushLabels();
    // Sets the comment modifier from the MigrationChangeCommentModifier setting or `fallback`.
    void InitializeCommentModifier(const std::string& fallback);
    // Runs once, before the session's first change group: the target must carry no labels and
    // no items that the mappings do not explain, unless the user says OK.
    virtual void CheckFirstGroupTarget(toolkit::ChangeGrouping& group);
    // The common root of the session's mapping targets ("" when they share none).
    virtual std::string MappingRoot() const;
    // A line for the console (standard output) and the trace.
    static void ConsoleLine(const std::string& text);
    // Message box, session message, console and trace.
    void Announce(const std::string& text, bool warning);

private:
    void ReviewUserMappings();
    void StartBackDating(toolkit::ChangeGrouping& group);
    // Once per run: a mapping whose target lies below a folder missing from the target that no
    // working folder maps is a MigrationException naming the mapping and that folder.
    void CheckMappingTargets();
    // Whether groups saved before this run started are still pending (a stopped run's work).
    bool LabelsLeftByAnEarlierRun();
    // Changesets dated after `time` that this session did not check in: a reset to `time` moves them.
    int CountForeignChangesetsAfter(tfs::VersionControlServer& server, const core::DateTime& time);
    // A Warning (log, console, trace) naming that count; with ConfirmCheckins, Cancel stops the run.
    void WarnOfForeignChangesetsMoved(tfs::VersionControlServer& server, const core::DateTime& resetTo);
    void VerifyWorkspaceMappings(const toolkit::ChangeGrouping& group);
    void TraceFailedGroup(const toolkit::ChangeGrouping& group) const;
    void ReportPerformance();
    void ApplyRememberedChangesets();
    void LogItemMessage(int type, const toolkit::IMigrationAction* action, const std::string& item,
                        const std::string& text);

    std::shared_ptr<SessionMessageLog> m_messageLog;
    std::string m_userMappingFile;
    std::shared_ptr<UserMappingStore> m_userMappings;
    std::string m_itemExistsHandler;
    bool m_firstGroupCheckPending = true;
    bool m_verifyWorkspaceMappings = true;
    bool m_dropLongPaths = false;
    bool m_changeToAddOnBranchSourceNotFound = true;
    bool m_backDate = false;
    bool m_confirmCheckins = false;
    bool m_unattended = false;
    bool m_checkPermissions = true;
    bool m_migrateLabelsOnly = false;
    core::DateTime m_lastCheckinTime = core::DateTime::MinValue();
    std::unique_ptr<detail::CommentModifier> m_commentModifier;
    std::vector<std::string> m_convertedToEdit;
    std::shared_ptr<toolkit::ChangeGrouping> m_currentChangeGroup;
    std::vector<toolkit::BatchedItem> m_lastBatch;
    // Label work of the current batch (shared_ptr: the type is complete only where it is used).
    std::shared_ptr<detail::LabelBatch> m_labelBatch;
    detail::LabelBatch& LabelWork();
    ConversionHistory m_history;
    // Changesets recorded in the current transaction; remembered once it committed.
    std::vector<std::pair<std::string, int>> m_recorded;

    std::shared_ptr<detail::CheckinClock> m_clock;
    std::unique_ptr<detail::CheckinClockHold> m_clockHold;
    bool m_mappingTargetsChecked = false;

    // Timing, in nanoseconds; the handlers may run on other threads.
    struct Timing {
        std::atomic<std::int64_t> ChangeGroups{0};
        std::atomic<std::int64_t> Flush{0};
        std::atomic<std::int64_t> FlushTfs{0};
        std::atomic<std::int64_t> Tfs{0};
        std::atomic<std::int64_t> PendingChangesQuery{0};
        std::atomic<std::int64_t> MarkProcessed{0};
        std::atomic<std::int64_t> History{0};
        std::array<std::atomic<std::int64_t>, 16> ByOperation{};
        std::atomic<bool> InFlush{false};
    };
    std::unique_ptr<Timing> m_timing;
};

} // namespace vantrel::framework
