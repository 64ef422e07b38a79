#include "platform/toolkit/SourceToTfsMigrationEngine.h"

#include "platform/tfs/Exceptions.h"
#include "platform/tfs/Label.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/toolkit/BatchingContext2010.h"
#include "platform/toolkit/ChangeGroupMigrationException.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <charconv>
#include <climits>
#include <utility>

namespace vantrel::toolkit {

namespace {

constexpr int DefaultBatchSize = 200;

// A source version that names a TFS changeset: a positive decimal number.
std::optional<int> ParseChangeset(const std::string& text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0) {
        return std::nullopt;
    }
    return value;
}

const TfsMigrationItem* AsTfsItem(const std::shared_ptr<IMigrationItem>& item) {
    return dynamic_cast<const TfsMigrationItem*>(item.get());
}

} // namespace

SourceToTfsMigrationEngine::SourceToTfsMigrationEngine(VersionControlSession& session,
                                                       ChangeGroupingMananger& manager)
    : m_session(session), m_manager(manager),
      m_batchSize(session.Settings().GetInt(EngineSettings::BatchSize, DefaultBatchSize)) {
    if (m_batchSize <= 0) {
        throw MigrationException("The setting " + std::string(EngineSettings::BatchSize) + " of session '" +
                                 session.Id() + "' must be a positive number of changes.");
    }
}

SourceToTfsMigrationEngine::~SourceToTfsMigrationEngine() = default;

// --- database and target ---

std::shared_ptr<DataAccessManager> SourceToTfsMigrationEngine::Database() const {
    auto database = DataAccessManager::Current();
    if (!database) {
        throw MigrationException("The migration of session '" + m_session.Id() +
                                 "' needs the migration database, which is not set up.");
    }
    return database;
}

CheckinRecovery& SourceToTfsMigrationEngine::Recovery() {
    if (!m_recovery) {
        m_recovery = std::make_unique<CheckinRecovery>(Database());
        m_recovery->EnsureSchema();
    }
    return *m_recovery;
}

void SourceToTfsMigrationEngine::SetTarget(std::shared_ptr<tfs::TfsTeamProjectCollection> collection,
                                           std::string workspaceRoot) {
    m_ownedCollection = std::move(collection);
    m_collection = m_ownedCollection.get();
    m_workspaceRoot = std::move(workspaceRoot);
    m_workspace.reset();
}

void SourceToTfsMigrationEngine::EnsureTarget() {
    if (m_collection) {
        return;
    }
    auto* target = dynamic_cast<TfsVersionControlTargetEndpoint*>(m_session.Target());
    if (!target) {
        throw MigrationException("Session '" + m_session.Id() +
                                 "' has no TFS target, so its change groups cannot be migrated.");
    }
    if (target->WorkspaceRoot().empty()) {
        throw MigrationException("The target of session '" + m_session.Id() +
                                 "' names no workspace root folder; set one to migrate.");
    }
    m_collection = &target->Collection();
    m_workspaceRoot = target->WorkspaceRoot();
}

tfs::VersionControlServer& SourceToTfsMigrationEngine::TargetServer() {
    EnsureTarget();
    return m_collection->GetVersionControlServer();
}

tfs::Workspace& SourceToTfsMigrationEngine::TargetWorkspace() {
    if (m_workspace) {
        return *m_workspace;
    }
    auto& server = TargetServer();
    auto* target =
        m_ownedCollection ? nullptr : dynamic_cast<TfsVersionControlTargetEndpoint*>(m_session.Target());
    std::string name = target ? target->WorkspaceName() : std::string();
    if (name.empty()) {
        name = TfsUtil::WorkspaceName(m_session.Id());
    }
    m_workspaceMappings = m_session.Mappings();
    ReorderFolderMappings(m_workspaceMappings);
    m_workspace = TfsUtil::CreateWorkspace(server, name, m_workspaceRoot, m_workspaceMappings);
    if (target) {
        // Items of the target download through the endpoint's workspace: make it this one.
        target->SetWorkspace(m_workspace);
    }
    return *m_workspace;
}

// --- the run ---

void SourceToTfsMigrationEngine::Run() {
    TraceManager::TraceInformation("Migration of session '" + m_session.Id() + "' starts.");
    Recovery();
    auto& server = TargetServer();
    auto& workspace = TargetWorkspace();
    // Item failures of the workspace go to the session, where the converter decides; what it
    // raises reaches the batching context as the item's failure.
    auto nonFatal = server.NonFatalError.Connect(
        [this, &server](const tfs::ExceptionEventArgs& e) { m_session.NonFatalError(&server, e); });
    auto conflict = server.Conflict.Connect(
        [this, &server](const tfs::ConflictEventArgs& e) { m_session.Conflict(&server, e); });

    // The groups' completions are held and written several at a time: recovery makes again
    // from the tokens in TFS whatever a crash loses of them.
    DataAccessManager::HeldWrites held(*Database());
    struct Unhold {
        SourceToTfsMigrationEngine& Engine;
        ~Unhold() { Engine.m_held = nullptr; }
    } unhold{*this};
    m_held = &held;
    m_runId.clear();
    m_runRecorded = false;
    m_lastTakenId = 0;
    m_unsettled = false;
    m_recovered = false;
    try {
        RecoverInterruptedCheckins();
        m_recovered = true;
        // Changes pended by a run that died before its check-in belong to no check-in.
        if (!workspace.GetPendingChanges().empty()) {
            TraceManager::TraceInformation(
                "Undoing the pending changes an interrupted run left in workspace '" + workspace.Name() +
                "'.");
            CleanWorkspace(workspace);
        }
        while (true) {
            m_session.ThrowIfAborted();
            auto group = TakeNextGroup();
            if (!group) {
                break;
            }
            MigrateGroup(group);
        }
    } catch (...) {
        FinishRun(true);
        throw;
    }
    FinishRun(false);
    TraceManager::TraceInformation("Migration of session '" + m_session.Id() + "' ends: " +
                                   std::to_string(m_groupsProcessed) + " change groups processed.");
}

std::shared_ptr<ChangeGrouping> SourceToTfsMigrationEngine::TakeNextGroup() {
    if (m_held) {
        m_held->FlushIfDue();
    }
    // The groups at or below the last one taken are done (their completions may be held), and
    // ids only grow, so the next group in order lies above it.
    auto group = m_lastTakenId == 0 ? m_manager.NextPending() : m_manager.NextPendingAfter(m_lastTakenId);
    if (group) {
        m_lastTakenId = group->ChangeGroupId();
    }
    return group;
}

void SourceToTfsMigrationEngine::MigrateGroup(const std::shared_ptr<ChangeGrouping>& group) {
    m_completedGroupId = 0;
    m_checkinToken.clear();
    try {
        m_session.OnMigratingChangeStarting(
            ChangeGroupEventArgs("Migrating " + DescribeGroup(*group), group, SystemType::Tfs));
        ProcessChangeGroup(group);
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const MigrationAbortedException&) {
        } catch (const ChangeGroupMigrationException&) {
        } catch (const std::exception& error) {
            // Every failure leaves the engine naming the group it stopped at.
            failure = std::make_exception_ptr(ChangeGroupMigrationException(
                *group, nullptr, DescribeGroup(*group) + " could not be migrated: " + error.what(), failure));
        }
        try {
            RollBackGroup(*group);
        } catch (const std::exception& error) {
            TraceManager::TraceError("Undoing the failed " + DescribeGroup(*group) +
                                     " failed too: " + error.what());
        }
        m_session.OnMigratingChangeComplete(
            ChangeGroupEventArgs("Failed to migrate " + DescribeGroup(*group), group, SystemType::Tfs));
        std::rethrow_exception(failure);
    }
    m_session.OnMigratingChangeComplete(
        ChangeGroupEventArgs("Migrated " + DescribeGroup(*group), group, SystemType::Tfs));
}

void SourceToTfsMigrationEngine::ProcessChangeGroup(const std::shared_ptr<ChangeGrouping>& group) {
    m_itemFailures.clear();
    m_pendingLabels.clear();
    m_pendingUnlabels.clear();
    m_checkinParameters.reset();
    m_group = group;
    m_passedOverStored = false;
    m_passedOverBefore.clear();
    for (const auto& action : group->Actions()) {
        if (action->State() == ActionState::NoWorkspaceMapping) {
            m_passedOverBefore.push_back(action->ActionId());
        }
    }

    auto& workspace = TargetWorkspace();
    auto context = CreateBatchingContext(TargetServer().WebServiceLevel(), workspace, m_batchSize);
    InitializeBatchingContext(*context);
    for (const auto& action : group->Actions()) {
        m_session.ThrowIfAborted();
        if (action->State() == ActionState::NoWorkspaceMapping) {
            continue;
        }
        context->SetCurrentAction(action);
        try {
            Dispatch(*action, *context);
        } catch (const MigrationAbortedException&) {
            throw;
        } catch (const ChangeGroupMigrationException&) {
            throw;
        } catch (const std::exception& error) {
            throw ChangeGroupMigrationException(*group, action.get(),
                                                DescribeGroup(*group) + " cannot be migrated: " +
                                                    DescribeAction(*action) + " failed: " + error.what(),
                                                std::current_exception());
        }
    }
    context->SetCurrentAction(nullptr);

    Flush(*context);
    ThrowIfItemFailures(*group);

    auto changes = ValidatePendingChanges(*group, context->GetPendingChanges());
    int changeset = 0;
    core::DateTime when = core::DateTime::UtcNow();
    if (!changes.empty()) {
        m_checkinParameters = CreateCheckinParameters(*group, changes);
        RecordPassedOver(*group);
        if (!Checkin(*group, changeset) || changeset <= 0) {
            throw ChangeGroupMigrationException(*group, nullptr,
                                                DescribeGroup(*group) + " was not checked in: the check-in "
                                                                        "returned no changeset.");
        }
        if (m_checkinParameters->CheckinDate) {
            when = m_checkinParameters->CheckinDate->ToUtc();
        }
    }
    // Recovery walks the unrecorded groups by the tokens of this run and stops at the first it
    // does not find: a group without such a check-in (labels only, or a token of its own) must
    // not stay unrecorded while later groups check in.
    CompleteGroup(*group, changeset, when, changeset > 0 && m_checkinToken == CheckinTokenOf(*group));
    m_checkinParameters.reset();
}

void SourceToTfsMigrationEngine::CompleteGroup(ChangeGrouping& group, int changeset,
                                               const core::DateTime& when, bool mayHold) {
    const std::string sessionId = SessionIdOf(group);
    // History and processed mark commit together: a crash leaves both undone (recovery redoes
    // them from the token) or both done.
    DataAccessManager::Transaction transaction(*Database());
    UpdateConversionHistory(sessionId, group.ChangeGroupId(), group.Name(), changeset, when,
                            static_cast<int>(SystemType::Source), group.Comment(), group.Direction());
    MarkChangeGroupProcessed(group, changeset);
    if (std::exchange(m_passedOverStored, false)) {
        Database()->ExecuteNonQuery(Statements::ClearPassedOver,
                                    {SqlParameter::Int("ChangeGroupId", group.ChangeGroupId())});
    }
    transaction.Commit();
    ++m_groupsProcessed;
    m_completedGroupId = group.ChangeGroupId();
    if (m_held && !mayHold) {
        m_held->Flush();
    }
}

// --- batching ---

std::unique_ptr<BatchingContext> SourceToTfsMigrationEngine::CreateBatchingContext(int webServiceLevel,
                                                                                   tfs::Workspace& workspace,
                                                                                   int batchSize) {
    if (webServiceLevel >= 2) {
        return std::make_unique<BatchingContext2010>(workspace, batchSize);
    }
    return std::make_unique<BatchingContext>(workspace, batchSize);
}

void SourceToTfsMigrationEngine::InitializeBatchingContext(BatchingContext& context) {
    context.SetAbortCheck([this] { m_session.ThrowIfAborted(); });
    context.Hold(context.SingleItemError.Connect(
        [this](BatchingContext& sender, const BatchedItemEventArgs& e) { SingleItemError(sender, e); }));
    context.Hold(context.MergeError.Connect(
        [this](BatchingContext& sender, const BatchedItemEventArgs& e) { MergeError(sender, e); }));
}

void SourceToTfsMigrationEngine::Flush(BatchingContext& context) {
    context.Flush();
    if (m_group) {
        ApplyLabels(*m_group);
    }
}

void SourceToTfsMigrationEngine::ThrowIfItemFailures(const ChangeGrouping& group) {
    if (m_itemFailures.empty()) {
        return;
    }
    const auto& first = m_itemFailures.front();
    std::string what = first.Item.MigrationAction ? DescribeAction(*first.Item.MigrationAction)
                                                  : "the change of '" + first.Item.Target + "'";
    std::string message = DescribeGroup(group) + " cannot be migrated: " + what + " failed: " + first.Message;
    if (m_itemFailures.size() > 1) {
        message += " (and " + std::to_string(m_itemFailures.size() - 1) + " more item failures)";
    }
    auto* action = first.Item.MigrationAction.get();
    m_itemFailures.clear();
    throw ChangeGroupMigrationException(group, action, message);
}

void SourceToTfsMigrationEngine::SingleItemError(BatchingContext&, const BatchedItemEventArgs& e) {
    TraceManager::TraceError("Pending '" + e.Item().Target + "' failed: " + e.Message());
    m_itemFailures.push_back({e.Item(), e.Message()});
}

void SourceToTfsMigrationEngine::MergeError(BatchingContext& sender, const BatchedItemEventArgs& e) {
    SingleItemError(sender, e);
}

void SourceToTfsMigrationEngine::SingleItemWarning(BatchingContext&, const BatchedItemEventArgs& e) {
    const std::string text = "Pending '" + e.Item().Target + "' was skipped: " + e.Message();
    TraceManager::TraceWarning(text);
    m_session.OnSessionMessage(MigrationEventArgs(text));
}

// --- validation and check-in ---

std::vector<tfs::PendingChange>
SourceToTfsMigrationEngine::ValidatePendingChanges(ChangeGrouping&, std::vector<tfs::PendingChange> changes) {
    return changes;
}

tfs::WorkspaceCheckInParameters
SourceToTfsMigrationEngine::CreateCheckinParameters(ChangeGrouping& group,
                                                    const std::vector<tfs::PendingChange>& changes) {
    tfs::WorkspaceCheckInParameters parameters;
    parameters.PendingChanges = changes;
    parameters.Comment = GetChangeComment(group);
    parameters.Author = GetChangeOwner(group);
    return parameters;
}

bool SourceToTfsMigrationEngine::Checkin(ChangeGrouping& group, int& changeset) {
    if (!m_checkinParameters) {
        throw ChangeGroupMigrationException(
            group, nullptr, DescribeGroup(group) + " has no check-in parameters to check in.");
    }
    auto& parameters = *m_checkinParameters;
    if (parameters.CheckinToken.empty()) {
        parameters.CheckinToken = CheckinTokenOf(group);
    }
    if (!m_runRecorded) {
        // Before the run's first check-in: recovery derives its tokens from the row.
        RecordRun();
    }
    if (parameters.CheckinToken != CheckinTokenOf(group) &&
        !(HasIntent(group) && m_intent->Token == parameters.CheckinToken)) {
        // A token of its own: recovery can find it only through an intent.
        DataAccessManager::Transaction transaction(*Database());
        RecordCheckinIntent(group, parameters);
        transaction.Commit();
        m_intent = CheckinRecovery::Intent{
            group.ChangeGroupId(), SessionIdOf(group), group.Name(), parameters.CheckinToken, {}, 0, {}};
    }
    m_checkinToken = parameters.CheckinToken;
    try {
        changeset = TargetWorkspace().CheckIn(parameters);
    } catch (const std::exception&) {
        // A failure reported after the store committed would otherwise be retried as a second
        // copy; the token says whether the changeset exists.
        if (auto found = FindCheckinByToken(parameters.CheckinToken)) {
            changeset = *found;
            return true;
        }
        throw;
    }
    return true;
}

void SourceToTfsMigrationEngine::UpdateConversionHistory(const std::string& sessionId,
                                                         std::int64_t changeGroupId,
                                                         const std::string& sourceChangeId, int tfsChangeset,
                                                         const core::DateTime& utcWhen, int sourceSystem,
                                                         const std::string& comment,
                                                         MigrationDirection direction) {
    Database()->ExecuteNonQuery(
        Statements::InsertConversionHistory,
        {SqlParameter::Text("SessionId", sessionId), SqlParameter::Int("ChangeGroupId", changeGroupId),
         SqlParameter::Text("SourceChangeId", sourceChangeId),
         SqlParameter::Int("TfsChangeset", tfsChangeset),
         SqlParameter::Text("UtcWhen", utcWhen.ToUtc().ToIsoString()),
         SqlParameter::Int("SourceSystem", sourceSystem), SqlParameter::Text("Comment", comment),
         SqlParameter::Int("Direction", static_cast<int>(direction))});
}

void SourceToTfsMigrationEngine::MarkChangeGroupProcessed(ChangeGrouping& group, int changeset) {
    m_manager.MarkProcessed(group, changeset);
}

// --- owner, comment, history ---

std::string SourceToTfsMigrationEngine::GetChangeComment(ChangeGrouping& group) {
    return group.Comment();
}

std::string SourceToTfsMigrationEngine::GetChangeOwner(ChangeGrouping& group) {
    return group.Owner();
}

void SourceToTfsMigrationEngine::ChangeOwnerModified(ChangeGrouping&, const std::string&,
                                                     const std::string&) {}

bool SourceToTfsMigrationEngine::IsOurTfsChanges(int changeset) {
    return TfsUtil::IsOurTfsChange(TargetServer().GetChangeset(changeset, false), m_commentModifier);
}

std::string SourceToTfsMigrationEngine::GetChangeIdFromConversionHistory(const std::string& sessionId,
                                                                         const std::string& sourceChangeId,
                                                                         SystemType) {
    auto result = Database()->ExecuteReader(
        Statements::LookupConversionHistory,
        {SqlParameter::Text("SessionId", sessionId), SqlParameter::Bit("Forward", true),
         SqlParameter::Text("SourceChangeId", sourceChangeId), SqlParameter::Int("TfsChangeset", 0)});
    if (result.Rows.empty() || result.Rows.front().Int64(0) <= 0) {
        return {};
    }
    return std::to_string(result.Rows.front().Int64(0));
}

// --- actions ---

void SourceToTfsMigrationEngine::Dispatch(IMigrationAction& action, BatchingContext& context) {
    switch (action.Action()) {
    case ChangeAction::Add:
        Add(action, context);
        break;
    case ChangeAction::Edit:
        Edit(action, context);
        break;
    case ChangeAction::Rename:
        Rename(action, context);
        break;
    case ChangeAction::Delete:
        Delete(action, context);
        break;
    case ChangeAction::Undelete:
        Undelete(action, context);
        break;
    case ChangeAction::Branch:
        Branch(action, context);
        break;
    case ChangeAction::Merge:
        Merge(action, context);
        break;
    case ChangeAction::Label:
        Label(action, context);
        break;
    case ChangeAction::DeleteLabel:
        DeleteLabel(action, context);
        break;
    default:
        Unknown(action, context);
        break;
    }
}

std::string SourceToTfsMigrationEngine::TargetPathOf(const IMigrationAction& action) const {
    const auto& item = action.TargetTargetItem();
    if (!item) {
        throw VersionControlMigrationException("it has no target item", false);
    }
    const auto* tfsItem = AsTfsItem(item);
    if (!tfsItem) {
        throw VersionControlMigrationException(
            "its target item '" + item->DisplayName() + "' is not a TFS item", false);
    }
    return tfsItem->ServerPath();
}

std::string SourceToTfsMigrationEngine::TargetSourcePathOf(const IMigrationAction& action) const {
    const auto& item = action.TargetSourceItem();
    if (!item) {
        throw VersionControlMigrationException("it has no TFS item to start from", false);
    }
    const auto* tfsItem = AsTfsItem(item);
    if (!tfsItem) {
        throw VersionControlMigrationException(
            "its item to start from '" + item->DisplayName() + "' is not a TFS item", false);
    }
    return tfsItem->ServerPath();
}

void SourceToTfsMigrationEngine::Add(IMigrationAction& action, BatchingContext& context) {
    const bool folder = action.GetItemType() == ItemType::Folder ||
                        (action.SourceItem() && action.SourceItem()->IsDirectory());
    if (!folder && !action.SourceItem()) {
        throw VersionControlMigrationException("the file has no source item to take its content from", false);
    }
    context.PendAdd(TargetPathOf(action), action.SourceItem(), folder);
}

void SourceToTfsMigrationEngine::Edit(IMigrationAction& action, BatchingContext& context) {
    if (!action.SourceItem()) {
        throw VersionControlMigrationException("it has no source item to take the new content from", false);
    }
    context.PendEdit(TargetPathOf(action), action.SourceItem());
}

void SourceToTfsMigrationEngine::Rename(IMigrationAction& action, BatchingContext& context) {
    context.PendRename(TargetSourcePathOf(action), TargetPathOf(action));
}

void SourceToTfsMigrationEngine::Delete(IMigrationAction& action, BatchingContext& context) {
    context.PendDelete(TargetPathOf(action), tfs::RecursionType::Full);
}

void SourceToTfsMigrationEngine::Undelete(IMigrationAction& action, BatchingContext& context) {
    const auto deletedPath = TargetSourcePathOf(action);
    const auto* deleted = AsTfsItem(action.TargetSourceItem());
    int deletionId = deleted->DeletionId();
    if (deletionId <= 0) {
        // Not known from the analysis: the latest deleted version of the path.
        for (const auto& item :
             TargetServer().GetItems(deletedPath, tfs::VersionSpec::Latest(), tfs::RecursionType::None,
                                     tfs::DeletedState::Deleted)) {
            if (item.DeletionId > deletionId) {
                deletionId = item.DeletionId;
            }
        }
    }
    if (deletionId <= 0) {
        throw VersionControlMigrationException("'" + deletedPath + "' has no deleted version to bring back",
                                               false);
    }
    context.PendUndelete(deletedPath, deletionId, TargetPathOf(action), action.SourceItem());
}

void SourceToTfsMigrationEngine::Branch(IMigrationAction& action, BatchingContext& context) {
    const auto source = TargetSourcePathOf(action);
    const auto changeset = ParseChangeset(action.Version());
    if (!changeset) {
        throw VersionControlMigrationException(action.Version().empty()
                                                   ? "the branch of '" + source + "' has no source version"
                                                   : "the branch source version '" + action.Version() +
                                                         "' of '" + source + "' is not a changeset",
                                               false);
    }
    context.PendBranch(source, TargetPathOf(action), *changeset, action.GetItemType() == ItemType::Folder,
                       action.Recursive(), action.SourceItem());
}

void SourceToTfsMigrationEngine::Merge(IMigrationAction& action, BatchingContext& context) {
    if (!action.TargetSourceItem()) {
        return;
    }
    const auto source = TargetSourcePathOf(action);
    const auto from = ParseChangeset(action.Version());
    const auto to = action.MergeVersionTo().empty() ? from : ParseChangeset(action.MergeVersionTo());
    if (!from || !to) {
        throw VersionControlMigrationException("the merge of '" + source +
                                                   "' has no changeset range (from '" + action.Version() +
                                                   "' to '" + action.MergeVersionTo() + "')",
                                               false);
    }
    context.PendMerge(source, TargetPathOf(action),
                      action.Recursive() ? tfs::RecursionType::Full : tfs::RecursionType::None, *from, *to,
                      action.SourceItem());
}

void SourceToTfsMigrationEngine::Label(IMigrationAction& action, BatchingContext&) {
    if (action.Label().empty()) {
        throw VersionControlMigrationException("the label action names no label", false);
    }
    PendingLabel label;
    label.Name = action.Label();
    label.Target = TargetPathOf(action);
    label.Recursive = action.Recursive();
    label.Changeset = ParseChangeset(action.Version()).value_or(0);
    if (m_group) {
        label.Owner = GetChangeOwner(*m_group);
        label.Comment = m_group->Comment();
    }
    m_pendingLabels.push_back(std::move(label));
}

void SourceToTfsMigrationEngine::DeleteLabel(IMigrationAction& action, BatchingContext&) {
    if (action.Label().empty()) {
        throw VersionControlMigrationException("the label action names no label", false);
    }
    PendingLabel label;
    label.Name = action.Label();
    label.Target = TargetPathOf(action);
    label.Recursive = action.Recursive();
    m_pendingUnlabels.push_back(std::move(label));
}

void SourceToTfsMigrationEngine::Unknown(IMigrationAction& action, BatchingContext&) {
    throw VersionControlMigrationException("action code " +
                                               std::to_string(static_cast<int>(action.Action())) +
                                               " is not one the migration can carry out",
                                           false);
}

void SourceToTfsMigrationEngine::ApplyLabels(ChangeGrouping&) {
    auto& server = TargetServer();
    for (const auto& unlabel : m_pendingUnlabels) {
        try {
            server.UnlabelItem(unlabel.Name, {},
                               {tfs::ItemSpec{unlabel.Target, unlabel.Recursive ? tfs::RecursionType::Full
                                                                                : tfs::RecursionType::None}},
                               tfs::VersionSpec::Latest());
        } catch (const tfs::LabelNotFoundException&) {
            // Removing an item from a label that does not exist leaves what was wanted.
        }
    }
    for (const auto& label : m_pendingLabels) {
        tfs::LabelItemSpec spec;
        spec.ItemSpec = {label.Target, label.Recursive ? tfs::RecursionType::Full : tfs::RecursionType::None};
        spec.Version =
            label.Changeset > 0 ? tfs::VersionSpec::Changeset(label.Changeset) : tfs::VersionSpec::Latest();
        server.CreateLabel(tfs::VersionControlLabel(label.Name, label.Owner, {}, label.Comment), {spec},
                           tfs::LabelChildOption::Merge);
    }
    m_pendingLabels.clear();
    m_pendingUnlabels.clear();
}

// --- workspace ---

void SourceToTfsMigrationEngine::CleanWorkspace(tfs::Workspace& workspace) {
    workspace.UndoAll();
}

std::vector<VersionControlMapping>&
SourceToTfsMigrationEngine::ReorderFolderMappings(std::vector<VersionControlMapping>& mappings) {
    return mappings;
}

std::string SourceToTfsMigrationEngine::SessionIdOf(const ChangeGrouping& group) const {
    return group.SessionId().empty() ? m_manager.SessionId() : group.SessionId();
}

// --- texts ---

std::string SourceToTfsMigrationEngine::DescribeGroup(const ChangeGrouping& group) {
    return "change group " + std::to_string(group.ChangeGroupId()) + " ('" + group.Name() + "')";
}

std::string SourceToTfsMigrationEngine::DescribeAction(const IMigrationAction& action) {
    std::string target;
    if (const auto* item = AsTfsItem(action.TargetTargetItem())) {
        target = item->ServerPath();
    } else if (action.TargetTargetItem()) {
        target = action.TargetTargetItem()->DisplayName();
    }
    std::string text = "action " + std::to_string(action.Order() + 1) + " (" +
                       std::string(ChangeActionName(action.Action())) + " code " +
                       std::to_string(static_cast<int>(action.Action()));
    if (!target.empty()) {
        text += " of '" + target + "'";
    }
    return text + ")";
}

} // namespace vantrel::toolkit
