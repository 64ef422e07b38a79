/*
 * Runs the life of a session: takes over its setup, admits one run at a time, and turns stop and
 * abort requests into flags and a token for the running phases. SynchronizeFull, Synchronize and
 * Start go through BeginRun, which resets that state before the overridable hooks start the work.
 * Complete or Abort then lowers the running flag and raises RunEnded. The On... methods pass the
 * engines' progress on to subscribers.
 */
#include "platform/toolkit/VersionControlSession.h"

#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SessionLock.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::toolkit {

// Constructor and destructor are defined here because the header only forward-declares SessionLock
// and SessionTraceFile, and their unique_ptr members need the complete types.
VersionControlSession::VersionControlSession() = default;

VersionControlSession::~VersionControlSession() = default;

void VersionControlSession::Configure(SessionSetup setup) {
    // The id is taken first: the settings' owner and the variables below are built from m_id.
    m_id = std::move(setup.Id);
    m_providerId = std::move(setup.ProviderId);
    m_settings = std::move(setup.Settings);
    if (m_settings.Owner().empty()) {
        m_settings.SetOwner("session '" + m_id + "'");
    }
    m_mappings = std::move(setup.Mappings);
    m_source = std::move(setup.Source);
    m_target = std::move(setup.Target);
    m_configurationFolder = std::move(setup.ConfigurationFolder);
    m_tfsServerUris = std::move(setup.TfsServerUris);
    m_variables = SessionVariables(m_id);
    // Attached last, so that an endpoint reading the session back finds its settings, mappings and
    // both endpoints in place. Either endpoint may be null.
    if (m_source) {
        m_source->AttachSession(this);
    }
    if (m_target) {
        m_target->AttachSession(this);
    }
}

std::optional<std::string> VersionControlSession::TfsServerUri(const std::string& name) const {
    const auto found = m_tfsServerUris.find(name);
    if (found == m_tfsServerUris.end()) {
        return std::nullopt;
    }
    return found->second;
}

void VersionControlSession::BeginRun(bool full, SystemType primary) {
    // Refuses early, so that a caller does not wait below behind a run that is still active. After
    // an abort the flag is already down, and the wait applies.
    if (m_running.load()) {
        throw MigrationException("Session '" + m_id + "' is already running.");
    }
    // An aborted run may still unwind on its threads: the flags and the run's state are only
    // reset once they have ended, or they would go on as if never aborted.
    WaitForPreviousRun();
    // Decides between callers that both passed the first check: one gets false and owns the run,
    // the other gets true and throws.
    if (m_running.exchange(true)) {
        throw MigrationException("Session '" + m_id + "' is already running.");
    }
    try {
        // Another process running this session would analyse and migrate the same history: one
        // process at a time, before anything is read or changed.
        if (auto database = DataAccessManager::Current(); database && !m_sessionLock) {
            // A lock kept from an earlier run is reused, as it is released only by CleanupSession
            // or a failed start.
            m_sessionLock = SessionLock::Acquire(database->Settings().FilePath, m_id);
        }
    } catch (...) {
        // The flag was claimed before the lock: left up, it would make later starts fail as
        // already running.
        m_running = false;
        throw;
    }
    // Reset before the hooks start any thread, or a request left from the last run would end the
    // new one at its first check.
    m_aborted = false;
    m_stopRequested = false;
    m_abortToken.Reset();
    try {
        // When this block returns normally, m_running stays true: the work may still be going on
        // in the session's threads.
        InitializeSession();
        if (full) {
            DoSynchronizeFull();
        } else {
            DoSynchronize(primary);
        }
    } catch (...) {
        // A start that failed runs nothing: the next run may take the session.
        m_sessionLock.reset();
        m_running = false;
        throw;
    }
}

void VersionControlSession::SynchronizeFull() {
    // The side given here has no effect, as a full run does not read it.
    BeginRun(true, SystemType::Source);
}
void VersionControlSession::Synchronize(SystemType primary) {
    BeginRun(false, primary);
}
void VersionControlSession::Start() {
    BeginRun(true, SystemType::Source);
}

void VersionControlSession::Stop() {
    // Only the first request is traced. m_running stays up until the run itself ends, unlike in
    // Abort.
    if (!m_stopRequested.exchange(true)) {
        TraceManager::TraceInformation("stop requested for session '" + m_id + "'");
    }
    m_abortToken.Abort();
}

void VersionControlSession::Abort() {
    // The flag goes up before the signal: a wait that the signal ends must find the abort when it
    // checks, or it would go on and migrate the next change group.
    const bool alreadyAborted = m_aborted.exchange(true);
    m_abortToken.Abort();
    if (alreadyAborted) {
        return;
    }
    // With the flag down, a later Complete from an unwinding thread raises nothing, and a new
    // BeginRun gets as far as WaitForPreviousRun.
    m_running = false;
    TraceManager::TraceWarning("session '" + m_id + "' aborted");
    SessionAborted.Raise(*this, MigrationSessionEventArgs("Session '" + m_id + "' was aborted."));
    RunEnded.Raise(*this);
}

void VersionControlSession::ThrowIfAborted() {
    // Tested before the stop request, so a session both stopped and aborted reports the abort.
    if (m_aborted.load()) {
        throw MigrationAbortedException("Session '" + m_id +
                                        "' was aborted; what was migrated so far is kept.");
    }
    if (m_stopRequested.load()) {
        throw MigrationAbortedException(
            "Session '" + m_id + "' was stopped at the user's request; the next run resumes from here.");
    }
}

void VersionControlSession::Complete() {
    // The exchange lets one call through: a repeated call, or one after Abort, returns without
    // events.
    if (!m_running.exchange(false)) {
        return;
    }
    TraceManager::TraceInformation("session '" + m_id + "' complete");
    SessionComplete.Raise(*this, MigrationSessionEventArgs("Session '" + m_id + "' is complete."));
    RunEnded.Raise(*this);
}

void VersionControlSession::InitializeSession() {
    // A trace file still open from an earlier run is kept; without a configuration folder none is
    // opened.
    if (!m_configurationFolder.empty() && !m_traceFile) {
        m_traceFile = TraceManager::OpenSessionTraceFile(m_configurationFolder, m_id);
    }
}

// An override must call this base too, or the lock stays held after the session has ended.
void VersionControlSession::CleanupSession() {
    m_traceFile.reset();
    m_sessionLock.reset();
}

void VersionControlSession::WaitForPreviousRun() {}
// Neither base body calls Complete, so a converter whose hook finds nothing to do must call it, or
// IsRunning stays true.
void VersionControlSession::DoSynchronize(SystemType) {}
void VersionControlSession::DoSynchronizeFull() {}

void VersionControlSession::Conflict(const void*, const tfs::ConflictEventArgs& e) {
    TraceManager::TraceWarning("session '" + m_id + "': unresolved conflict on '" + e.ServerItem +
                               "': " + e.Message);
    OnSessionMessage(MigrationEventArgs("Conflict on " + e.ServerItem + ": " + e.Message));
}

void VersionControlSession::NonFatalError(const void*, const tfs::ExceptionEventArgs& e) {
    // A carried exception takes precedence: it is rethrown without a trace or message, and any
    // Failure beside it is not looked at.
    if (e.Exception) {
        std::rethrow_exception(e.Exception);
    }
    if (e.Failure) {
        TraceManager::TraceWarning("session '" + m_id + "': " + e.Failure->Code + " on '" +
                                   e.Failure->ServerItem + "': " + e.Failure->Message);
        OnSessionMessage(MigrationEventArgs(e.Failure->Message));
        // A failure of severity Error that no converter settled fails its request, as the server
        // throws it when nobody listens: only logged, a label request (which no batching context
        // watches) would lose the item without failing its group.
        if (e.Failure->Severity == tfs::SeverityType::Error) {
            throw tfs::VersionControlException(e.Failure->Message, e.Failure->Code, e.Failure->ServerItem);
        }
    }
}

void VersionControlSession::OnSessionStart(const MigrationSessionEventArgs& e) {
    SessionStart.Raise(*this, e);
}
void VersionControlSession::OnSessionError(const MigrationSessionEventArgs& e) {
    SessionError.Raise(*this, e);
}
void VersionControlSession::OnSessionMessage(const MigrationEventArgs& e) {
    SessionMessage.Raise(*this, e);
}

void VersionControlSession::OnBeforeAnalysis(const PhaseStartEventArgs& e) {
    AnalysisStarting.Raise(*this, e);
    // Totals are optional; false marks them as absolute, so a display replaces its counts.
    if (e.Stats()) {
        StatisticsChanged.Raise(*this, *e.Stats(), false);
    }
}
void VersionControlSession::OnAnalysisComplete(const VersionControlEventArgs& e) {
    AnalysisComplete.Raise(*this, e);
}
void VersionControlSession::OnAnalysisError(const VersionControlEventArgs& e) {
    AnalysisError.Raise(*this, e);
}
void VersionControlSession::OnAnalysisAborted(const VersionControlEventArgs& e) {
    AnalysisAborted.Raise(*this, e);
}

void VersionControlSession::OnBeforeMigration(const PhaseStartEventArgs& e) {
    MigrationStarting.Raise(*this, e);
    if (e.Stats()) {
        StatisticsChanged.Raise(*this, *e.Stats(), false);
    }
}
void VersionControlSession::OnMigrationComplete(const VersionControlEventArgs& e) {
    MigrationComplete.Raise(*this, e);
}
void VersionControlSession::OnMigrationError(const VersionControlEventArgs& e) {
    MigrationError.Raise(*this, e);
}
void VersionControlSession::OnMigrationAborted(const VersionControlEventArgs& e) {
    MigrationAborted.Raise(*this, e);
}

void VersionControlSession::OnAnalyzingChangeStarting(const VersionControlEventArgs& e) {
    AnalyzingChangeStarting.Raise(*this, e);
}

void VersionControlSession::OnAnalyzingChangeComplete(const GroupProcessedEventArgs& e) {
    AnalyzingChangeComplete.Raise(*this, e);
    // A Count of 3 adds 3 to pending and leaves processed as it is.
    StatisticsChanged.Raise(*this, Statistics{e.Count(), 0}, true);
}

void VersionControlSession::OnMigratingChangeStarting(const ChangeGroupEventArgs& e) {
    MigratingChangeStarting.Raise(*this, e);
}

void VersionControlSession::OnMigratingChangeComplete(const ChangeGroupEventArgs& e) {
    MigratingChangeComplete.Raise(*this, e);
    // One group moves across: 5 pending and 2 processed become 4 and 3.
    StatisticsChanged.Raise(*this, Statistics{-1, 1}, true);
}

void VersionControlSession::OnDownloadStarting(const VersionControlEventArgs& e) {
    MigrationDownloadStarted.Raise(*this, e);
}
void VersionControlSession::OnDownloadCompleted(const VersionControlEventArgs& e) {
    MigrationDownloadCompleted.Raise(*this, e);
}

} // namespace vantrel::toolkit
