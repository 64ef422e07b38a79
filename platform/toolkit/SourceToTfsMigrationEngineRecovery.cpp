// The engine's crash safety: the run row and the check-in tokens derived from it, the actions a
// group passed over, what a failed group leaves, and the settling of a run that died.
#include "platform/toolkit/SourceToTfsMigrationEngine.h"

#include "platform/core/Uuid.h"
#include "platform/toolkit/ChangeGroupMigrationException.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <algorithm>
#include <utility>

namespace vantrel::toolkit {

std::string SourceToTfsMigrationEngine::CheckinTokenOf(const ChangeGrouping& group) {
    if (m_runId.empty()) {
        m_runId = core::NewUuid();
    }
    return CheckinRecovery::RunToken(m_runId, group.ChangeGroupId());
}

void SourceToTfsMigrationEngine::RecordRun() {
    if (m_runId.empty()) {
        m_runId = core::NewUuid();
    }
    DataAccessManager::Transaction transaction(*Database());
    Database()->ExecuteNonQuery(Statements::RecordRun,
                                {SqlParameter::Text("SessionId", m_manager.SessionId()),
                                 SqlParameter::Text("RunId", m_runId),
                                 SqlParameter::Text("StartedUtc", core::DateTime::UtcNow().ToIsoString())});
    transaction.Commit();
    m_runRecorded = true;
}

void SourceToTfsMigrationEngine::FinishRun(bool failed) {
    if (!m_held) {
        return;
    }
    try {
        if (m_recovered && !m_unsettled) {
            // Nothing of this run can be unrecorded once the held completions are written.
            DataAccessManager::Transaction transaction(*Database());
            Database()->ExecuteNonQuery(Statements::ForgetRun,
                                        {SqlParameter::Text("SessionId", m_manager.SessionId())});
            transaction.Commit();
        }
        m_held->Flush();
    } catch (const std::exception& error) {
        if (!failed) {
            throw;
        }
        // The run row stays: the next run records what was checked in from the tokens.
        TraceManager::TraceError("Storing the last completed change groups of session '" + m_session.Id() +
                                 "' failed: " + error.what());
    }
}

void SourceToTfsMigrationEngine::CommitHeldCompletions() {
    if (m_held) {
        m_held->Flush();
    }
}

void SourceToTfsMigrationEngine::RecordPassedOver(ChangeGrouping& group) {
    std::vector<std::int64_t> passed;
    for (const auto& action : group.Actions()) {
        if (action->State() == ActionState::NoWorkspaceMapping && action->ActionId() != 0 &&
            std::find(m_passedOverBefore.begin(), m_passedOverBefore.end(), action->ActionId()) ==
                m_passedOverBefore.end()) {
            passed.push_back(action->ActionId());
        }
    }
    if (passed.empty()) {
        return;
    }
    // Stored before the check-in: a run that dies after it must store these as passed over, as
    // the run would have; one that dies before it decides them again.
    DataAccessManager::Transaction transaction(*Database());
    for (const auto id : passed) {
        Database()->ExecuteNonQuery(
            Statements::AddPassedOver,
            {SqlParameter::Int("ChangeGroupId", group.ChangeGroupId()), SqlParameter::Int("ActionId", id)});
    }
    transaction.Commit();
    m_passedOverStored = true;
}

void SourceToTfsMigrationEngine::RecordCheckinIntent(ChangeGrouping& group,
                                                     const tfs::WorkspaceCheckInParameters& parameters) {
    CheckinRecovery::Intent intent;
    intent.ChangeGroupId = group.ChangeGroupId();
    intent.SessionId = SessionIdOf(group);
    intent.GroupName = group.Name();
    intent.Token = parameters.CheckinToken;
    if (parameters.PendingChanges.empty()) {
        intent.ChangeCount = static_cast<int>(group.Actions().size());
    } else {
        intent.Fingerprint = CheckinRecovery::Fingerprint(parameters.PendingChanges);
        intent.ChangeCount = static_cast<int>(parameters.PendingChanges.size());
    }
    DataAccessManager::Transaction transaction(*Database());
    Recovery().Record(intent);
    m_manager.MarkInProgress(group);
    transaction.Commit();
}

bool SourceToTfsMigrationEngine::HasIntent(const ChangeGrouping& group) const {
    return m_intent && group.ChangeGroupId() != 0 && m_intent->ChangeGroupId == group.ChangeGroupId() &&
           m_intent->GroupName == group.Name();
}

void SourceToTfsMigrationEngine::RollBackGroup(ChangeGrouping& group) {
    m_pendingLabels.clear();
    m_pendingUnlabels.clear();
    if (group.ChangeGroupId() != 0 && m_completedGroupId == group.ChangeGroupId()) {
        return; // processed: a listener failed after its completion
    }
    if (!m_checkinToken.empty()) {
        // Until TFS says the check-in is not there (asking may fail too), the run row stays.
        m_unsettled = true;
        if (FindCheckinByToken(m_checkinToken)) {
            // The check-in happened and only its bookkeeping failed: the next run records it
            // instead of checking in a second copy. Shown in progress until then.
            TraceManager::TraceWarning(DescribeGroup(group) +
                                       " was checked in but not recorded; the next run records it.");
            DataAccessManager::Transaction transaction(*Database());
            m_manager.MarkInProgress(group);
            transaction.Commit();
            return;
        }
        m_unsettled = false;
    }
    CleanWorkspace(TargetWorkspace());
    DataAccessManager::Transaction transaction(*Database());
    if (HasIntent(group)) {
        Recovery().Forget(SessionIdOf(group));
    }
    if (std::exchange(m_passedOverStored, false)) {
        Database()->ExecuteNonQuery(Statements::ClearPassedOver,
                                    {SqlParameter::Int("ChangeGroupId", group.ChangeGroupId())});
    }
    if (group.Status() != ChangeStatus::Pending) {
        m_manager.MarkPending(group);
    }
    transaction.Commit();
    m_intent.reset();
}

// --- recovery at start ---

void SourceToTfsMigrationEngine::RecoveryWarning(const ChangeGrouping&, const std::string& text) {
    TraceManager::TraceWarning(text);
}

std::optional<int> SourceToTfsMigrationEngine::FindCheckinByToken(const std::string& token) {
    return TargetServer().FindChangesetByToken(token);
}

void SourceToTfsMigrationEngine::RecoverInterruptedCheckins() {
    if (!RecoverIntent()) {
        return;
    }
    const auto run = Database()->ExecuteReader(Statements::FindRun,
                                               {SqlParameter::Text("SessionId", m_manager.SessionId())});
    if (run.Rows.empty()) {
        return;
    }
    // The dead run took the groups in this order and checked each in before taking the next, so
    // its unrecorded check-ins are those of the first unfinished groups, up to the first whose
    // token TFS lacks. The groups recorded here are held like a run's completions.
    const std::string runId = run.Rows.front().Text(0);
    for (auto group = m_manager.NextPending(); group;
         group = m_manager.NextPendingAfter(group->ChangeGroupId())) {
        if (!RecoverGroup(group, CheckinRecovery::RunToken(runId, group->ChangeGroupId()), false)) {
            break;
        }
    }
}

bool SourceToTfsMigrationEngine::RecoverIntent() {
    auto& recovery = Recovery();
    const auto intent = recovery.Find(m_manager.SessionId());
    if (!intent) {
        return true;
    }
    auto group = m_manager.Load(intent->ChangeGroupId);
    if (!group || group->Name() != intent->GroupName || IsProcessed(group->Status())) {
        // Settled (the group was processed), or left by a group removed since.
        DataAccessManager::Transaction transaction(*Database());
        recovery.Forget(intent->SessionId);
        transaction.Commit();
        return true;
    }
    return RecoverGroup(group, intent->Token, true);
}

bool SourceToTfsMigrationEngine::RecoverGroup(const std::shared_ptr<ChangeGrouping>& group,
                                              const std::string& token, bool fromIntent) {
    auto& server = TargetServer();
    auto& workspace = TargetWorkspace();
    if (auto changeset = FindCheckinByToken(token)) {
        RecoveryWarning(*group, DescribeGroup(*group) + " reached TFS as changeset " +
                                    std::to_string(*changeset) +
                                    " before the last run stopped; it is recorded with that changeset.");
        if (!workspace.GetPendingChanges().empty()) {
            CleanWorkspace(workspace);
        }
        std::vector<std::int64_t> passed;
        {
            // This group's own rows: none of the held writes touches them.
            DataAccessManager::PastHeldWrites past(*Database());
            Database()->ForEachRow(Statements::PassedOverOfGroup,
                                   {SqlParameter::Int("ChangeGroupId", group->ChangeGroupId())},
                                   [&](const SqlRow& row) {
                                       passed.push_back(row.Int64(0));
                                       return true;
                                   });
        }
        for (const auto& action : group->Actions()) {
            if (std::find(passed.begin(), passed.end(), action->ActionId()) != passed.end()) {
                action->SetState(ActionState::NoWorkspaceMapping);
            }
        }
        m_passedOverStored = !passed.empty();
        m_session.OnMigratingChangeStarting(
            ChangeGroupEventArgs("Recording " + DescribeGroup(*group), group, SystemType::Tfs));
        const auto checkedIn = server.GetChangeset(*changeset, false);
        m_checkinToken.clear();
        CompleteGroup(*group, *changeset, checkedIn.CreationDate, true);
        m_session.OnMigratingChangeComplete(
            ChangeGroupEventArgs("Recorded " + DescribeGroup(*group), group, SystemType::Tfs));
        return true;
    }
    RecoveryWarning(*group, DescribeGroup(*group) +
                                " did not reach TFS before the last run stopped; it runs again, and so "
                                "does every group after it.");
    CleanWorkspace(workspace);
    DataAccessManager::Transaction transaction(*Database());
    if (fromIntent) {
        Recovery().Forget(m_manager.SessionId());
    }
    Database()->ExecuteNonQuery(Statements::ClearPassedOver,
                                {SqlParameter::Int("ChangeGroupId", group->ChangeGroupId())});
    if (group->Status() != ChangeStatus::Pending) {
        m_manager.MarkPending(*group);
    }
    transaction.Commit();
    return false;
}

} // namespace vantrel::toolkit
