#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Sqlite.h"
#include "platform/tfs/PendingChange.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/WorkspaceCheckInParameters.h"
#include "platform/toolkit/BatchingContext.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/CheckinRecovery.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationTypes.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {

class VersionControlSession;

// Setting keys the engine reads from the session's settings.
namespace EngineSettings {
// Changes pended per workspace request (default 200).
inline constexpr const char* BatchSize = "MigrationBatchSize";
} // namespace EngineSettings

// The migration of a session's pending change groups into TFS, one group at a time, in id
// order: the group's actions are pended in the session's workspace through a batching
// context, their contents downloaded, the pending changes checked in with the group's owner,
// comment and (when the parameters carry one) date, and the result recorded in the
// conversion history before the group is marked processed.
//
// A check-in is never made twice and never lost, whatever instant the process dies at: a run
// stores one row (its run id) before its first check-in; each group's check-in carries a token
// made of the run id and the group id; and a group's conversion history and processed mark are
// one transaction, held in memory with those of the next groups and written with them in one
// commit (DataAccessManager::HeldWrites). At start, the unfinished groups are walked in id
// order and TFS is asked for each one's token: a group found is recorded with that changeset,
// the first one missing and every later one run again (see RecoverInterruptedCheckins and
// docs/engine.md).
//
// Every step is a virtual operation with a sound base behaviour, so that a converter's engine
// overrides what it needs and calls the base for the rest.
class SourceToTfsMigrationEngine {
public:
    SourceToTfsMigrationEngine(VersionControlSession& session, ChangeGroupingMananger& manager);
    virtual ~SourceToTfsMigrationEngine();
    SourceToTfsMigrationEngine(const SourceToTfsMigrationEngine&) = delete;
    SourceToTfsMigrationEngine& operator=(const SourceToTfsMigrationEngine&) = delete;

    VersionControlSession& Session() const { return m_session; }
    ChangeGroupingMananger& Manager() const { return m_manager; }

    // Settles interrupted check-ins, then migrates every pending group; returns when none is
    // left. A group that fails stops the run with a MigrationException naming the group and
    // the action; the group stays pending and nothing checked in before is touched. An abort
    // or stop of the session surfaces as MigrationAbortedException.
    virtual void Run();

    // --- the target ---
    // The target collection and the session's workspace folder root. Without a call, they come
    // from the session's target endpoint.
    void SetTarget(std::shared_ptr<tfs::TfsTeamProjectCollection> collection, std::string workspaceRoot);
    tfs::VersionControlServer& TargetServer();
    // The session's workspace, opened or created on first use with ReorderFolderMappings of the
    // session's mappings.
    tfs::Workspace& TargetWorkspace();

    // Text appended to check-in comments that marks a changeset as this system's (empty = none).
    const std::string& CommentModifier() const { return m_commentModifier; }
    void SetCommentModifier(std::string modifier) { m_commentModifier = std::move(modifier); }
    int BatchSize() const { return m_batchSize; }
    // Number of groups this run checked in or recorded as processed.
    int GroupsProcessed() const { return m_groupsProcessed; }

    // --- the steps of one group, in the order the engine calls them ---
    // Migrates one group: batching context, actions, Flush, ValidatePendingChanges,
    // CreateCheckinParameters, Checkin, then conversion history and processed mark.
    virtual void ProcessChangeGroup(const std::shared_ptr<ChangeGrouping>& group);
    virtual std::unique_ptr<BatchingContext> CreateBatchingContext(int webServiceLevel,
                                                                   tfs::Workspace& workspace, int batchSize);
    // Connects the engine's item-failure handlers and the session's abort check.
    virtual void InitializeBatchingContext(BatchingContext& context);
    // Pends the collected changes and downloads their contents.
    virtual void Flush(BatchingContext& context);
    // Base: the changes unchanged.
    virtual std::vector<tfs::PendingChange> ValidatePendingChanges(ChangeGrouping& group,
                                                                   std::vector<tfs::PendingChange> changes);
    // Base: the changes, GetChangeComment, GetChangeOwner; no date (the check-in's own time).
    virtual tfs::WorkspaceCheckInParameters
    CreateCheckinParameters(ChangeGrouping& group, const std::vector<tfs::PendingChange>& changes);
    // Checks in the parameters CreateCheckinParameters made for the group with the group's token
    // of this run (parameters that carry a token of their own get an intent recorded first);
    // true with the new changeset.
    virtual bool Checkin(ChangeGrouping& group, int& changeset);
    // Writes one conversion-history row: session id, change group id, source change id (the
    // group's name), TFS changeset (0 for a group without changes), time (UTC), source
    // system, comment, direction.
    virtual void UpdateConversionHistory(const std::string& sessionId, std::int64_t changeGroupId,
                                         const std::string& sourceChangeId, int tfsChangeset,
                                         const core::DateTime& utcWhen, int sourceSystem,
                                         const std::string& comment, MigrationDirection direction);
    virtual void MarkChangeGroupProcessed(ChangeGrouping& group, int changeset);

    // --- owner, comment, history ---
    virtual std::string GetChangeComment(ChangeGrouping& group);
    virtual std::string GetChangeOwner(ChangeGrouping& group);
    // A converter that maps owners is told of a changed mapping; base does nothing.
    virtual void ChangeOwnerModified(ChangeGrouping& group, const std::string& mappedOwner,
                                     const std::string& commentModifier);
    virtual bool IsOurTfsChanges(int changeset);
    // The TFS changeset (as text) a source change became, "" when none is recorded.
    virtual std::string GetChangeIdFromConversionHistory(const std::string& sessionId,
                                                         const std::string& sourceChangeId, SystemType side);

    // --- actions, by code ---
    virtual void Add(IMigrationAction& action, BatchingContext& context);
    virtual void Edit(IMigrationAction& action, BatchingContext& context);
    virtual void Rename(IMigrationAction& action, BatchingContext& context);
    virtual void Delete(IMigrationAction& action, BatchingContext& context);
    virtual void Undelete(IMigrationAction& action, BatchingContext& context);
    virtual void Branch(IMigrationAction& action, BatchingContext& context);
    virtual void Merge(IMigrationAction& action, BatchingContext& context);
    virtual void Label(IMigrationAction& action, BatchingContext& context);
    virtual void DeleteLabel(IMigrationAction& action, BatchingContext& context);
    // Any other code. Base: VersionControlMigrationException naming the code.
    virtual void Unknown(IMigrationAction& action, BatchingContext& context);

    // --- item failures (raised by the batching context) ---
    // Base: the failure is kept and fails the group after the flush.
    virtual void SingleItemError(BatchingContext& sender, const BatchedItemEventArgs& e);
    virtual void MergeError(BatchingContext& sender, const BatchedItemEventArgs& e);
    // Base: a warning trace and session message; the group goes on.
    virtual void SingleItemWarning(BatchingContext& sender, const BatchedItemEventArgs& e);

    // --- workspace ---
    // After a failed group. Base: every pending change of the workspace is undone.
    virtual void CleanWorkspace(tfs::Workspace& workspace);
    // The working folders of the workspace, from the session's mappings. Base: as given.
    virtual std::vector<VersionControlMapping>&
    ReorderFolderMappings(std::vector<VersionControlMapping>& mappings);

    // --- crash recovery ---
    // Settles what a run that died left unrecorded: the session's check-in intent (a group
    // checked in with a token of its own), then the unfinished groups in id order, each by its
    // token of the dead run: a check-in that reached TFS gets its bookkeeping; the first one that
    // did not has the workspace undone, and it and every later group run again. Each group so
    // settled is named by RecoveryWarning. Run calls it before the first group.
    virtual void RecoverInterruptedCheckins();
    // Stores the intent to check the group in with the parameters' token (one of its own) and
    // moves the group to InProgress, in one transaction; called by Checkin before such a
    // check-in.
    virtual void RecordCheckinIntent(ChangeGrouping& group,
                                     const tfs::WorkspaceCheckInParameters& parameters);
    // Recovery recorded a group, or found that it runs again. Base: a warning trace.
    virtual void RecoveryWarning(const ChangeGrouping& group, const std::string& text);
    // The changeset a check-in with this token made, or none; throws when TFS cannot be asked.
    // Every decision on whether a check-in landed asks here. Base: the target server.
    virtual std::optional<int> FindCheckinByToken(const std::string& token);
    // Writes the completions held so far (before a prompt, which may wait long).
    void CommitHeldCompletions();
    // The token a check-in of the group carries in this run.
    std::string CheckinTokenOf(const ChangeGrouping& group);

protected:
    // The item or server path of an action's TFS item; VersionControlMigrationException when
    // the item is missing or not a TFS item.
    std::string TargetPathOf(const IMigrationAction& action) const;
    std::string TargetSourcePathOf(const IMigrationAction& action) const;
    // "change group 12 ('r5')", "action 2 (Add of '$/P/a.txt')": the words every error uses.
    static std::string DescribeGroup(const ChangeGrouping& group);
    static std::string DescribeAction(const IMigrationAction& action);
    std::shared_ptr<DataAccessManager> Database() const;
    CheckinRecovery& Recovery();
    // The session id the group's rows are kept under.
    std::string SessionIdOf(const ChangeGrouping& group) const;

private:
    struct ItemFailure {
        BatchedItem Item;
        std::string Message;
    };
    struct PendingLabel {
        std::string Name;
        std::string Owner;
        std::string Comment;
        std::string Target;
        bool Recursive = false;
        int Changeset = 0; // 0 = latest
    };

    void Dispatch(IMigrationAction& action, BatchingContext& context);
    void MigrateGroup(const std::shared_ptr<ChangeGrouping>& group);
    // History and processed mark in one transaction (held with the next ones' during a run);
    // written at once for a group that carried no token of this run, since recovery could not
    // tell whether it was done.
    void CompleteGroup(ChangeGrouping& group, int changeset, const core::DateTime& when, bool mayHold);
    // The next group in id order: above the last one taken while completions are held.
    std::shared_ptr<ChangeGrouping> TakeNextGroup();
    // Stores the run row (once a run, before its first check-in).
    void RecordRun();
    // The end of a run, whatever ended it: the held completions are written and the run row
    // removed, unless a check-in (of this run, or of the last one when recovery did not finish)
    // may be unrecorded: then the next recovery needs the row.
    void FinishRun(bool failed);
    // Stores the actions the group passed over in this run before its check-in, so recovery
    // stores them so if the check-in lands and the run dies.
    void RecordPassedOver(ChangeGrouping& group);
    // Whether the group's explicit intent is recorded (committed) in this run.
    bool HasIntent(const ChangeGrouping& group) const;
    // Settles the session's check-in intent; false when it decided the group runs again.
    bool RecoverIntent();
    // Settles one group by its token: true when it was recorded (`fromIntent`: the token is the
    // session's intent's, which goes when the group runs again).
    bool RecoverGroup(const std::shared_ptr<ChangeGrouping>& group, const std::string& token,
                      bool fromIntent);
    // After a failed group: undoes what it left and decides whether it stays pending.
    void RollBackGroup(ChangeGrouping& group);
    void ThrowIfItemFailures(const ChangeGrouping& group);
    void ApplyLabels(ChangeGrouping& group);
    void EnsureTarget();

    VersionControlSession& m_session;
    ChangeGroupingMananger& m_manager;
    // The collection of SetTarget (owned), or the target endpoint's.
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_ownedCollection;
    tfs::TfsTeamProjectCollection* m_collection = nullptr;
    std::string m_workspaceRoot;
    std::shared_ptr<tfs::Workspace> m_workspace;
    std::vector<VersionControlMapping> m_workspaceMappings;
    std::unique_ptr<CheckinRecovery> m_recovery;
    std::string m_commentModifier;
    int m_batchSize = 200;
    int m_groupsProcessed = 0;

    // The group being migrated.
    std::shared_ptr<ChangeGrouping> m_group;
    // The committed intent of a group checked in with a token of its own.
    std::optional<CheckinRecovery::Intent> m_intent;
    // The completions held during Run (null outside it).
    DataAccessManager::HeldWrites* m_held = nullptr;
    // This run's id (drawn once) and whether its row is stored.
    std::string m_runId;
    bool m_runRecorded = false;
    // The id of the last group the loop took.
    std::int64_t m_lastTakenId = 0;
    // The token the current group's check-in carried ("" before it).
    std::string m_checkinToken;
    // A check-in of this run that reached TFS (or may have) and is not recorded: the run row
    // stays.
    bool m_unsettled = false;
    // Recovery settled what the last run left; until then its run row stays, whatever fails.
    bool m_recovered = false;
    // The group whose completion was stored (or held) last (a failure after it must not undo it).
    std::int64_t m_completedGroupId = 0;
    // Ids of the actions stored as passed over when the current group was taken.
    std::vector<std::int64_t> m_passedOverBefore;
    // Whether the current group's passed-over actions are stored (CheckinPassedOver).
    bool m_passedOverStored = false;
    std::optional<tfs::WorkspaceCheckInParameters> m_checkinParameters;
    std::vector<ItemFailure> m_itemFailures;
    std::vector<PendingLabel> m_pendingLabels;
    std::vector<PendingLabel> m_pendingUnlabels;
};

} // namespace vantrel::toolkit
