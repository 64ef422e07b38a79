/*
 * Runs one session's migration on top of SourceToTfsMigrationEngine. Run settles the user mappings
 * and the pending work first, then lets the base engine work while event handlers add up the time
 * spent. The overrides check targets before a group is processed, date the check-ins, build
 * comments and owners from the mappings, and collect recorded changesets in m_recorded. Those
 * pairs reach m_history once the group has succeeded, so a failed group leaves nothing behind
 * there. With back-dating, m_lastCheckinTime carries the last date from group to group, and a
 * session variable carries it from run to run.
 */
#include "framework/CommonMigrationEngine.h"

#include "framework/CommonProvider.h"
#include "framework/CommonVersionControlSession.h"
#include "framework/ResourceStrings.h"
#include "framework/SessionMessageLog.h"
#include "framework/UserMappingForm.h"
#include "framework/UserMappingStore.h"
#include "framework/detail/CommonMigrationEngineClock.h"
#include "framework/detail/CommonMigrationEngineComment.h"
#include "framework/detail/LabelBatch.h"
#include "framework/detail/MessagePattern.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/ChangeGroupMigrationException.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <set>

namespace vantrel::framework {

using toolkit::MigrationAbortedException;
using toolkit::MigrationException;
using toolkit::TraceManager;
namespace Keys = MigrationEngineSettings;

namespace {

// The least distance between a back-dated check-in and the one before it. It applies when a
// group's own time is not late enough: after 10:00:00.000, a group of 09:59 gets 10:00:00.004.
constexpr std::int64_t CheckinStepMilliseconds = 4;

std::string TwoDigits(int value) {
    // Room for the two-digit date parts passed here; 7 becomes "07". snprintf cuts a longer value
    // at the buffer's end.
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// "2024-01-02 10:00:00" in the process's zone: the form a dated comment shows.
std::string LocalText(const core::DateTime& time) {
    const auto local = time.ToUtc().ToLocal();
    return std::to_string(local.Year()) + "-" + TwoDigits(local.Month()) + "-" + TwoDigits(local.Day()) +
           " " + TwoDigits(local.Hour()) + ":" + TwoDigits(local.Minute()) + ":" + TwoDigits(local.Second());
}

// Whether a comment starts with the date marker and a date between its first braces.
bool CarriesDate(const std::string& comment) {
    if (!comment.starts_with(CommonMigrationEngine::DateMarker)) {
        return false;
    }
    const auto close = comment.find('}');
    if (close == std::string::npos) {
        return false;
    }
    // Leaves out the first character and the closing brace.
    std::string inner = comment.substr(1, close - 1);
    // Index 10 is the place right after "2024-01-02". LocalText writes a space there, while the
    // ISO form has a T, so "2024-01-02 10:00:00" is parsed as "2024-01-02T10:00:00".
    if (inner.size() > 10 && inner[10] == ' ') {
        inner[10] = 'T';
    }
    return core::DateTime::TryParseIso(inner).has_value();
}

} // namespace

// Reads the settings once, so a setting changed later does not reach these fields. The timing
// object exists from here on because the overrides add to it without a null check, also when they
// are called outside Run.
CommonMigrationEngine::CommonMigrationEngine(toolkit::VersionControlSession& session,
                                             toolkit::ChangeGroupingMananger& manager,
                                             std::shared_ptr<SessionMessageLog> messageLog)
    : SourceToTfsMigrationEngine(session, manager), m_messageLog(std::move(messageLog)),
      m_history(nullptr, manager.SessionId()), m_timing(std::make_unique<Timing>()) {
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
    const auto& settings = session.Settings();
    m_itemExistsHandler = settings.GetValue("ItemExistsHandler", "Fail");
    SetUserMappingFile(settings.GetValue("UserMappingFile", ""));
    m_firstGroupCheckPending = settings.GetBool("SessionContinuationWarning", true);
    m_verifyWorkspaceMappings = settings.GetBool("VerifyWorkspaceMappings", true);
    m_dropLongPaths = settings.GetBool("DropLongPaths", false);
    m_changeToAddOnBranchSourceNotFound = settings.GetBool("ChangeToAddOnBranchSourceNotFound", true);
    m_backDate = settings.GetBool("BackDateTimestamps", false);
    m_confirmCheckins = settings.GetBool("ConfirmCheckins", false);
    m_unattended = settings.GetBool(Keys::UnattendedMode, false);
    m_checkPermissions = settings.GetBool(Keys::CheckPermissions, true);
    m_migrateLabelsOnly = settings.GetBool(Keys::MigrateLabelsOnly, false);
    // A source that is not a CommonProvider has no download settings to take and is left as it is.
    if (auto* provider = dynamic_cast<CommonProvider*>(session.Source())) {
        provider->ApplyDownloadSettings(settings);
    }
}

// Defined in this file because destroying a unique_ptr needs the complete type it points to, and
// the detail headers are included here.
CommonMigrationEngine::~CommonMigrationEngine() = default;

// The path is resolved first, from the configuration folder, the session id and the given path,
// because the store instance is looked up by the resolved path. An empty setting goes through the
// same resolution.
void CommonMigrationEngine::SetUserMappingFile(std::string path) {
    m_userMappingFile =
        UserMappingStore::ResolveFilePath(Session().ConfigurationFolder(), Session().Id(), path);
    m_userMappings = UserMappingStore::Instance(m_userMappingFile);
}

// A configured text wins over the fallback; the flag tells the modifier which of the two it got.
// Both forms know the same three placeholders, and the base engine is given the signature of the
// result.
void CommonMigrationEngine::InitializeCommentModifier(const std::string& fallback) {
    const std::string configured = Session().Settings().GetValue("MigrationChangeCommentModifier", "");
    if (configured.empty()) {
        m_commentModifier = std::make_unique<detail::CommentModifier>(fallback, false, NamePlaceholder,
                                                                      TimePlaceholder, CommentPlaceholder);
    } else {
        m_commentModifier = std::make_unique<detail::CommentModifier>(configured, true, NamePlaceholder,
                                                                      TimePlaceholder, CommentPlaceholder);
    }
    SetCommentModifier(m_commentModifier->Signature());
}

void CommonMigrationEngine::ConsoleLine(const std::string& text) {
    std::cout << core::Redacted(text) << std::endl;
    TraceManager::TraceInformation(text);
}

// Tells the session's listeners, the console and the user prompt, in this order. The warning flag
// changes just the level of the prompt's message.
void CommonMigrationEngine::Announce(const std::string& text, bool warning) {
    Session().OnSessionMessage(text);
    std::cout << core::Redacted(text) << std::endl;
    core::UserPrompt::Current()->ShowMessage(
        Session().Id(), text, warning ? core::PromptLevel::Warning : core::PromptLevel::Information);
}

// --- the run ---

void CommonMigrationEngine::Run() {
    // Returns normally, before mappings are read or pending work is counted, so a skipped session
    // does not end with an exception as one without work does.
    if (Session().Settings().GetBool("SkipMigration", false)) {
        ConsoleLine("The migration of session '" + Session().Id() + "' is skipped (SkipMigration is set).");
        return;
    }
    // Comes before the work report because it can stop the run: owners must be settled before a
    // group is checked in under them.
    ReviewUserMappings();

    const auto before = ReportPendingWork();
    if (before.NothingToMigrate) {
        // The clean-up runs before the exception leaves Run; the exception is how the caller
        // learns that nothing was migrated.
        Database()->ExecuteNonQuery(toolkit::Statements::NothingToMigrateCleanup,
                                    {toolkit::SqlParameter::Text("SessionId", Manager().SessionId())});
        const std::string text = "Session '" + Session().Id() + "' has nothing to migrate.";
        Announce(text, false);
        throw toolkit::NothingToMigrateException(text);
    }
    // Labels a stopped run left pending are part of what it was migrating: the next plain run
    // finishes them. Only labels found by this run's own analysis wait for MigrateLabelsOnly.
    if (before.OnlyLabels && !m_migrateLabelsOnly && !LabelsLeftByAnEarlierRun()) {
        const std::string text =
            "Session '" + Session().Id() +
            "' has only labels left to migrate. To migrate them, set the session setting " +
            Keys::MigrateLabelsOnly + " to true and run the session again.";
        Announce(text, true);
        throw MigrationException(text);
    }

    // Reached when there is work to do. History and counters are prepared before the base engine
    // starts, since its groups look up and add to both.
    m_history.Preload(toolkit::MigrationDirection::SourceToTfs);
    auto* provider = dynamic_cast<CommonProvider*>(Session().Source());
    if (provider) {
        provider->ResetDurations();
    }
    // A new object sets the counters back to zero. The handlers below keep the raw pointer, so
    // m_timing must not be replaced while they are connected.
    m_timing = std::make_unique<Timing>();
    auto* timing = m_timing.get();

    // The connections detach the timing handlers when this scope ends, also by an exception.
    auto& server = TargetServer();
    // A stack for each thread pairs a finished operation with the latest start on the same thread.
    // If an outer operation runs from 0 to 40 and an inner one from 10 to 15, the inner finish
    // pops 10 and yields 5, then the outer pops 0 and yields 40.
    thread_local std::vector<std::chrono::steady_clock::time_point> started;
    auto starting = server.OperationStarting.Connect(
        [](const tfs::OperationEventArgs&) { started.push_back(std::chrono::steady_clock::now()); });
    auto finished = server.OperationFinished.Connect([timing](const tfs::OperationEventArgs& e) {
        // An operation that began before the handlers were connected has no start on the stack and
        // is not measured.
        if (started.empty()) {
            return;
        }
        // The raw tick count of steady_clock; all counters of Timing are summed in this unit.
        const auto spent = (std::chrono::steady_clock::now() - started.back()).count();
        started.pop_back();
        timing->Tfs += spent;
        // The modulo keeps the index inside the array for an operation type beyond its size; such
        // a type shares the slot of a lower one.
        timing->ByOperation[static_cast<std::size_t>(e.Type) % timing->ByOperation.size()] += spent;
        // Flush raises InFlush while it works, which lets the server's share of the flush time be
        // told apart.
        if (timing->InFlush) {
            timing->FlushTfs += spent;
        }
    });
    // Shared by the two handlers below, so that the completing one reads the time the starting one
    // wrote. It holds one start, that of the current group.
    auto groupStart = std::make_shared<std::chrono::steady_clock::time_point>();
    auto groupStarting = Session().MigratingChangeStarting.Connect(
        [groupStart](toolkit::VersionControlSession&, const toolkit::ChangeGroupEventArgs&) {
            *groupStart = std::chrono::steady_clock::now();
        });
    auto groupComplete = Session().MigratingChangeComplete.Connect(
        [groupStart, timing](toolkit::VersionControlSession&, const toolkit::ChangeGroupEventArgs&) {
            timing->ChangeGroups += (std::chrono::steady_clock::now() - *groupStart).count();
        });

    // Taken after the mapping review, so time a user spends in the mapping form does not count.
    const auto runStart = std::chrono::steady_clock::now();
    // An exception from here skips the closing report and the timing output below.
    SourceToTfsMigrationEngine::Run();
    // Disconnected before the closing report, so that server calls made from there on do not add
    // to the measured times.
    starting.Disconnect();
    finished.Disconnect();
    groupStarting.Disconnect();
    groupComplete.Disconnect();

    if (GroupsProcessed() > 0) {
        // After migration the report only reports: a run that migrated must not end as failed.
        ReportPendingWork();
    }
    // Includes the closing report when groups were processed, since the clock is read after it.
    const double minutes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count() / 60;
    ConsoleLine("Migration of session '" + Session().Id() + "' took " + std::to_string(minutes) +
                " minutes.");
    ReportPerformance();
}

// Loads the mappings, has them validated against the target and lets the user correct them if
// validation changed some. The run goes on when validation changes nothing, when it is unattended,
// or when a second validation after the form comes back with no further change.
void CommonMigrationEngine::ReviewUserMappings() {
    auto& store = *m_userMappings;
    store.LoadUserMappings(m_userMappingFile);
    int changed = store.ValidateIdentities(TargetServer());
    if (changed <= 0) {
        return;
    }
    // Saved before the form opens, so the validated state is in the file whatever the user does
    // next.
    store.SaveUserMappings(m_userMappingFile);
    if (m_unattended) {
        TraceManager::TraceInformation(std::to_string(changed) +
                                       " user mappings changed; the unattended run goes on.");
        return;
    }
    UserMappingForm form(*core::UserPrompt::Current());
    form.SetUsers(store.Users());
    // A cancelled form leaves the store's users as the first validation made them; the second
    // validation runs in either case.
    if (form.ShowDialog()) {
        store.UpdateUsers(form.Users());
    }
    // Counts what still changes after the form. With 3 changes at first and 0 now the run goes on;
    // with 1 now it stops.
    changed = store.ValidateIdentities(TargetServer());
    // Must come before the throw, so that the user's edits are in the file when the session is run
    // again.
    store.SaveUserMappings(m_userMappingFile);
    if (changed > 0) {
        throw MigrationException(
            detail::FormatPattern(ResourceStrings::UserMappingsHaveChanged(), {m_userMappingFile}));
    }
}

// Resets the state of the previous group, makes the one-time and per-group checks, then hands the
// group to the base engine. The overrides it calls meanwhile fill m_recorded and may take
// m_clockHold; both are settled here, on success as well as on failure.
void CommonMigrationEngine::ProcessChangeGroup(const std::shared_ptr<toolkit::ChangeGrouping>& group) {
    m_currentChangeGroup = group;
    m_recorded.clear();
    // Label work a failed group collected and never flushed is not this group's.
    if (m_labelBatch) {
        m_labelBatch->Clear();
    }
    try {
        if (m_firstGroupCheckPending) {
            // Cleared before the check, so a check that throws is not repeated for a later group.
            m_firstGroupCheckPending = false;
            CheckFirstGroupTarget(*group);
        }
        m_convertedToEdit.clear();
        // MinValue means that no back-dating time is known yet. Once StartBackDating or a check-in
        // has set one, this step is skipped.
        if (m_backDate && m_lastCheckinTime == core::DateTime::MinValue()) {
            StartBackDating(*group);
        }
        if (!m_mappingTargetsChecked) {
            CheckMappingTargets();
            // Set after the check, so mappings that failed are checked again with the next group.
            m_mappingTargetsChecked = true;
        }
        if (m_verifyWorkspaceMappings) {
            VerifyWorkspaceMappings(*group);
        }
        SourceToTfsMigrationEngine::ProcessChangeGroup(group);
        // Lets other sessions date their check-ins in the same collection again;
        // CreateCheckinParameters took the hold.
        m_clockHold.reset();
        ApplyRememberedChangesets();
    } catch (const std::exception& failure) {
        // The hold is released on failure too, or other sessions would go on waiting for it. The
        // collected pairs are dropped because the group that recorded them did not complete.
        m_clockHold.reset();
        m_recorded.clear();
        TraceManager::TraceException(failure);
        TraceFailedGroup(*group);
        // Rethrows the original exception with its type, so callers can still tell an abort from a
        // failure.
        throw;
    }
}

void CommonMigrationEngine::CheckMappingTargets() {
    // Pending below a target whose parent folder is missing pends that parent too, which the
    // workspace cannot hold when no working folder maps it: say which mapping points where
    // nothing is, instead of naming the workspace.
    auto& server = TargetServer();
    auto& workspace = TargetWorkspace();
    for (const auto& mapping : Session().Mappings()) {
        if (mapping.Cloak) {
            continue;
        }
        std::string folder = mapping.Target;
        // Trailing slashes go first, because the loop below cuts the path at its last slash.
        // Length 2 is the root "$/", which stays whole.
        while (folder.size() > 2 && folder.back() == '/') {
            folder.pop_back();
        }
        std::string missing;
        // Climbs until a folder exists or the root is passed, leaving the topmost folder that does
        // not exist in `missing`. With target $/P/A/B and just $/P existing, it goes from $/P/A/B
        // to $/P/A and stops at $/P, so `missing` is $/P/A.
        while (folder.size() > 2 && !server.ServerItemExists(folder)) {
            missing = folder;
            folder = folder.substr(0, folder.find_last_of('/'));
        }
        // Three cases pass: nothing is missing; just the target itself is missing, so its parent
        // exists; or the workspace maps the missing folder and can hold it as a pending add. In
        // the example above $/P/A differs from the target, so it needs such a mapping.
        if (missing.empty() || core::ServerPathEquals(missing, mapping.Target) ||
            workspace.TryGetLocalItemForServerItem(missing)) {
            continue;
        }
        throw MigrationException("The target folder " + mapping.Target + " of the mapping " + mapping.Source +
                                 " -> " + mapping.Target + " of session '" + Session().Id() +
                                 "' lies below " + missing +
                                 ", which does not exist in the target collection. Create " + missing +
                                 " in the target, or map to a folder whose parent exists.");
    }
}

// Recovery records changesets through UpdateConversionHistory as a normal check-in does, so the
// same list is emptied before and applied after it. If recovery throws, nothing is applied.
void CommonMigrationEngine::RecoverInterruptedCheckins() {
    m_recorded.clear();
    SourceToTfsMigrationEngine::RecoverInterruptedCheckins();
    ApplyRememberedChangesets();
}

void CommonMigrationEngine::RecoveryWarning(const toolkit::ChangeGrouping& group, const std::string& text) {
    SourceToTfsMigrationEngine::RecoveryWarning(group, text);
    // The message log is optional; without one the base engine's warning is the whole report.
    if (m_messageLog) {
        m_messageLog->AddMessage(SessionMessageLog::MessageType::Warning, SessionMessageLog::Phase::Migration,
                                 group.Name(), text);
    }
}

void CommonMigrationEngine::ApplyRememberedChangesets() {
    for (const auto& [sourceChangeId, changeset] : m_recorded) {
        m_history.Remember(sourceChangeId, changeset);
    }
    // Emptied after use, so the pairs are not applied a second time.
    m_recorded.clear();
}

bool CommonMigrationEngine::LabelsLeftByAnEarlierRun() {
    const auto* session = dynamic_cast<const CommonVersionControlSession*>(&Session());
    // Another session type, or one that had no change group before this run, cannot have labels
    // left over.
    if (!session || session->LastChangeGroupBeforeRun() == 0) {
        return false;
    }
    // Counts the pending groups up to the last group that existed when the run began. If that was
    // 40, a pending group 38 makes this true, while a pending group 41 alone was found by this run
    // and leaves it false.
    const auto count = Database()->ExecuteScalar(
        toolkit::Statements::PendingGroupsUpTo,
        {toolkit::SqlParameter::Text("SessionId", Manager().SessionId()),
         toolkit::SqlParameter::Int("ChangeGroupId", session->LastChangeGroupBeforeRun())});
    // No result, or a result that is not an integer, counts as nothing left.
    return count && std::holds_alternative<std::int64_t>(*count) && std::get<std::int64_t>(*count) > 0;
}

// Prepares the target for the first back-dated check-in. A session resumed with a stored time
// takes that time up and does not reset the target's dates again; a fresh one resets them to just
// before its first group.
void CommonMigrationEngine::StartBackDating(toolkit::ChangeGrouping& group) {
    const std::string stored = Session().Variables().GetSessionVariable(Keys::LastCheckinTimeVariable);
    if (!stored.empty()) {
        if (auto parsed = core::DateTime::TryParseIso(stored)) {
            m_lastCheckinTime = *parsed;
        }
        // Returns without creating m_clock; CreateCheckinParameters creates it when needed.
        return;
    }
    const core::DateTime first = group.ChangeTimeUtc();
    auto& server = TargetServer();
    m_clock = detail::CheckinClock::ForCollection(server.TeamProjectCollection().Folder());
    // Held to the end of this method, also when it throws, so no other session dates a check-in
    // between the count of foreign changesets and the reset.
    const auto hold = m_clock->Acquire();
    // Times go to the server in UTC: a local wall-clock time is ambiguous in the hour a
    // daylight-saving change repeats.
    const core::DateTime resetTo = first.AddSeconds(-1);
    // One second earlier leaves room below the first group: for 10:00:00 the dates are reset to
    // 09:59:59. The warning comes first because it may ask the user, and a refusal must leave the
    // dates as they are.
    try {
        WarnOfForeignChangesetsMoved(server, resetTo);
        server.ResetCheckinDates(resetTo);
    } catch (const tfs::FeatureNotSupportedException& failure) {
        ConsoleLine("The target collection cannot reset check-in dates, which back-dating needs.");
        TraceManager::TraceWarning(std::string("Back-dating is not supported by the target: ") +
                                   failure.what());
        throw;
    } catch (const MigrationAbortedException&) {
        // A refusal by the user is not a failed reset, so it passes on without the messages of the
        // next handler.
        throw;
    } catch (const std::exception& failure) {
        ConsoleLine("Resetting the check-in dates of the target failed.");
        TraceManager::TraceWarning(std::string("Resetting check-in dates failed (") + typeid(failure).name() +
                                   "): " + failure.what());
        throw;
    }
    // Set after the reset succeeded; a failed reset leaves MinValue. As the first group's time
    // equals this value, its check-in is dated one step later: 10:00:00.004 for a group of
    // 10:00:00.
    m_lastCheckinTime = first;
}

// Counts the changesets later than the time that this session's conversion history does not list.
// These are the ones a reset would move although the session did not make them.
int CommonMigrationEngine::CountForeignChangesetsAfter(tfs::VersionControlServer& server,
                                                       const core::DateTime& time) {
    std::set<std::int64_t> ours;
    // Without a database the set stays empty, and every later changeset counts as foreign.
    if (auto database = toolkit::DataAccessManager::Current()) {
        const auto rows = database->ExecuteReader(toolkit::Statements::PreloadConversionHistory,
                                                  {toolkit::SqlParameter::Text("SessionId", Session().Id()),
                                                   toolkit::SqlParameter::Int("Forward", 1)});
        for (const auto& row : rows.Rows) {
            ours.insert(row.Int64("TfsChangeset"));
        }
    }
    // Dates never fall as numbers rise (a reset keeps their order), so the walk stops at the
    // first changeset at or before the time.
    int count = 0;
    // Walks down from the newest. For the time 09:59:59 with 9 at 11:00 (foreign), 8 at 10:05
    // (ours) and 7 at 09:00, it counts 9, passes over 8 and ends at 7: the result is 1.
    for (int id = server.GetLatestChangesetId(); id >= 1; --id) {
        try {
            // An unreadable changeset has no date to compare, so it does not end the walk; it is
            // looked up in the set below like the others.
            if (!(server.GetChangeset(id, false).CreationDate > time)) {
                break;
            }
        } catch (const tfs::ResourceAccessException&) {
            // Unreadable to us, so certainly not ours.
        }
        if (!ours.contains(id)) {
            ++count;
        }
    }
    return count;
}

void CommonMigrationEngine::WarnOfForeignChangesetsMoved(tfs::VersionControlServer& server,
                                                         const core::DateTime& resetTo) {
    const int count = CountForeignChangesetsAfter(server, resetTo);
    // Nothing foreign would move, so there is neither a warning nor a question.
    if (count == 0) {
        return;
    }
    const std::string collection = server.TeamProjectCollection().Uri();
    const std::string text =
        "Back-dating resets the check-in dates of " + collection + " to " + resetTo.ToIsoString() + ": " +
        std::to_string(count) + (count == 1 ? " changeset" : " changesets") + " that session '" +
        Session().Id() + "' did not check in (other sessions' or the collection's own history) " +
        (count == 1 ? "moves" : "move") + " back to that time.";
    TraceManager::TraceWarning(text);
    ConsoleLine(text);
    if (m_messageLog) {
        m_messageLog->AddMessage(SessionMessageLog::MessageType::Warning, SessionMessageLog::Phase::Migration,
                                 collection, text);
    }
    // Without ConfirmCheckins the warning is enough and the reset goes ahead.
    if (m_confirmCheckins) {
        // Completions are committed before the prompt for the same reason as in Checkin.
        CommitHeldCompletions();
        const auto answer =
            core::UserPrompt::Current()->AskOkCancel(Session().Id(), text + "\n\nReset them?");
        if (answer != core::PromptAnswer::Ok) {
            // Leaves StartBackDating before it calls ResetCheckinDates, so no date has moved.
            throw MigrationAbortedException("The reset of the check-in dates of " + collection +
                                            " was refused; nothing was checked in.");
        }
    }
}

// Makes sure before any change of the group is pended that its target paths have a local place in
// the workspace, so that a path outside the mappings stops the group at once and is named in the
// message.
void CommonMigrationEngine::VerifyWorkspaceMappings(const toolkit::ChangeGrouping& group) {
    auto& workspace = TargetWorkspace();
    for (const auto& action : group.Actions()) {
        // The action is already marked as having no mapping, so the lookup would stop the group
        // for a known case.
        if (action->State() == toolkit::ActionState::NoWorkspaceMapping) {
            continue;
        }
        const auto* item = dynamic_cast<const toolkit::TfsMigrationItem*>(action->TargetTargetItem().get());
        if (!item) {
            continue;
        }
        try {
            // The local path itself is not used; the call is made for the exception it throws when
            // no mapping covers the path.
            toolkit::TfsUtil::GetLocalPathForServerItem(workspace, item->ServerPath());
        } catch (const tfs::MappingNotFoundException& failure) {
            // The mapping exception is passed along as the cause, so its details are kept beside
            // the message.
            throw MigrationException(
                "The target path '" + item->ServerPath() + "' of " + DescribeGroup(group) +
                    " lies outside every workspace mapping of session '" + Session().Id() + "'.",
                std::current_exception());
        }
    }
}

// Writes the group and its actions as one trace entry, so that lines of other sessions cannot come
// between them.
void CommonMigrationEngine::TraceFailedGroup(const toolkit::ChangeGrouping& group) const {
    std::string text = "Failed change group " + std::to_string(group.ChangeGroupId()) + ": time " +
                       group.ChangeTimeUtc().ToIsoString() + ", name '" + group.Name() + "', owner '" +
                       group.Owner() + "', comment '" + group.Comment() + "', " +
                       std::to_string(group.ActionCount()) + " actions";
    for (const auto& action : group.Actions()) {
        // An action need not have all three items; a null one shows as "-".
        auto name = [](const std::shared_ptr<toolkit::IMigrationItem>& item) {
            return item ? item->DisplayName() : std::string("-");
        };
        text += "\n  action " + std::to_string(static_cast<int>(action->Action())) + " order " +
                std::to_string(action->Order()) + (action->Recursive() ? " recursive" : "") + " source " +
                name(action->SourceItem()) + " target source " + name(action->TargetSourceItem()) +
                " target " + name(action->TargetTargetItem()) + " label '" + action->Label() + "' version '" +
                action->Version() + "' merge to '" + action->MergeVersionTo() + "'";
    }
    TraceManager::TraceError(text);
}

// --- check-in ---

bool CommonMigrationEngine::Checkin(toolkit::ChangeGrouping& group, int& changeset) {
    if (m_confirmCheckins) {
        // A prompt may wait long, and the user may end the program there.
        CommitHeldCompletions();
        const auto answer = core::UserPrompt::Current()->AskOkCancel(
            Session().Id(),
            "Check in change group '" + group.Name() + "' by " + group.Owner() + "?\n\n" + group.Comment());
        if (answer != core::PromptAnswer::Ok) {
            // Thrown before the base check-in is called, so the refused group is not sent to the
            // server.
            throw MigrationAbortedException("The check-in of change group '" + group.Name() +
                                            "' was refused; what was checked in before is kept.");
        }
    }
    return SourceToTfsMigrationEngine::Checkin(group, changeset);
}

tfs::WorkspaceCheckInParameters
CommonMigrationEngine::CreateCheckinParameters(toolkit::ChangeGrouping& group,
                                               const std::vector<tfs::PendingChange>& changes) {
    // The base engine fills in everything else; back-dating just adds the date.
    auto parameters = SourceToTfsMigrationEngine::CreateCheckinParameters(group, changes);
    if (!m_backDate) {
        return parameters;
    }
    auto& server = TargetServer();
    // Stops the run instead of checking in with the server's current time, which would lose the
    // date the setting asks for.
    if (!server.SupportsCheckinDates()) {
        ConsoleLine("The target collection does not accept check-in dates, which back-dating needs.");
        TraceManager::TraceWarning("BackDateTimestamps is set but the target cannot date check-ins.");
        throw tfs::FeatureNotSupportedException("The target collection " +
                                                server.TeamProjectCollection().Uri() +
                                                " does not accept check-in dates.");
    }
    // Still null when StartBackDating took up a stored time and returned early.
    if (!m_clock) {
        m_clock = detail::CheckinClock::ForCollection(server.TeamProjectCollection().Folder());
    }
    // Held until the check-in is done, so no other session dates a check-in in between.
    m_clockHold = m_clock->Acquire();
    core::DateTime last = m_lastCheckinTime;
    // Read while the hold is in place, because another session may have checked in since our last
    // date was set. The newer of the two dates is the one to stay above.
    const auto latest = server.GetChangeset(server.GetLatestChangesetId(), false).CreationDate;
    if (latest > last) {
        last = latest;
    }
    // Takes the group's own time if it is late enough, otherwise the next step. With a last date
    // of 10:00:05.000, a group of 10:00:02 gets 10:00:05.004 and a group of 10:01:00 keeps its
    // time.
    const auto next = last.AddMilliseconds(CheckinStepMilliseconds);
    m_lastCheckinTime = next > group.ChangeTimeUtc() ? next : group.ChangeTimeUtc();
    parameters.CheckinDate = m_lastCheckinTime;
    return parameters;
}

std::vector<tfs::PendingChange>
CommonMigrationEngine::ValidatePendingChanges(toolkit::ChangeGrouping&,
                                              std::vector<tfs::PendingChange> changes) {
    // Settles each open conflict in favour of the pending change, so the migrated content wins
    // over what the target holds. The list of changes is returned as it came in.
    auto& workspace = TargetWorkspace();
    for (auto& conflict : workspace.QueryConflicts({}, false)) {
        conflict.Resolution = tfs::Resolution::AcceptYours;
        workspace.ResolveConflict(conflict);
    }
    return changes;
}

void CommonMigrationEngine::UpdateConversionHistory(const std::string& sessionId, std::int64_t changeGroupId,
                                                    const std::string& sourceChangeId, int tfsChangeset,
                                                    const core::DateTime& utcWhen, int sourceSystem,
                                                    const std::string& comment,
                                                    toolkit::MigrationDirection direction) {
    const auto start = std::chrono::steady_clock::now();
    SourceToTfsMigrationEngine::UpdateConversionHistory(
        sessionId, changeGroupId, sourceChangeId, tfsChangeset, utcWhen, sourceSystem, comment, direction);
    // Remembered once the transaction that holds the row commits.
    m_recorded.emplace_back(sourceChangeId, tfsChangeset);
    // Without a positive changeset number there is no check-in whose time could be carried on.
    if (m_backDate && tfsChangeset > 0) {
        // In the same transaction as the row, so a resumed session goes on from the time its last
        // recorded check-in got (also one recorded by crash recovery).
        if (utcWhen > m_lastCheckinTime) {
            // The time just moves forward: with 10:05 known, a recovered check-in of 10:03 leaves
            // 10:05 in place.
            m_lastCheckinTime = utcWhen;
        }
        Session().Variables().SetSessionVariable(Keys::LastCheckinTimeVariable,
                                                 m_lastCheckinTime.ToIsoString());
    }
    m_timing->History += (std::chrono::steady_clock::now() - start).count();
}

void CommonMigrationEngine::MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) {
    const auto start = std::chrono::steady_clock::now();
    SourceToTfsMigrationEngine::MarkChangeGroupProcessed(group, changeset);
    m_timing->MarkProcessed += (std::chrono::steady_clock::now() - start).count();
}

// Passes the batch to the base engine, then applies the labels, and measures the whole. The timing
// is closed on both ways out.
void CommonMigrationEngine::Flush(toolkit::BatchingContext& context) {
    m_lastBatch = context.Items();
    const auto start = std::chrono::steady_clock::now();
    // Tells the OperationFinished handler in Run to count server time as part of the flush as
    // well.
    m_timing->InFlush = true;
    try {
        SourceToTfsMigrationEngine::Flush(context);
        // Labels and unlabels once the batch's changes are pended, so a label of an item added
        // in this group finds it.
        FlushLabels();
    } catch (...) {
        // Must be reset before rethrowing, or later operations would still be counted as flush
        // time.
        m_timing->InFlush = false;
        m_timing->Flush += (std::chrono::steady_clock::now() - start).count();
        throw;
    }
    m_timing->InFlush = false;
    m_timing->Flush += (std::chrono::steady_clock::now() - start).count();
}

void CommonMigrationEngine::InitializeBatchingContext(toolkit::BatchingContext& context) {
    SourceToTfsMigrationEngine::InitializeBatchingContext(context);
    auto start = std::make_shared<std::chrono::steady_clock::time_point>();
    // The handler below keeps this raw pointer, so the context must be done with its queries
    // before m_timing is replaced or destroyed.
    auto* timing = m_timing.get();
    // Passes the connection to the context, which keeps it beyond this method.
    context.Hold(
        context.OnGetPendingChangesStart.Connect([start] { *start = std::chrono::steady_clock::now(); }));
    context.Hold(context.OnGetPendingChangesStop.Connect([start, timing] {
        timing->PendingChangesQuery += (std::chrono::steady_clock::now() - *start).count();
    }));
}

// --- owner, comment, history ---

std::string CommonMigrationEngine::GetChangeComment(toolkit::ChangeGrouping& group) {
    std::string comment;
    const auto& modifier = *m_commentModifier;
    // Without placeholders the modifier's text is a suffix, and a date may go in front; with
    // placeholders the text is a template that places name, time and comment itself.
    if (!modifier.HasPlaceholders()) {
        // The date goes in front so that the source time is not lost. It is left out if the
        // comment already has one, or if back-dating gives the check-in that time. "Fix" of
        // 2024-01-02 10:00:00 becomes the marker, "2024-01-02 10:00:00} " and "Fix".
        if (!CarriesDate(group.Comment()) && !m_backDate) {
            comment = std::string(DateMarker) + LocalText(group.ChangeTimeUtc()) + "} ";
        }
        comment += group.Comment();
        // A comment that already ends with the text, for example one migrated before, does not get
        // it twice.
        if (!comment.ends_with(modifier.Text())) {
            comment += modifier.Text();
        }
    } else {
        comment = modifier.Expand(group.Name(), LocalText(group.ChangeTimeUtc()), group.Comment());
    }
    // Non-characters the server refuses.
    comment = core::ReplaceAll(std::move(comment), "\xEF\xBF\xBE", " ");
    // The two byte sequences are U+FFFE and U+FFFF in UTF-8; each occurrence becomes one space.
    comment = core::ReplaceAll(std::move(comment), "\xEF\xBF\xBF", " ");
    std::string mapped;
    std::string userModifier;
    // One lookup yields both the mapped owner and the user's modifier. Just the modifier is used
    // here; GetChangeOwner takes the other half.
    m_userMappings->GetMapping(group.Owner(), mapped, userModifier);
    if (!userModifier.empty()) {
        comment += UserModifierSeparator + userModifier;
    }
    return comment;
}

std::string CommonMigrationEngine::GetChangeOwner(toolkit::ChangeGrouping& group) {
    std::string mapped;
    std::string modifier;
    m_userMappings->GetMapping(group.Owner(), mapped, modifier);
    return mapped;
}

void CommonMigrationEngine::ChangeOwnerModified(toolkit::ChangeGrouping& group,
                                                const std::string& mappedOwner,
                                                const std::string& commentModifier) {
    // Stored under the source owner, the key that GetChangeComment and GetChangeOwner look up, so
    // the change also applies to this owner's later groups.
    m_userMappings->SetMapping(group.Owner(), mappedOwner, commentModifier);
}

bool CommonMigrationEngine::IsOurTfsChanges(int changeset) {
    return SourceToTfsMigrationEngine::IsOurTfsChanges(changeset);
}

std::string CommonMigrationEngine::GetChangesetIdentifier(const toolkit::IMigrationItem&) {
    return {};
}

std::string CommonMigrationEngine::GetChangeIdFromConversionHistory(const std::string& first,
                                                                    const std::string& sourceChangeId,
                                                                    toolkit::SystemType) {
    // Converters map branch and merge versions through this hook: never a guessed changeset.
    return LookupRecordedChangeset(first, sourceChangeId);
}

bool CommonMigrationEngine::OnGetChangeIdFromConversionHistoryFailure(const std::string&, const std::string&,
                                                                      std::string& result) {
    // The result is filled although false is returned, so a caller that reads it finds the
    // fallback value.
    result = std::string(ConversionHistory::FailureFallback);
    return false;
}

std::string CommonMigrationEngine::LookupTfsChangeset(const std::string& first,
                                                      const std::string& sourceChangeId) {
    // The history does the search and calls back here when it finds nothing, which leaves the
    // handling of a failed lookup to the engine.
    return m_history.LookupTfsChangeset(
        first, sourceChangeId, [this](const std::string& f, const std::string& id, std::string& result) {
            return OnGetChangeIdFromConversionHistoryFailure(f, id, result);
        });
}

} // namespace vantrel::framework
