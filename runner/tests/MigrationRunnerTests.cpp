/*
 * Runs whole migrations inside the test process and judges them by the returned status, the
 * relayed events and a text comparison of source and target history. A typical test adds its
 * targets, writes the configuration, shortens the poll interval, connects a Recorder and only then
 * calls RunConfiguration, which returns when the sessions have ended. The expected numbers follow
 * from the demo source: changesets 1 and 2 set up the collection and team project, and 3 to 9 give
 * seven change groups. An untouched target therefore stands at changeset 2 and a fully migrated
 * one at 9.
 */
#include "MigrationRunnerTestSupport.h"

#include "runner/MigrationRunner.h"
#include "runner/MigrationRunnerResources.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include <atomic>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace vantrel::runner {
namespace {

using testing::MigrationFolder;
using testing::Recorder;
using testing::SessionSpec;

// Key of a session setting that holds the demo converter before a group, which leaves a stop
// request time to arrive between two groups.
constexpr const char* PauseKey = "DemoPauseBeforeGroupSeconds";

// The source's own history, as the target must show it after a full migration.
std::string ExpectedTarget(MigrationFolder& folder) {
    // The source is read when this is called, so changesets added by ExtendSource are included.
    // The text holds owners, comments, dates, changes and file contents, so a target that differs
    // in any of them fails the comparison.
    return folder.Describe("source");
}

TEST(MigrationRunner, RunsTwoSessionsIntoTheirTargetsAndRelaysTheirCounts) {
    // Targets must be added before the configuration is written, because its server list is built
    // from those known at that moment.
    MigrationFolder folder;
    folder.AddTarget("first");
    folder.AddTarget("second");
    const auto config =
        folder.WriteConfiguration({{"one", folder.Source(), "first"}, {"two", folder.Source(), "second"}});

    MigrationRunner runner;
    // The default interval is 60 seconds; one second lets the run notice soon that its sessions
    // have ended.
    runner.SetPollIntervalSeconds(1);
    // Connected before the run so that no event is missed. It is declared after the runner and so
    // destroyed first, which drops its subscriptions while the runner still exists.
    Recorder recorder(runner);
    std::ostringstream console;
    runner.SetConsole(console);

    EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::Succeeded);
    EXPECT_EQ(folder.Describe("first"), ExpectedTarget(folder));
    EXPECT_EQ(folder.Describe("second"), ExpectedTarget(folder));
    ASSERT_NE(runner.Configuration(), nullptr);

    const auto totals = recorder.RunningTotals();
    ASSERT_EQ(totals.size(), 2u);
    for (const char* session : {"one", "two"}) {
        // Analysis adds seven pending groups and each migrated group moves one across, so the
        // totals end at 7 - 7 = 0 pending and 7 processed for each session, with no mixing between
        // the two.
        EXPECT_EQ(totals.at(session).Pending, 0) << session;
        EXPECT_EQ(totals.at(session).Processed, 7) << session;
        EXPECT_TRUE(recorder.HasMessage(RunnerMessageLevel::Info,
                                        "Session '" + std::string(session) + "' is complete"))
            << session;
    }
    // Progress goes to the subscribers; a successful run in this mode prints nothing on the
    // console.
    EXPECT_TRUE(console.str().empty()) << console.str();
}

TEST(MigrationRunner, RelaysStatisticsWithTheIncrementFlagAndEveryGroupBeforeItIsMigrated) {
    MigrationFolder folder;
    folder.AddTarget("target");
    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});

    MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    Recorder recorder(runner);
    // A subscriber that is removed before the run is never called.
    std::atomic<int> removedCalls{0};
    {
        // The connection object ends with this block, and that alone removes the subscription. The
        // counter is atomic because a call, if one came, would be made on a session's thread.
        auto removed = runner.StatisticsUpdated.Connect(
            [&](toolkit::VersionControlSession&, const toolkit::Statistics&, bool) { ++removedCalls; });
    }
    // A subscriber that fails never fails the session whose thread relayed to it.
    auto failing = runner.ChangeGroupStarting.Connect(
        [](toolkit::VersionControlSession&, const std::shared_ptr<toolkit::ChangeGrouping>&) {
            // Thrown on the session's own thread in front of every group, yet the run must still
            // succeed and the target must be complete.
            throw std::runtime_error("the display broke");
        });
    ASSERT_EQ(runner.RunConfiguration(config), MigrationRunner::Succeeded);
    EXPECT_EQ(removedCalls.load(), 0);
    EXPECT_EQ(folder.Describe("target"), ExpectedTarget(folder));

    // Phase starts give absolute counts once the session has groups (the first analysis has
    // none to count); every analysed changeset adds its groups as pending (none for the
    // collection's and the team project's own changesets); every migrated group moves one from
    // pending to processed.
    std::vector<std::string> seen;
    // Writes each event as a sign, pending and processed: "+" for an increment, "=" for an
    // absolute count. "+-1/1" thus means one pending group fewer and one processed group more.
    for (const auto& e : recorder.Statistics()) {
        seen.push_back(std::string(e.Incremental ? "+" : "=") + std::to_string(e.Pending) + "/" +
                       std::to_string(e.Processed));
    }
    // Replayed, the nine analysis events add up to 7/0, the absolute event confirms 7/0, and seven
    // moves lead to 0/7. With a single session the order is fixed, so the whole list can be
    // compared.
    const std::vector<std::string> expected = {"+0/0",  "+0/0",  "+1/0",  "+1/0",  "+1/0",  "+1/0",  "+1/0",
                                               "+1/0",  "+1/0", // changesets 1 to 9
                                               "=7/0",          // migration starts
                                               "+-1/1", "+-1/1", "+-1/1", "+-1/1", "+-1/1", "+-1/1", "+-1/1"};
    EXPECT_EQ(seen, expected);
    // Changesets 1 and 2 yield no groups, so the names start at C3.
    EXPECT_EQ(recorder.Groups(), (std::vector<std::string>{"demo:C3", "demo:C4", "demo:C5", "demo:C6",
                                                           "demo:C7", "demo:C8", "demo:C9"}));

    // A second run finds nothing new: the counts start from the stored groups and nothing moves.
    MigrationRunner again;
    // The same configuration file leads to the same database in the folder, and that is how a new
    // runner knows what was migrated before.
    again.SetPollIntervalSeconds(1);
    Recorder second(again);
    ASSERT_EQ(again.RunConfiguration(config), MigrationRunner::Succeeded);
    EXPECT_EQ(folder.Describe("target"), ExpectedTarget(folder));
    EXPECT_TRUE(second.Groups().empty());
    // No group moves in this run, so the 7 can only come from an absolute count read from the
    // stored groups.
    EXPECT_EQ(second.RunningTotals().at("demo").Processed, 7);
    EXPECT_EQ(second.RunningTotals().at("demo").Pending, 0);
}

TEST(MigrationRunner, MigratesChangesOfWholeFoldersAsTheSourceRecordsThem) {
    MigrationFolder folder;
    // Must come before the run, as the added changesets are part of what is to be migrated.
    folder.ExtendSource("folder-changes.tfs");
    folder.AddTarget("target");
    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
    MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    ASSERT_EQ(runner.RunConfiguration(config), MigrationRunner::Succeeded);
    // Renamed, deleted, brought back and branched with an edit below: the same changes, item by item.
    EXPECT_EQ(folder.Describe("target"), ExpectedTarget(folder));
    // The demo's 9 changesets plus 6 from the script; each source changeset becomes exactly one in
    // the target, so the numbers agree.
    EXPECT_EQ(folder.LatestChangeset("target"), 15);
}

TEST(MigrationRunner, AStoppedRunKeepsWhatItMigratedAndTheNextRunResumesThere) {
    struct Case {
        const char* Name;
        // Called from a statistics handler on a session's thread while the run is in progress, so
        // a request must not need the thread that called RunConfiguration.
        std::function<void(MigrationRunner&)> Request;
    };
    const Case cases[] = {
        {"stop", [](MigrationRunner& runner) { runner.StopAllSessions(); }},
        {"abort", [](MigrationRunner& runner) { runner.AbortAllSessions(); }},
        {"a thread's unhandled failure",
         [](MigrationRunner&) {
             // Static and given no runner: the report reaches the running one because it is alive,
             // and must have the same effect as a direct stop.
             MigrationRunner::ReportUnhandledFailure(
                 std::make_exception_ptr(std::runtime_error("worker failed")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MigrationFolder folder;
        folder.AddTarget("target");
        // The pause before the second group ends only when the session is asked to stop.
        const auto paused =
            folder.WriteConfiguration({{"demo", folder.Source(), "target", true, {{PauseKey, "600"}}}});

        MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        Recorder recorder(runner);
        // The returned connection has to be kept in a variable; dropping it would end the
        // subscription at once.
        auto stopAfterFirst = runner.StatisticsUpdated.Connect(
            [&](toolkit::VersionControlSession&, const toolkit::Statistics& statistics, bool incremental) {
                // Analysis events carry 0 processed and phase starts are not incremental, so this
                // matches only "+-1/1", the moment the first group is done. The pause then keeps
                // the second group from starting before the request takes effect.
                if (incremental && statistics.Processed == 1) {
                    c.Request(runner);
                }
            });
        // An orderly stop also ends with SessionAborted, so this status does not by itself mean
        // that a session failed.
        EXPECT_EQ(runner.RunConfiguration(paused), MigrationRunner::SessionAborted);
        EXPECT_TRUE(runner.IsStopRequested());
        EXPECT_TRUE(
            recorder.HasMessage(RunnerMessageLevel::Info, MigrationRunnerResources::StopAllSessions()));
        // One stop interval: 1 / 10 is raised to 5.
        EXPECT_EQ(runner.PollIntervalSeconds(), 5);
        // Only the first group reached the target.
        EXPECT_EQ(folder.LatestChangeset("target"), 3);

        // Replaces the same file, now without the pause. The session id and the database stay as
        // they were, which lets the next run find the stored progress.
        const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
        // A new runner is needed because the first keeps its stop request; one created after the
        // request starts without it.
        MigrationRunner resumed;
        resumed.SetPollIntervalSeconds(1);
        Recorder after(resumed);
        EXPECT_EQ(resumed.RunConfiguration(config), MigrationRunner::Succeeded);
        EXPECT_EQ(folder.Describe("target"), ExpectedTarget(folder));
        // C3 is not announced again, and the equal histories above show that it was not migrated
        // twice either.
        EXPECT_EQ(after.Groups(), (std::vector<std::string>{"demo:C4", "demo:C5", "demo:C6", "demo:C7",
                                                            "demo:C8", "demo:C9"}));
    }
}

TEST(MigrationRunner, ASessionThatAbortsGivesTwoWhileTheOthersRunToTheirEnd) {
    struct Case {
        const char* Name;
        bool MissingSource;    // else the session has no mapping and its start fails
        const char* ErrorText; // part of the Error message relayed for the broken session
    };
    const Case cases[] = {
        {"its source collection is missing", true, "no-such-collection"},
        {"its start fails", false, "has no folder mappings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MigrationFolder folder;
        folder.AddTarget("good");
        folder.AddTarget("bad");
        SessionSpec broken{"broken", folder.Source(), "bad"};
        // The two faults strike at different points: one session cannot reach its source
        // collection, the other is refused at its start for want of a mapping. Both must end in
        // the same status.
        if (c.MissingSource) {
            broken.Source = folder.Path() + "/no-such-collection";
        } else {
            broken.Mapped = false;
        }
        // The broken session comes first: the one after it still starts and runs to its end.
        const auto config = folder.WriteConfiguration({broken, {"fine", folder.Source(), "good"}});
        MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        Recorder recorder(runner);
        EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::SessionAborted);
        EXPECT_TRUE(recorder.HasMessage(RunnerMessageLevel::Error, c.ErrorText));
        EXPECT_EQ(folder.Describe("good"), ExpectedTarget(folder));
        // The broken session's target still holds only its team project, so nothing was written
        // before the failure.
        EXPECT_EQ(folder.LatestChangeset("bad"), 2);
    }
}

TEST(MigrationRunner, MessagesBelowTheLowestReportedLevelAreNotRelayed) {
    MigrationFolder folder;
    folder.AddTarget("good");
    folder.AddTarget("bad");
    SessionSpec broken{"broken", folder.Source(), "bad"};
    broken.Source = folder.Path() + "/no-such-collection";
    const auto config = folder.WriteConfiguration({broken, {"fine", folder.Source(), "good"}});
    MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    // Set before the run so that the messages of the session start are filtered as well.
    runner.SetLowestReportedLevel(RunnerMessageLevel::Warning);
    Recorder recorder(runner);
    EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::SessionAborted);
    EXPECT_TRUE(recorder.HasMessage(RunnerMessageLevel::Error, "no-such-collection"));
    // The healthy session reports its completion at Info level when nothing is filtered, so this
    // loop does test the filter.
    for (const auto& [level, text] : recorder.Messages()) {
        EXPECT_NE(level, RunnerMessageLevel::Info) << text;
    }
    EXPECT_EQ(folder.Describe("good"), ExpectedTarget(folder)) << "the sessions run as before";
    EXPECT_EQ(recorder.RunningTotals().at("fine").Processed, 7) << "statistics are relayed as before";
}

// The runner itself has every converter session check its source-system client, whatever host
// runs it; a session whose client is missing does not start, the others do.
TEST(MigrationRunner, EverySessionChecksItsClientWhenItStarts) {
    // Both sessions are alike, so only the answer of the client check can make their results
    // differ.
    MigrationFolder folder;
    folder.AddTarget("first");
    folder.AddTarget("second");
    const auto config =
        folder.WriteConfiguration({{"one", folder.Source(), "first"}, {"two", folder.Source(), "second"}});
    MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    std::vector<std::string> checked;
    std::mutex lock;
    // A returned text refuses the session and becomes its error message; no value lets it start.
    // The lock covers calls that may come from different session threads.
    runner.SetClientCheck([&](const std::string& plugin) -> std::optional<std::string> {
        std::lock_guard guard(lock);
        checked.push_back(plugin);
        // Refuses the first caller only. The checks on the targets below expect that to be session
        // "one", so they rely on the sessions being checked in configuration order.
        if (checked.size() == 1) {
            return std::string("the sample client is not installed");
        }
        return std::nullopt;
    });
    Recorder recorder(runner);
    EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::SessionAborted);
    // The run has ended, so the list can be read without the lock. Two entries show that the
    // refusal of one session did not spare the other its check.
    ASSERT_EQ(checked.size(), 2u);
    // The check is given the plug-in module and not the provider id "Demo", so a host can tell
    // from it which converter is about to start.
    EXPECT_NE(checked[0].find("vantrel_demo_converter"), std::string::npos) << checked[0];
    EXPECT_TRUE(recorder.HasMessage(RunnerMessageLevel::Error, "the sample client is not installed"));
    EXPECT_EQ(folder.LatestChangeset("first"), 2);
    EXPECT_EQ(folder.Describe("second"), ExpectedTarget(folder));
    // One session failed: the run failed, whatever the other migrated.
    EXPECT_EQ(runner.Summary().Changesets, 7);
    // The 7 changesets of the other session are counted in the summary but do not soften its
    // status.
    EXPECT_EQ(runner.Summary().ExitStatus(), RunSummary::Failed);
}

TEST(MigrationRunner, ABrokenConfigurationStartsNothingAndNamesTheFile) {
    struct Case {
        const char* Name;
        const char* Content; // null: no file
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"not well-formed", "<Migration><VC>"},
        {"wrong root", "<Configuration />"},
        {"unknown plug-in module",
         "<Migration><Providers><Provider Id=\"P\"><Type>no_such_module:Factory</Type></Provider></Providers>"
         "<VC><Sessions><Session Id=\"s\" Provider=\"P\"><Source Server=\"x\" /></Session></Sessions></VC>"
         "</Migration>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A plain temporary folder is enough, because the run must end before any collection is
        // opened.
        core::TemporaryFolder folder;
        const std::string path = folder.Path() + "/broken.xml";
        // Without content no file is written, which leaves the path pointing at nothing for the
        // first case.
        if (c.Content) {
            core::WriteFileAtomically(path, c.Content);
        }
        MigrationRunner runner;
        Recorder recorder(runner);
        std::ostringstream console;
        runner.SetConsole(console);
        EXPECT_EQ(runner.RunConfiguration(path), MigrationRunner::NotStarted);
        // This goes to the console and carries the full path, so the user can see which file was
        // rejected.
        EXPECT_NE(console.str().find(MigrationRunnerResources::ConfigFileError(path)), std::string::npos)
            << console.str();
        // A configuration that failed to load is not kept, so callers must expect null here after
        // NotStarted.
        EXPECT_EQ(runner.Configuration(), nullptr);
        EXPECT_TRUE(recorder.Statistics().empty());
    }
}

TEST(MigrationRunner, ADatabaseThatCannotBePreparedStartsNothing) {
    MigrationFolder folder;
    folder.AddTarget("target");
    // The database file is a folder: the schema cannot be created there.
    core::CreateDirectories(folder.Path() + "/not-a-file.db");
    // Replaces the default database element and has to precede WriteConfiguration, which copies
    // the element into the file. The relative file name must resolve to the configuration's folder
    // to hit the directory made above.
    folder.SetDatabaseElement("<Database Provider=\"sqlite\"><ConnectionString>File=not-a-file.db"
                              "</ConnectionString></Database>");
    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
    MigrationRunner runner;
    Recorder recorder(runner);
    EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::NotStarted);
    // Unlike a broken configuration file, this failure is relayed to the subscribers as an Error.
    EXPECT_TRUE(
        recorder.HasMessage(RunnerMessageLevel::Error, "The migration database could not be prepared"));
    EXPECT_EQ(folder.LatestChangeset("target"), 2);
    // The configuration itself was loaded, so it can be inspected after NotStarted. The session
    // was never started and so does not count as aborted.
    EXPECT_FALSE(runner.Configuration()->VC()->Find("demo")->Session->IsAborted());
}

TEST(MigrationRunner, RelaysDownloadsOnlyWhenTheLoggingModeIsExactlyVerbose) {
    struct Case {
        const char* Mode; // null: no setting
        bool Relayed;
    };
    // "verbose" must not match here, although running modes are matched without regard to case.
    const Case cases[] = {{"Verbose", true}, {"verbose", false}, {"Normal", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode ? c.Mode : "(absent)");
        MigrationFolder folder;
        folder.AddTarget("target");
        SessionSpec session{"demo", folder.Source(), "target"};
        if (c.Mode) {
            session.Settings.emplace_back("LoggingMode", c.Mode);
        }
        const auto config = folder.WriteConfiguration({session});
        MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        Recorder recorder(runner);
        ASSERT_EQ(runner.RunConfiguration(config), MigrationRunner::Succeeded);
        // The text includes the version, ";C3", so the message must belong to the file as of the
        // first migrated changeset. Comparing with Relayed checks presence and absence in one
        // step.
        EXPECT_EQ(recorder.HasMessage(RunnerMessageLevel::Info,
                                      "download started: Downloading $/Sample/main/readme.txt;C3"),
                  c.Relayed);
        EXPECT_EQ(recorder.HasMessage(RunnerMessageLevel::Info, "download completed: Downloaded"), c.Relayed);
    }
}

TEST(MigrationRunner, RelaysWorkItemSessionsAfterTheVersionControlOnes) {
    MigrationFolder folder;
    folder.AddTarget("target");
    // Like targets, work-item sessions only reach configurations written afterwards.
    folder.AddWorkItemSession("tickets");
    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
    MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    Recorder recorder(runner);
    EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::Succeeded);
    EXPECT_EQ(folder.Describe("target"), ExpectedTarget(folder));
    // Picks the two start messages out of everything relayed and keeps their order. The version
    // line marks the start of the version-control session.
    std::vector<std::string> starts;
    for (const auto& [level, text] : recorder.Messages()) {
        if (text.find("Demo converter version") != std::string::npos) {
            starts.push_back("demo");
        }
        if (text.find("work-item session 'tickets' (Demo): Work-item session 'tickets' starts.") !=
            std::string::npos) {
            EXPECT_EQ(level, RunnerMessageLevel::Info);
            starts.push_back("tickets");
        }
    }
    // Comparing the whole list also rules out a session that starts twice.
    EXPECT_EQ(starts, (std::vector<std::string>{"demo", "tickets"}));
}

TEST(MigrationRunner, AnUnknownRunningModeStartsNoSession) {
    MigrationFolder folder;
    folder.AddTarget("target");
    // The mode is written to the file unchecked, so it is the runner that has to reject it.
    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}}, "Sideways");
    MigrationRunner runner;
    Recorder recorder(runner);
    std::ostringstream console;
    runner.SetConsole(console);
    EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::NotStarted);
    EXPECT_NE(console.str().find(MigrationRunnerResources::UnknownRunningMode("Sideways")), std::string::npos)
        << console.str();
    // The rejection appears on the console only; subscribers hear nothing because no session was
    // touched.
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_EQ(folder.LatestChangeset("target"), 2);
    // The mode is judged after loading, so the configuration and its session exist, but the
    // session is neither running nor aborted.
    const auto* session = runner.Configuration()->VC()->Find("demo");
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->Session->IsRunning());
    EXPECT_FALSE(session->Session->IsAborted());
}

TEST(MigrationRunner, RunningModesAreMatchedIgnoringCase) {
    struct Case {
        const char* Mode;
        // Tells whether the mode includes the direction from the source to TFS. The run succeeds
        // either way, even when there is nothing to do.
        bool Migrates;
        bool ServiceLine;
    };
    const Case cases[] = {
        {"full", true, false}, {"SOURCE", true, false}, {"Service", true, true},
        {"tfs", false, false}, // only the way back from TFS, which this converter does not provide
        {"", true, false},     // absent: the default mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        MigrationFolder folder;
        folder.AddTarget("target");
        const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}}, c.Mode);
        MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        std::ostringstream console;
        runner.SetConsole(console);
        EXPECT_EQ(runner.RunConfiguration(config), MigrationRunner::Succeeded);
        // 9 is the complete history; 2 is the team project alone, as AddTarget left it.
        EXPECT_EQ(folder.LatestChangeset("target"), c.Migrates ? 9 : 2);
        // The service notice must appear for that mode and be absent for the others, so both
        // outcomes are checked.
        EXPECT_EQ(console.str().find(MigrationRunnerResources::ServiceModeSelected()) != std::string::npos,
                  c.ServiceLine);
    }
}

TEST(MigrationRunner, AConfigurationWithoutSessionsEndsAtOnce) {
    core::TemporaryFolder folder;
    const std::string path = folder.Path() + "/empty.xml";
    core::WriteFileAtomically(
        path, "<Migration><Database Provider=\"sqlite\"><Name>m</Name></Database></Migration>");
    MigrationRunner runner; // default interval: a wait would last a minute
    EXPECT_EQ(runner.RunConfiguration(path), MigrationRunner::Succeeded);
    // No stop was requested, so the interval was not shortened and keeps its default.
    EXPECT_EQ(runner.PollIntervalSeconds(), 60);
    // The run leaves its configuration and database current in the process. MigrationFolder would
    // clear them in its destructor; without it the test has to do so itself, or later tests would
    // find them.
    toolkit::MigrationConfiguration::SetCurrent(nullptr);
    toolkit::DataAccessManager::SetCurrent(nullptr);
}

TEST(MigrationRunner, RefusesPollIntervalsThatWouldSpinOrNeverReturn) {
    struct Case {
        int Seconds;
        bool Accepted;
    };
    // Both limits are inclusive: 1 and the maximum are accepted, while 0 and the maximum plus 1
    // are not. The last value is the largest 32-bit int.
    const Case cases[] = {{-1, false},
                          {0, false},
                          {1, true},
                          {MigrationRunner::MaxPollIntervalSeconds, true},
                          {MigrationRunner::MaxPollIntervalSeconds + 1, false},
                          {2147483647, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seconds);
        MigrationRunner runner;
        if (c.Accepted) {
            runner.SetPollIntervalSeconds(c.Seconds);
            EXPECT_EQ(runner.PollIntervalSeconds(), c.Seconds);
        } else {
            // A refused value must leave the earlier setting alone, here the default of 60.
            EXPECT_THROW(runner.SetPollIntervalSeconds(c.Seconds), std::invalid_argument);
            EXPECT_EQ(runner.PollIntervalSeconds(), 60);
        }
    }
}

TEST(MigrationRunner, AnUnhandledFailureStopsLiveRunnersOnly) {
    // A destroyed runner has to leave the set that failure reports are sent to; otherwise the
    // report below would reach an object that no longer exists.
    auto gone = std::make_unique<MigrationRunner>();
    gone.reset();
    MigrationRunner live;
    MigrationRunner other;
    // Reports made by earlier tests in the same process must not affect a runner created later.
    EXPECT_FALSE(live.IsStopRequested());
    // Neither runner is running a configuration, yet both must take the request: it is recorded in
    // each live runner and does not depend on active sessions.
    MigrationRunner::ReportUnhandledFailure(std::make_exception_ptr(std::runtime_error("a worker failed")));
    EXPECT_TRUE(live.IsStopRequested());
    EXPECT_TRUE(other.IsStopRequested());
}

} // namespace
} // namespace vantrel::runner
