// The analysis and migration threads of CommonVersionControlSession.

#include "framework/CommonVersionControlSession.h"

#include "framework/CommonMigrationEngine.h"
#include "framework/ResourceStrings.h"
#include "platform/core/DateTime.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TraceManager.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <new>

namespace vantrel::framework {

namespace {

using toolkit::MigrationException;
using toolkit::SystemType;
using toolkit::TraceManager;

// Acts on the calling thread, so each thread body calls it itself. The cut matters because
// pthread_setname_np refuses a longer name and leaves the old one in place.
void NameThread(const std::string& name) {
    // Linux keeps 15 characters of a thread name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// Uses the steady clock, so a change of the system time during a run does not distort the result.
// Ninety seconds give 1.5, which FormatMinutes turns into "1.50".
double MinutesSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start).count();
}

std::string FormatMinutes(double minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", minutes);
    return text;
}

// The resident size of the process, from /proc/self/statm.
std::string MemoryInUse() {
    // The first two fields are the total and the resident size, both counted in pages. With
    // 4096-byte pages, 5120 resident pages give "20 MB resident". A failed read gives "unknown"
    // and no exception, as this runs while another failure is being reported.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) {
        return "unknown";
    }
    const long bytes = resident * sysconf(_SC_PAGESIZE);
    return std::to_string(bytes / (1024 * 1024)) + " MB resident";
}

// An exception_ptr does not show its type, so it is thrown again and sorted by the handlers. The
// pointer must not be null; both callers pass the exception that they have just caught.
bool IsOutOfMemory(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Decides whether the thread bodies raise their aborted event or their error event.
bool IsAbortFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const toolkit::MigrationAbortedException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// MigrationException has its own handler, placed first, because only there can the inner message
// be read. RunAnalysis leaves that message out, while RunMigration appends it in brackets.
std::string MessageOf(const std::exception_ptr& failure, bool withInner) {
    try {
        std::rethrow_exception(failure);
    } catch (const MigrationException& e) {
        std::string text = e.what();
        if (withInner && !e.InnerMessage().empty()) {
            text += " (" + e.InnerMessage() + ")";
        }
        return text;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// The forward analysis stores its changes in commit batches: its mark moves with its groups, so
// a crash only makes the next run analyse again the changes since the last commit, and a commit
// per batch in place of one per change is much of its speed. The batch has committed before the
// migration thread is released. A batch that failed to commit takes its changes with it, so the
// log learns since when: the next run's repeats of those changes' messages are not written again.
void RunInCommitBatch(AnalysisEngineBase& engine, SessionMessageLog& log) {
    auto database = toolkit::DataAccessManager::Current();
    // Without an open database there is nothing to batch, and the engine runs directly.
    if (!database) {
        engine.Run();
        return;
    }
    toolkit::DataAccessManager::CommitBatch batch(*database);
    try {
        engine.Run();
        batch.Commit();
    } catch (...) {
        try {
            batch.Commit(); // keeps what the failed analysis stored before its failure
        } catch (const std::exception& e) {
            // A failure of this second commit is only traced, so that the analysis failure stays
            // the one reported.
            TraceManager::TraceError(e.what());
        }
        if (const auto since = batch.LostSince()) {
            log.AnalysisLostSince(*since);
        }
        // The inner handler has ended by now, so this rethrows the exception from Run or from the
        // first Commit, not one from the second commit.
        throw;
    }
}

} // namespace

// The flag must be a member guarded by m_lock. Setting it under the lock means that WaitForFlag
// cannot miss the notification between its test and its wait.
void CommonVersionControlSession::SetFlag(bool& flag) {
    std::lock_guard guard(m_lock);
    flag = true;
    m_flagChanged.notify_all();
}

// Returns true once the flag is set and false on an abort or a stop request. The flag is tested
// first, so a set flag gives true even in an aborted session; that is why RunMigration checks
// IsAborted again after a true result.
bool CommonVersionControlSession::WaitForFlag(const bool& flag) {
    std::unique_lock guard(m_lock);
    // Woken by the flag and by Abort; the time-out also catches a stop request.
    while (!flag) {
        if (IsAborted() || IsStopRequested()) {
            return false;
        }
        // The wait releases the lock, so SetFlag can get in. A stop request that sends no
        // notification is noticed after about 100 ms.
        m_flagChanged.wait_for(guard, std::chrono::milliseconds(100));
    }
    return true;
}

void CommonVersionControlSession::TraceOutOfMemory() {
    TraceManager::TraceError("session '" + Id() + "' ran out of memory; memory in use: " + MemoryInUse());
}

// The counts only accompany the phase start events, so a failed query is traced and gives no
// statistics rather than stopping the phase. No database and no rows also give nullopt, not a set
// of zeros.
std::optional<toolkit::Statistics> CommonVersionControlSession::PhaseStatistics() {
    try {
        auto database = toolkit::DataAccessManager::Current();
        if (!database) {
            return std::nullopt;
        }
        const toolkit::SqlResult result = database->ExecuteReader(
            toolkit::Statements::GroupStatusCounts, {toolkit::SqlParameter::Text("SessionId", Id())});
        if (result.Rows.empty()) {
            return std::nullopt;
        }
        toolkit::Statistics statistics;
        for (const auto& row : result.Rows) {
            const std::int64_t status = row.Int64(0);
            const std::int64_t count = row.Int64(1);
            // Statuses 3 and 4 count as processed and the others as pending. Rows (1, 5), (3, 7)
            // and (4, 2) add 9 to Processed and 5 to Pending.
            if (status == 3 || status == 4) {
                statistics.Processed += count;
            } else {
                statistics.Pending += count;
            }
        }
        return statistics;
    } catch (const std::exception& e) {
        TraceManager::TraceError("session '" + Id() +
                                 "': the phase statistics could not be read: " + e.what());
        return std::nullopt;
    }
}

// Body of the analysis thread: the forward side, its flag, the backward side, its flag.
// RunMigration waits on these flags, so each path through here, including a failure, has to set
// both.
void CommonVersionControlSession::RunAnalysis() {
    NameThread(ResourceStrings::AnalysisThreadName());
    TraceManager::SessionScope scope(Id());
    try {
        if (m_forwardManager) {
            if (auto engine = CreateForwardAnalysisEngine(MessageLog())) {
                const auto start = std::chrono::steady_clock::now();
                OnBeforeAnalysis(toolkit::PhaseStartEventArgs(toolkit::SessionPhase::Analysis,
                                                              ResourceStrings::ForwardAnalysisStarted(),
                                                              SystemType::Source, PhaseStatistics()));
                RunInCommitBatch(*engine, *MessageLog());
                OnAnalysisComplete(toolkit::VersionControlEventArgs(
                    ResourceStrings::ForwardAnalysisCompleted(), SystemType::Source));
                TraceManager::TraceInformation("session '" + Id() + "': forward analysis took " +
                                               FormatMinutes(MinutesSince(start)) + " minutes");
            }
        }
        // Set even if there was no forward manager or engine; otherwise RunMigration could wait
        // here until an abort or a stop.
        SetFlag(m_forwardAnalysisDone);
        if (m_backwardManager) {
            if (auto engine = CreateBackwardAnalysisEngine(MessageLog())) {
                OnBeforeAnalysis(toolkit::PhaseStartEventArgs(toolkit::SessionPhase::Analysis,
                                                              ResourceStrings::BackwardAnalysisStarted(),
                                                              SystemType::Tfs, PhaseStatistics()));
                // No commit batch is used here. RunMigration keeps running its backward engine
                // while this analysis is still going on.
                engine->Run();
                OnAnalysisComplete(toolkit::VersionControlEventArgs(
                    ResourceStrings::BackwardAnalysisCompleted(), SystemType::Tfs));
            }
        }
        SetFlag(m_backwardAnalysisDone);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (IsOutOfMemory(failure)) {
            TraceOutOfMemory();
        }
        const std::string message = MessageOf(failure, false);
        // The forward flag tells which side failed: once it is set, the failure belongs to the
        // backward part. It has to be read before the flags are forced below.
        const SystemType side = ForwardAnalysisDone() ? SystemType::Tfs : SystemType::Source;
        try {
            if (IsAbortFailure(failure)) {
                OnAnalysisAborted(toolkit::VersionControlEventArgs(message, failure, side));
            } else {
                OnAnalysisError(toolkit::VersionControlEventArgs(message, failure, side));
            }
        } catch (const std::exception& e) {
            // A std::exception from a handler ends here, so that the abort and the flags below are
            // still reached.
            TraceManager::TraceError("session '" + Id() + "': an analysis error handler failed: " + e.what());
        }
        WriteConsole("Analysis of session '" + Id() + "' failed: " + message);
        // The abort request goes first: the migration thread, released by the flag, must see it
        // and never migrate after a failed analysis.
        Abort();
        SetFlag(m_forwardAnalysisDone);
        // Both flags are set whichever side failed, because the migration thread may be waiting
        // for either one.
        SetFlag(m_backwardAnalysisDone);
    }
}

// Body of the migration thread. The forward migration starts only after the whole forward
// analysis, whereas the backward migration runs alongside its analysis. Complete is reached only
// on the path without a failure, an abort or a stopped wait.
void CommonVersionControlSession::RunMigration() {
    NameThread(ResourceStrings::MigrationThreadName());
    TraceManager::SessionScope scope(Id());
    try {
        if (m_forwardManager) {
            auto engine = CreateForwardMigrationEngine(MessageLog());
            if (engine) {
                // The engine is handed over before the wait for the analysis. The cast gives a
                // null pointer if the engine is not a CommonMigrationEngine.
                SetMigrationEngine(std::dynamic_pointer_cast<CommonMigrationEngine>(engine));
                if (!WaitForFlag(m_forwardAnalysisDone) || IsAborted() || IsStopRequested()) {
                    WriteConsole("Session '" + Id() + "' stops before its migration.");
                    // A mere stop request is turned into an abort here, so the session does not go
                    // on to the backward side or to Complete.
                    Abort();
                    return;
                }
                const auto start = std::chrono::steady_clock::now();
                OnBeforeMigration(toolkit::PhaseStartEventArgs(toolkit::SessionPhase::Migration,
                                                               ResourceStrings::ForwardMigrationStarted(),
                                                               SystemType::Source, PhaseStatistics()));
                engine->Run();
                OnMigrationComplete(toolkit::VersionControlEventArgs(
                    ResourceStrings::ForwardMigrationCompleted(), SystemType::Source));
                TraceManager::TraceInformation("session '" + Id() + "': forward migration took " +
                                               FormatMinutes(MinutesSince(start)) + " minutes");
            }
        }
        // Also set when there was no forward migration to run. The failure handler reads it to
        // tell which side it was on.
        SetFlag(m_forwardMigrationDone);
        if (m_backwardManager) {
            if (auto engine = CreateBackwardMigrationEngine(MessageLog())) {
                OnBeforeMigration(toolkit::PhaseStartEventArgs(toolkit::SessionPhase::Migration,
                                                               ResourceStrings::BackwardMigrationStarted(),
                                                               SystemType::Tfs, PhaseStatistics()));
                // Each pass waits up to a second on the abort token and then migrates what the
                // analysis has stored so far. ThrowIfAborted leaves the loop through the failure
                // handler below.
                while (!BackwardAnalysisDone()) {
                    ThrowIfAborted();
                    AbortToken().WaitFor(std::chrono::milliseconds(1000));
                    engine->Run();
                }
                // One more run is needed: the analysis may have stored its last changes after the
                // loop's final run and before its flag was seen. If the analysis was done from the
                // start, this is the only run.
                engine->Run();
                OnMigrationComplete(toolkit::VersionControlEventArgs(
                    ResourceStrings::BackwardMigrationCompleted(), SystemType::Tfs));
            }
        }
        // The run is complete only once the analysis has ended too (a converter may have no
        // migration engine); a failed or stopped analysis has ended the run with Abort instead.
        if (!WaitForFlag(m_backwardAnalysisDone) || IsAborted()) {
            return;
        }
        Complete();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (IsOutOfMemory(failure)) {
            TraceOutOfMemory();
        }
        try {
            // Thrown again only to recognise the "nothing to migrate" case. The empty handler
            // swallows other types because the same failure is reported below. The mark is set
            // before the event handlers and Abort run, so they can already see it.
            std::rethrow_exception(failure);
        } catch (const toolkit::NothingToMigrateException&) {
            m_nothingToMigrate = true;
        } catch (...) {
        }
        const std::string message = MessageOf(failure, true);
        const SystemType side = ForwardMigrationDone() ? SystemType::Tfs : SystemType::Source;
        try {
            if (IsAbortFailure(failure)) {
                OnMigrationAborted(toolkit::VersionControlEventArgs(message, failure, side));
            } else {
                OnMigrationError(toolkit::VersionControlEventArgs(message, failure, side));
            }
        } catch (const std::exception& e) {
            TraceManager::TraceError("session '" + Id() + "': a migration error handler failed: " + e.what());
        }
        // Comes after the events, and also after a handler that failed with a std::exception, so
        // the session still ends as aborted.
        Abort();
    }
}

} // namespace vantrel::framework
