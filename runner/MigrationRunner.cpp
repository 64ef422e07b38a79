/*
 * Runs one migration configuration from loading to summary. RunConfiguration loads the file,
 * prepares the database, hooks and starts the sessions, polls until none is running, cleans up and
 * then adds up the results. Stop and abort requests only set flags in the shared m_control; the
 * poll loop reads them and passes them on to the sessions. The sessions of the current run are
 * kept in m_sessions, which starting, polling, cleaning up and summing all walk through.
 */
#include "runner/MigrationRunner.h"

#include "framework/CommonVersionControlSession.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"
#include "platform/toolkit/WorkItemSession.h"
#include "runner/MigrationRunnerResources.h"
#include "runner/detail/ConverterClientCheck.h"
#include "runner/detail/MigrationRunnerControl.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace vantrel::runner {

using toolkit::TraceManager;

MigrationRunner::MigrationRunner()
    : m_control(std::make_shared<detail::RunnerControl>()), m_console(&std::cout) {
    detail::RegisterRunner(m_control);
}

// CleanupSessions clears the connections at the end of a run, but an exception that leaves
// RunConfiguration early skips that step, so it is done here as well.
MigrationRunner::~MigrationRunner() {
    m_connections.clear();
}

// Not necessarily the value last set: WaitRound changes it when a stop request ends a wait.
int MigrationRunner::PollIntervalSeconds() const {
    return m_pollIntervalSeconds.load();
}

void MigrationRunner::SetPollIntervalSeconds(int seconds) {
    // Zero or less would make the poll loop spin; a huge value would never come back.
    if (seconds < 1 || seconds > MaxPollIntervalSeconds) {
        throw std::invalid_argument("the poll interval must lie between 1 and " +
                                    std::to_string(MaxPollIntervalSeconds) + " seconds, not " +
                                    std::to_string(seconds));
    }
    // Takes effect when the next wait begins; one already under way keeps its length.
    m_pollIntervalSeconds.store(seconds);
}

// Returns without touching a session. Poll notices the request and calls StopSessions on the
// thread that runs RunConfiguration.
void MigrationRunner::StopAllSessions() {
    m_control->RequestStop();
}

void MigrationRunner::AbortAllSessions() {
    // Set before the stop request: Poll acts as soon as it sees the stop, and in the opposite
    // order a round in between could stop the sessions gently instead of aborting them.
    m_control->AbortRequested.store(true);
    m_control->RequestStop();
}

bool MigrationRunner::IsStopRequested() const {
    return m_control->StopRequested.load();
}

void MigrationRunner::ReportUnhandledFailure(std::exception_ptr failure) {
    detail::MigrationRunnerReportUnhandled(std::move(failure));
}

// Writes whatever the reporting level is, unlike Report, and does not go through the event
// subscribers. std::endl flushes, so the line shows at once.
void MigrationRunner::WriteConsole(const std::string& line) {
    *m_console << core::Redacted(line) << std::endl;
}

void MigrationRunner::Report(RunnerMessageLevel level, const std::string& text) {
    if (!Reports(level)) {
        return;
    }
    // Subscribers show the text to people (a console, the run page): redacted as the trace is.
    Relay(MessageReported, level, core::Redacted(text));
}

// Goes to the trace only, since reporting it through the events would call the subscriber that has
// just failed again.
void MigrationRunner::TraceSubscriberFailure(const char* what) {
    TraceManager::TraceError(std::string("a subscriber of the runner's events failed: ") + what);
}

// --- loading ---

int MigrationRunner::LoadConfiguration() {
    try {
        // Load reads the file whole and closes it before parsing, so a writer that replaces
        // the file by rename never leaves us half of it.
        m_configuration = toolkit::MigrationConfiguration::Load(m_configurationPath);
    } catch (const std::exception& e) {
        // When Load throws, the assignment has not happened and the configuration of an earlier
        // run would still be held here.
        m_configuration = nullptr;
        WriteConsole(MigrationRunnerResources::ConfigFileError(m_configurationPath));
        WriteConsole(e.what());
        TraceManager::TraceError(e.what());
        return NotStarted;
    }
    TraceManager::SetShowMethodDetails(m_configuration->Settings().GetBool(ShowMethodDetailsKey, false));

    auto database = toolkit::DataAccessManager::Current();
    try {
        // A missing database is turned into an exception so that it takes the same path as a
        // failed CreateSchema: trace, report, NotStarted.
        if (!database) {
            throw toolkit::MigrationException("the configuration names no migration database");
        }
        database->CreateSchema(false);
    } catch (const core::Error& e) {
        TraceManager::TraceException(e);
        Report(RunnerMessageLevel::Error,
               "The migration database could not be prepared: " + std::string(e.what()));
        return NotStarted;
    }
    return Succeeded;
}

// --- running ---

int MigrationRunner::RunConfiguration(const std::string& configurationPath) {
    auto operation = TraceManager::StartLogicalOperation("RunConfiguration");
    TraceManager::MethodScope method("MigrationRunner::RunConfiguration");

    // Set before LoadConfiguration, which reads the path from this member. The results of an
    // earlier run are reset here, but the flags in m_control are not, so a stop requested before
    // the run takes effect in the first poll round.
    m_configurationPath = configurationPath;
    m_summary = RunSummary{};
    m_changesetsMigrated = 0;
    m_labelsMigrated = 0;
    {
        std::lock_guard lock(m_labelsCountedMutex);
        m_labelsCounted.clear();
    }
    if (const int loaded = LoadConfiguration(); loaded != Succeeded) {
        m_summary.NotStarted = true;
        return loaded;
    }
    InstallClientChecks();
    // The callback gets the loaded configuration before any session is hooked or started. If it
    // throws, the run ends as NotStarted and there are no sessions to clean up.
    if (m_loaded) {
        try {
            m_loaded(*m_configuration);
        } catch (const std::exception& e) {
            Report(RunnerMessageLevel::Error, e.what());
            TraceManager::TraceError(e.what());
            m_summary.NotStarted = true;
            return NotStarted;
        }
    }
    const std::string mode = m_configuration->Settings().GetValue(RunningModeKey, DefaultRunningMode);

    // All sessions are hooked before the first one starts, so early events are not missed. Version
    // control sessions come first and are therefore started first. A work item session is entered
    // with a null VersionControl pointer, which later steps test before they use anything specific
    // to version control.
    m_sessions.clear();
    if (auto* vc = m_configuration->VC()) {
        for (auto& configured : vc->Sessions) {
            if (!configured.Session) {
                continue;
            }
            HookVersionControlSession(*configured.Session);
            m_sessions.push_back(Entry{configured.Session, configured.Session.get()});
        }
    }
    if (auto* wit = m_configuration->Wit()) {
        for (auto& configured : wit->Sessions) {
            if (!configured.Session) {
                continue;
            }
            HookWorkItemSession(*configured.Session);
            m_sessions.push_back(Entry{configured.Session, nullptr});
        }
    }

    // False means an unknown running mode, not a session that failed to start. The mode is tested
    // per session, so a configuration without sessions passes here and Poll returns Succeeded at
    // once.
    if (!StartSessions(mode)) {
        CleanupSessions();
        m_summary.NotStarted = true;
        return NotStarted;
    }
    const int result = Poll();
    // Must come before Summarize: it waits for the sessions' threads, which may still add to the
    // counters and the logged warnings and errors.
    CleanupSessions();
    Summarize(result);
    return result;
}

void MigrationRunner::InstallClientChecks() {
    auto* vc = m_configuration->VC();
    if (!vc) {
        return;
    }
    for (auto& configured : vc->Sessions) {
        // The cast gives null for an empty session pointer and for a session of another type, and
        // both are passed over. A check set on the runner takes precedence over the default one.
        if (auto* common = dynamic_cast<framework::CommonVersionControlSession*>(configured.Session.get())) {
            common->SetClientCheck(m_clientCheck ? m_clientCheck : detail::ConverterClientCheck);
        }
    }
}

void MigrationRunner::Summarize(int result) {
    m_summary.Changesets = m_changesetsMigrated.load();
    m_summary.Labels = m_labelsMigrated.load();
    // A failure outranks a stop: with both flags set, Stopped is false and SessionFailed true.
    // Stopped must be known before the loop, which uses it to decide whether an aborted session
    // counts as failed.
    m_summary.Stopped = m_control->StopRequested.load() && !m_control->Failed.load();
    m_summary.SessionFailed = m_control->Failed.load();
    for (const auto& entry : m_sessions) {
        auto* common = dynamic_cast<framework::CommonVersionControlSession*>(entry.VersionControl);
        if (common) {
            // Added up over all sessions, starting from the fresh summary made by
            // RunConfiguration. NothingNew becomes true as soon as one session found nothing to
            // migrate, even if others did migrate something.
            m_summary.Warnings += common->LoggedWarnings();
            m_summary.Errors += common->LoggedErrors();
            m_summary.NothingNew = m_summary.NothingNew || common->FoundNothingToMigrate();
        }
        // A session that ended aborted failed, unless the user stopped the run or it only found
        // nothing new to migrate (the framework ends such a run by an abort too).
        if (entry.Provider->IsAborted() && !m_summary.Stopped &&
            !(common && common->FoundNothingToMigrate())) {
            m_summary.SessionFailed = true;
        }
    }
    if (result == NotStarted) {
        m_summary.NotStarted = true;
    }
}

bool MigrationRunner::StartSessions(const std::string& mode) {
    for (auto& entry : m_sessions) {
        auto& provider = *entry.Provider;
        const bool full = core::EqualsIgnoreCase(mode, FullMode);
        const bool source = core::EqualsIgnoreCase(mode, SourceMode);
        const bool tfs = core::EqualsIgnoreCase(mode, TfsMode);
        const bool service = core::EqualsIgnoreCase(mode, ServiceMode);
        // The mode is the same for every session, so an unknown one is caught at the first entry,
        // before anything has started.
        if (!full && !source && !tfs && !service) {
            WriteConsole(MigrationRunnerResources::UnknownRunningMode(mode));
            TraceManager::TraceError(MigrationRunnerResources::UnknownRunningMode(mode));
            return false;
        }
        try {
            if (full) {
                provider.SynchronizeFull();
            } else if (source) {
                provider.Synchronize(toolkit::SystemType::Source);
            } else if (tfs) {
                provider.Synchronize(toolkit::SystemType::Tfs);
            } else {
                WriteConsole(MigrationRunnerResources::ServiceModeSelected());
                provider.Start();
            }
        } catch (const std::exception& e) {
            // One session that cannot start does not keep the others from starting. A version
            // control session first reports the error, with the original exception attached, and
            // is then aborted so that its end is visible to Poll and Summarize.
            TraceManager::TraceError("session '" + provider.Id() + "' could not start: " + e.what());
            if (entry.VersionControl) {
                entry.VersionControl->OnSessionError(
                    toolkit::MigrationSessionEventArgs(e.what(), 0, 0, std::current_exception()));
                entry.VersionControl->Abort();
            }
        }
    }
    return true;
}

// Poll calls this in every round while the stop request stands. An abort requested after a plain
// stop therefore still reaches the sessions one round later.
void MigrationRunner::StopSessions() {
    const bool abort = m_control->AbortRequested.load();
    for (auto& entry : m_sessions) {
        try {
            if (!abort) {
                entry.Provider->Stop();
            } else if (entry.Provider->IsRunning()) {
                entry.Provider->Abort();
            }
        } catch (const std::exception& e) {
            TraceManager::TraceError("session '" + entry.Provider->Id() +
                                     "' could not be stopped: " + e.what());
        }
    }
    const std::string text = MigrationRunnerResources::StopAllSessions();
    Report(RunnerMessageLevel::Info, text);
    TraceManager::TraceInformation(text);
}

int MigrationRunner::Poll() {
    int result = Succeeded;
    for (;;) {
        // Handled before the sessions are looked at, so one that ends at once on the request is
        // already seen as ended in this round.
        if (m_control->StopRequested.load()) {
            StopSessions();
        }
        bool done = true;
        // The loop breaks at the first running session, so an aborted one behind it may go unseen
        // for now. The last round finds none running and visits all of them, so no abort is lost,
        // and result never goes back to Succeeded.
        for (const auto& entry : m_sessions) {
            if (entry.Provider->IsRunning()) {
                done = false;
                break;
            }
            if (entry.Provider->IsAborted()) {
                result = SessionAborted;
            }
        }
        if (done) {
            return result;
        }
        WaitRound();
    }
}

void MigrationRunner::WaitRound() {
    using std::chrono::milliseconds;
    // In 64 bits: the interval is capped, but seconds times 1,000 must never wrap.
    const auto interval = [this] { return milliseconds(std::int64_t{m_pollIntervalSeconds.load()} * 1000); };
    // An undisturbed round waits twice: with an interval of 60 seconds, Poll looks at the sessions
    // again after about 120 seconds.
    const auto waited = detail::WaitForEvents(*m_control, interval(), true);
    if (waited == detail::WaitResult::Stop) {
        // Shortens the following rounds while the sessions wind down: 600 becomes 60 and 60
        // becomes 6, but 30 becomes 5, because 5 is the lower bound. An interval already below 5
        // is raised to 5.
        m_pollIntervalSeconds.store(std::max(m_pollIntervalSeconds.load() / 10, 5));
    }
    // The second half of the round sleeps as long again, but a stop request or the end of a
    // session cuts it short: a stop must reach the sessions at the next round, at once.
    if (waited != detail::WaitResult::TimedOut || m_control->StopRequested.load()) {
        return;
    }
    // Reads the interval anew, so a value set during the first half already counts here.
    detail::WaitForEvents(*m_control, interval(), false);
}

void MigrationRunner::CleanupSessions() {
    for (auto& entry : m_sessions) {
        // Work item sessions have no cleanup step here. A failure in one session is traced and the
        // loop goes on, so the remaining sessions are still cleaned up.
        if (!entry.VersionControl) {
            continue;
        }
        try {
            // Waits for the session's threads, which may still unwind after it stopped running.
            entry.VersionControl->CleanupSession();
        } catch (const std::exception& e) {
            TraceManager::TraceError("session '" + entry.Provider->Id() +
                                     "' could not clean up: " + e.what());
        }
    }
    // Cleared only after every session has been waited for, so events raised while the threads
    // unwind can still be received.
    m_connections.clear();
}

} // namespace vantrel::runner
