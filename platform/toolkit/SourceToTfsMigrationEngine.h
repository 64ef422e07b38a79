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
#include "platform/toolkit/MigrationTypes.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {

class DataAccessManager;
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
// A check-in is never made twice and never lost, whatever instant the process dies at: the
// intent to check in (group id, token, fingerprint of the group's actions) is stored in the
// same transaction that moves the group to InProgress, before its changes are pended; the
// check-in carries the token; and the conversion history and the processed mark are written in
// one transaction, which settles the intent. That transaction also records the next group's
// intent, so a group costs one commit of the migration database, not two. At start, an intent
// whose group is not processed is settled by asking TFS for its token (see
// RecoverInterruptedCheckins and docs/engine.md).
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
    // Checks in the parameters CreateCheckinParameters made for the group with the token of the
    // group's intent (recorded first when the group has none, or when the parameters carry a
    // token of their own); true with the new changeset.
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
    // Settles the session's check-in intent when a run died before its group was processed: a
    // check-in that reached TFS gets its bookkeeping; one that did not has the workspace undone
    // and its group set back to Pending. Run calls it before the first group.
    virtual void RecoverInterruptedCheckins();
    // Stores the intent to check the group in with the parameters' token and moves the group
    // to InProgress, in one transaction (that of the group before's completion when there is
    // one); called before the group's changes are pended, and by Checkin when the group has no
    // intent with the parameters' token yet.
    virtual void RecordCheckinIntent(ChangeGrouping& group,
                                     const tfs::WorkspaceCheckInParameters& parameters);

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
    // History and processed mark in one transaction; with `startNext`, the next pending group
    // is taken and its intent recorded in the same transaction (kept as m_nextGroup).
    void CompleteGroup(ChangeGrouping& group, int changeset, const core::DateTime& when, bool startNext);
    // The group CompleteGroup took, else the manager's next pending one.
    std::shared_ptr<ChangeGrouping> TakeNextGroup();
    // Whether the group's intent is recorded (committed) in this run.
    bool HasIntent(const ChangeGrouping& group) const;
    // Records the group's intent with a fresh token in the open (or its own) transaction;
    // returns what was written.
    CheckinRecovery::Intent StartGroup(ChangeGrouping& group);
    // Withdraws the intent of the group CompleteGroup took but the run does not migrate (an
    // abort, a failure after the completion): the group goes back to Pending.
    void WithdrawNextGroup();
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
    // The committed intent of the group being migrated (or of m_nextGroup).
    std::optional<CheckinRecovery::Intent> m_intent;
    // The group whose intent the last completion recorded, not yet taken by the loop.
    std::shared_ptr<ChangeGrouping> m_nextGroup;
    // The group whose completion committed last (a failure after it must not undo it).
    std::int64_t m_completedGroupId = 0;
    std::optional<tfs::WorkspaceCheckInParameters> m_checkinParameters;
    std::vector<ItemFailure> m_itemFailures;
    std::vector<PendingLabel> m_pendingLabels;
    std::vector<PendingLabel> m_pendingUnlabels;
};

} // namespace vantrel::toolkit
