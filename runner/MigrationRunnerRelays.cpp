// How MigrationRunner turns the sessions' events into its three events.

#include "runner/MigrationRunner.h"

#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"
#include "platform/toolkit/WorkItemSession.h"
#include "runner/detail/MigrationRunnerControl.h"

#include <algorithm>

namespace vantrel::runner {

namespace {

// An exception_ptr does not show its type, so the failure is rethrown and caught again to learn
// it. The null test must come first: rethrowing a null exception_ptr is undefined behaviour.
bool IsNothingToMigrate(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const toolkit::NothingToMigrateException&) {
        return true;
    } catch (...) {
        return false;
    }
}

using toolkit::ChangeGroupEventArgs;
using toolkit::GroupProcessedEventArgs;
using toolkit::MigrationEventArgs;
using toolkit::MigrationSessionEventArgs;
using toolkit::PhaseStartEventArgs;
using toolkit::VersionControlEventArgs;
using Session = toolkit::VersionControlSession;

// An empty part leaves no stray separator. For session A, "analysed" with "changeset 7" gives
// "Session 'A': analysed: changeset 7"; an empty `what` gives "Session 'A': changeset 7", and an
// empty description ends the text after `what`.
std::string WithDescription(const Session& session, const std::string& what, const std::string& description) {
    std::string text = "Session '" + session.Id() + "': " + what;
    if (!description.empty()) {
        text += (what.empty() ? "" : ": ") + description;
    }
    return text;
}

// Needs a non-null failure; RelayGeneral tests for that before it calls. Handlers are tried top
// down, so a MigrationException gives its FullMessage and does not fall to the shorter what()
// below.
std::string FullText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const toolkit::MigrationException& e) {
        return e.FullMessage();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a failure of an unknown type";
    }
}

} // namespace

// The level depends only on whether the event carries an exception: with one it is Error, and the
// failure's text follows on a new line; without one it is Info, whatever the description says.
void MigrationRunner::RelayGeneral(const std::string& sender, const MigrationEventArgs& e) {
    std::string text = e.Time().ToUtc().ToIsoString() + " " + sender + ": " + e.Description();
    if (e.Exception()) {
        Report(RunnerMessageLevel::Error, text + "\n" + FullText(e.Exception()));
    } else {
        Report(RunnerMessageLevel::Info, text);
    }
}

// Called from the MigratingChangeComplete handler, which also runs for groups that failed, so
// groups in any status but Complete are turned away first. Several sessions' threads can be here
// at once, hence the atomic counters and the lock around the set.
void MigrationRunner::CountMigrated(const std::shared_ptr<toolkit::ChangeGrouping>& group) {
    if (!group || group->Status() != toolkit::ChangeStatus::Complete) {
        return;
    }
    const auto& actions = group->Actions();
    // all_of is true for an empty list, so without the first test a group with no actions would
    // count as a label. One other action makes the group a changeset: two Label actions and an
    // Edit add 1 to the changesets and nothing to the labels.
    const bool labels =
        !actions.empty() && std::all_of(actions.begin(), actions.end(), [](const auto& action) {
            return action->Action() == toolkit::ChangeAction::Label ||
                   action->Action() == toolkit::ChangeAction::DeleteLabel;
        });
    if (!labels) {
        ++m_changesetsMigrated;
        return;
    }
    std::lock_guard lock(m_labelsCountedMutex);
    // emplace reports true only for a pair not yet in the set. A label migrated as three groups of
    // one name in one session therefore adds 1, while the same name in another session adds 1
    // more.
    if (m_labelsCounted.emplace(group->SessionId(), group->Name()).second) {
        ++m_labelsMigrated;
    }
}

// The helper lambdas below are locals that are gone when this method returns, so the handlers copy
// them instead of referring to them. The handlers also keep `this`, which is why their connections
// go into m_connections and end with the runner.
void MigrationRunner::HookVersionControlSession(Session& session) {
    using Level = RunnerMessageLevel;
    auto& c = m_connections;
    const auto info = [this](const Session& s, const std::string& what, const std::string& description) {
        // Tested before the text is built, since this runs at least twice per changeset; errors
        // are rare enough to go without the test.
        if (Reports(Level::Info)) {
            Report(Level::Info, WithDescription(s, what, description));
        }
    };
    const auto error = [this](const Session& s, const std::string& what, const std::string& description) {
        Report(Level::Error, WithDescription(s, what, description));
    };
    // Passes false for `incremental`: the counts at the start of a phase replace the subscriber's
    // totals, and later events add to them. A phase without statistics leaves the totals as they
    // are.
    const auto phaseStatistics = [this](Session& s, const PhaseStartEventArgs& e) {
        if (e.Stats()) {
            Relay(StatisticsUpdated, s, *e.Stats(), false);
        }
    };

    // Adds what the analysis produced to the pending count. With totals of 5 pending and 0 done, a
    // count of 1 gives 6 and 0; each completed group then moves one over by {-1, 1}, so two of
    // them give 4 and 2.
    c.push_back(
        session.AnalyzingChangeComplete.Connect([this, info](Session& s, const GroupProcessedEventArgs& e) {
            info(s, "analysed", e.Description());
            Relay(StatisticsUpdated, s, toolkit::Statistics{e.Count(), 0}, true);
        }));
    c.push_back(session.AnalyzingChangeStarting.Connect(
        [info](Session& s, const VersionControlEventArgs& e) { info(s, "analysing", e.Description()); }));
    c.push_back(
        session.MigratingChangeComplete.Connect([this, info](Session& s, const ChangeGroupEventArgs& e) {
            info(s, "", e.Description());
            CountMigrated(e.ChangeGroup());
            // Also for a group that failed: it leaves the pending ones either way.
            Relay(StatisticsUpdated, s, toolkit::Statistics{-1, 1}, true);
        }));
    c.push_back(
        session.MigratingChangeStarting.Connect([this, info](Session& s, const ChangeGroupEventArgs& e) {
            info(s, "", e.Description());
            Relay(ChangeGroupStarting, s, e.ChangeGroup());
        }));
    c.push_back(
        session.AnalysisStarting.Connect([info, phaseStatistics](Session& s, const PhaseStartEventArgs& e) {
            info(s, "the analysis starts", "");
            phaseStatistics(s, e);
        }));
    c.push_back(session.AnalysisError.Connect([error](Session& s, const VersionControlEventArgs& e) {
        error(s, "the analysis failed", e.Description());
    }));
    c.push_back(session.AnalysisAborted.Connect([error](Session& s, const VersionControlEventArgs& e) {
        error(s, "the analysis was aborted", e.Description());
    }));
    c.push_back(session.AnalysisComplete.Connect(
        [info](Session& s, const VersionControlEventArgs&) { info(s, "the analysis is complete", ""); }));
    c.push_back(
        session.MigrationStarting.Connect([info, phaseStatistics](Session& s, const PhaseStartEventArgs& e) {
            info(s, "the migration starts", "");
            phaseStatistics(s, e);
        }));
    c.push_back(session.MigrationError.Connect([error, info](Session& s, const VersionControlEventArgs& e) {
        // The framework ends a run that found nothing new the way it ends a failed one; it is
        // not a failure to the user.
        if (IsNothingToMigrate(e.Exception())) {
            info(s, "", e.Description());
            return;
        }
        error(s, "the migration failed", e.Description());
    }));
    c.push_back(session.MigrationAborted.Connect([error](Session& s, const VersionControlEventArgs& e) {
        error(s, "the migration was aborted", e.Description());
    }));
    c.push_back(session.MigrationComplete.Connect(
        [info](Session& s, const VersionControlEventArgs&) { info(s, "the migration is complete", ""); }));
    // The setting is read once, while hooking, so a change made to it afterwards connects nothing.
    // A host must make it earlier, for example in the configuration-loaded handler.
    if (session.Settings().GetValue(LoggingModeKey, "Normal") == VerboseLoggingMode) {
        const auto download = [this](const std::string& what) {
            return [this, what](Session& s, const VersionControlEventArgs& e) {
                // Built whatever the lowest reported level is, because the trace gets the text
                // too.
                const std::string text = WithDescription(s, what, e.Description());
                Report(Level::Info, text);
                toolkit::TraceManager::TraceInformation(text);
            };
        };
        c.push_back(session.MigrationDownloadStarted.Connect(download("download started")));
        c.push_back(session.MigrationDownloadCompleted.Connect(download("download completed")));
    }

    // Makes one handler per event. With `ends`, SessionEnded is set after the message has been
    // relayed, so whoever wakes on it finds the session's last message already passed on.
    // SessionError does not count as an end.
    const auto general = [this](bool ends) {
        return [this, ends](Session& s, const MigrationEventArgs& e) {
            RelayGeneral("session '" + s.Id() + "' (" + s.ProviderId() + ")", e);
            if (ends) {
                m_control->SessionEnded.Set();
            }
        };
    };
    // Sets the same event as the two handlers made with general(true), so one Set must not be
    // counted as one ended session.
    c.push_back(session.RunEnded.Connect([this](Session&) { m_control->SessionEnded.Set(); }));
    c.push_back(session.SessionAborted.Connect(general(true)));
    c.push_back(session.SessionComplete.Connect(general(true)));
    c.push_back(session.SessionError.Connect(general(false)));
    c.push_back(session.SessionStart.Connect(general(false)));
    c.push_back(session.SessionMessage.Connect(general(false)));
}

// Work-item events become messages only: no handler here updates statistics, the migrated counts
// or SessionEnded. A failed migration or a field conflict is reported as Error only when its event
// carries an exception.
void MigrationRunner::HookWorkItemSession(toolkit::WorkItemSession& session) {
    auto& c = m_connections;
    const auto general = [this](toolkit::WorkItemSession& s, const MigrationEventArgs& e) {
        RelayGeneral("work-item session '" + s.Id() + "' (" + s.ProviderId() + ")", e);
    };
    c.push_back(session.WorkItemMigrationStart.Connect(general));
    c.push_back(session.WorkItemMigrationComplete.Connect(general));
    c.push_back(session.WorkItemAnalysisComplete.Connect(general));
    c.push_back(session.WorkItemMigrationFailed.Connect(general));
    c.push_back(session.WorkItemFieldConflict.Connect(general));
}

} // namespace vantrel::runner
