// A migration killed with SIGKILL at random points and run again ends with the same target as an
// uninterrupted run: the same number of changesets with the same changes and trees.
#include "converters/tfs/tests/TfsMigrationTestSupport.h"
#include "platform/core/Sqlite.h"
#include "platform/toolkit/testing/KilledRuns.h"
#include "platform/toolkit/testing/QuietRun.h"
#include "runner/MigrationRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>

namespace vantrel::converters::tfs::testing {
namespace {

// 200 check-ins (after the authors and the team project of target.tfs) over a few folders: adds, edits,
// renames, deletes, undeletes and a branch.
std::string GeneratedHistory() {
    std::ostringstream script;
    // These two lists mirror the state of the source while the script is written, so that each
    // edit, rename, delete or undelete names a file in the right state at that step.
    std::vector<std::string> live;
    std::vector<std::string> deleted;
    // The counter is never reset or reused, so an added file cannot collide with an earlier one,
    // even a deleted one.
    int next = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string folder = "$/Sample/main/d" + std::to_string(i % 4);
        // This test comes first and wins over the later ones: step 85 is a multiple of 17 but
        // adds, and step 115 is a multiple of 23 but adds. The size check keeps at least five live
        // files for the branches below, which index by modulo.
        if (i < 20 || i % 5 == 0 || live.size() < 5) {
            live.push_back(folder + "/f" + std::to_string(next++) + ".txt");
            script << "add " << live.back() << " \"first " << i << "\\n\"\n";
        } else if (i == 101) {
            // The branched copies are not entered in the live list, so later steps go on working
            // below main.
            script << "branch $/Sample/main $/Sample/release\n";
        } else if (i % 17 == 0) {
            // At step 34 there are 23 live files, so index 11 is taken: d0/f12.txt becomes
            // d0/r34.txt. The folder is kept and the step number makes the new name unique.
            auto& path = live[static_cast<std::size_t>(i) % live.size()];
            const std::string renamed = path.substr(0, path.rfind('/')) + "/r" + std::to_string(i) + ".txt";
            script << "rename " << path << " " << renamed << "\n";
            // The reference points into the live list, so the old name has to be in the script
            // before this assignment overwrites it.
            path = renamed;
        } else if (i % 23 == 0) {
            // The iterator is read for the script and the deleted list before the erase
            // invalidates it.
            const auto position =
                live.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) % live.size());
            script << "delete " << *position << "\n";
            deleted.push_back(*position);
            live.erase(position);
        } else if (i % 23 == 1 && !deleted.empty()) {
            // The last deleted file returns first. Step 23 deletes and step 24 restores, but step
            // 70 adds instead of restoring, so the file deleted at 69 waits until step 116.
            script << "undelete " << deleted.back() << "\n";
            live.push_back(deleted.back());
            deleted.pop_back();
        } else {
            // Both edits fall into one check-in and must hit different files. With at least five
            // live files, an offset of 3 cannot wrap round to the same index.
            script << "edit " << live[static_cast<std::size_t>(i) % live.size()] << " \"edit " << i
                   << "\\n\"\n";
            script << "edit " << live[static_cast<std::size_t>(i + 3) % live.size()] << " \"edit " << i
                   << "b\\n\"\n";
        }
        // Steps lie one hour apart, so dates rise strictly with the check-in order; step 25 is
        // dated 2010-01-02 at 01:00.
        const auto date =
            core::DateTime::FromUtcParts(2010, 1, 1).AddSeconds(static_cast<std::int64_t>(i) * 3600);
        script << "checkin owner=" << (i % 2 ? "bob" : "ann") << " date=" << date.ToIsoString()
               << " \"change " << i << "\"\n";
    }
    return script.str();
}

using toolkit::testing::WaitForExit;

pid_t StartRun(const std::string& configuration, const std::string& log) {
    // The migration runs in a process of its own, so it can be killed without taking the test down
    // with it.
    return toolkit::testing::StartQuietRun(VANTREL_BINARY_DIR "/bin/vantrel-run", configuration, log);
}

std::vector<ChangesetView> TargetHistory(const std::string& folder, int after) {
    auto collection = OpenCollection(folder);
    return Changesets(collection->GetVersionControlServer(), "$/Sample", after);
}

TEST(KilledMigration, ResumesToTheSameTargetAsAnUninterruptedRun) {
    TfsMigration migration("target.tfs"); // the history comes next
    const std::string script = migration.Path() + "/history.tfs";
    core::WriteFileAtomically(script, GeneratedHistory());
    {
        // The block closes the source collection before any run opens the same folder.
        auto source = OpenCollection(migration.SourceFolder());
        vantrel::tfs::FixtureScript(*source).ApplyFile(script);
    }
    // The target already holds changesets from the fixture. Their last number is the baseline,
    // both for the kill thresholds and for leaving them out of the comparison.
    const int before =
        OpenCollection(migration.TargetFolder())->GetVersionControlServer().GetLatestChangesetId();

    // The yardstick: the same history migrated in one go into a second folder.
    TfsMigration reference("target.tfs");
    {
        auto source = OpenCollection(reference.SourceFolder());
        vantrel::tfs::FixtureScript(*source).ApplyFile(script);
    }
    {
        runner::MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        // The reference is never killed, so it can run inside the test process.
        ASSERT_EQ(runner::MigrationRunner::Succeeded, runner.RunConfiguration(reference.WriteConfiguration()))
            << reference.TraceProblems();
    }

    const std::string configuration = migration.WriteConfiguration();
    const std::string log = migration.Path() + "/runs.log";
    // The reference tells how many changesets a full run makes, which bounds the kill thresholds.
    // The next check makes sure there is enough room to spread them.
    const int total = static_cast<int>(TargetHistory(reference.TargetFolder(), before).size());
    ASSERT_GT(total, 150);

    // Kill points: one early in the first run (analysis), then once the target holds a random
    // number of migrated changesets, which also lands between a check-in and its bookkeeping.
    std::mt19937 random(20261231);
    // The seed is fixed, so the same thresholds are drawn each time. The upper bound is one short
    // of the full count, so even the last threshold leaves a changeset to migrate.
    const auto points =
        toolkit::testing::DrawKillPoints(random, 5, {before + 1, before + total - 1}, {5, 60});
    auto target = OpenCollection(migration.TargetFolder());
    auto& targetServer = target->GetVersionControlServer();
    // The first callback starts a round and the second reports its progress, read from the target
    // itself. Each round uses the same configuration and so picks up what the killed one left
    // behind.
    const int killed = toolkit::testing::RunKilledAt(
        points, [&] { return StartRun(configuration, log); },
        [&] { return targetServer.GetLatestChangesetId(); });
    // The last run goes to the end.
    const pid_t pid = StartRun(configuration, log);
    ASSERT_GT(pid, 0);
    WaitForExit(pid);
    // Most rounds die mid-run (two thresholds may fall together, so a round can finish first).
    EXPECT_GE(killed, 4);

    const auto expected = TargetHistory(reference.TargetFolder(), before);
    const auto actual = TargetHistory(migration.TargetFolder(), before);
    // This has to be an ASSERT, since the loop indexes both lists by the expected size. Entries
    // are paired by position, so a repeated or swapped changeset shows up as well as a lost one.
    ASSERT_EQ(expected.size(), actual.size()) << core::ReadFile(log);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("target changeset " + std::to_string(actual[i].Id));
        EXPECT_EQ(expected[i].Comment, actual[i].Comment);
        EXPECT_EQ(expected[i].Owner, actual[i].Owner);
        EXPECT_EQ(expected[i].Changes, actual[i].Changes);
        EXPECT_EQ(expected[i].Tree, actual[i].Tree);
    }
}

// 20 check-ins, then 40 labels on their files.
std::string LabelledHistory(int labels) {
    std::ostringstream script;
    for (int i = 0; i < 20; ++i) {
        script << "add $/Sample/main/f" << i << ".txt \"file " << i << "\\n\"\n";
        script << "checkin owner=ann date="
               << core::DateTime::FromUtcParts(2010, 1, 1).AddSeconds(std::int64_t{i} * 3600).ToIsoString()
               << " \"change " << i << "\"\n";
    }
    // Labels follow all check-ins, so each file they name exists. The offset of 7 gives two
    // different files per label: label 15 takes f15 and f2.
    for (int i = 0; i < labels; ++i) {
        script << "label REL-" << i << " owner=bob $/Sample/main/f" << i % 20 << ".txt $/Sample/main/f"
               << (i + 7) % 20 << ".txt\n";
    }
    return script.str();
}

// Label groups per name and conversion-history rows per source change id, from the database.
std::map<std::string, int> CountsOf(const std::string& database, const std::string& sql) {
    core::SqliteDatabase db(database, false);
    auto rows = db.Prepare(sql);
    std::map<std::string, int> counts;
    while (rows.Step()) {
        // The query has to return the key first and the count second, with unique keys, because a
        // repeated key would overwrite the earlier count.
        counts[rows.ColumnText(0)] = rows.ColumnInt(1);
    }
    return counts;
}

TEST(KilledMigration, LabelGroupsAreNeverMadeTwiceAndAPlainRunFinishesThem) {
    constexpr int Labels = 40;
    TfsMigration migration("target.tfs");
    const std::string script = migration.Path() + "/history.tfs";
    core::WriteFileAtomically(script, LabelledHistory(Labels));
    {
        auto source = OpenCollection(migration.SourceFolder());
        vantrel::tfs::FixtureScript(*source).ApplyFile(script);
    }
    const std::string configuration = migration.WriteConfiguration();
    const std::string log = migration.Path() + "/runs.log";
    const std::string database = migration.Path() + "/migration.db";
    // EXISTS keeps a group at one row however many matching actions it has. A join would count a
    // group with two such actions twice and look like a duplicate.
    const std::string labelGroups =
        "SELECT g.Name, COUNT(*) FROM ChangeGroups g WHERE EXISTS (SELECT 1 FROM MigrationActions a WHERE "
        "a.ChangeGroupId = g.ChangeGroupId AND a.Action = 8) GROUP BY g.Name";
    // The database is opened afresh on each call, because the run under test creates and changes
    // it meanwhile. Any failure counts as 0, so polling can begin before the file or its tables
    // exist.
    const auto count = [&](const std::string& sql) {
        try {
            core::SqliteDatabase db(database, false);
            auto row = db.Prepare(sql);
            return row.Step() ? row.ColumnInt(0) : 0;
        } catch (const std::exception&) {
            return 0; // not created yet
        }
    };
    const std::string saved = "SELECT COUNT(*) FROM ChangeGroups g WHERE g.Status <> 0 AND EXISTS (SELECT 1 "
                              "FROM MigrationActions a "
                              "WHERE a.ChangeGroupId = g.ChangeGroupId AND a.Action = 8)";
    // The condition can simply be appended because the saved query ends inside its WHERE clause.
    // Migrated groups are therefore a subset of the saved ones.
    const std::string done = saved + " AND g.Status = 3";

    // Killed while the label groups are saved, then while they are migrated: after the last
    // changeset group, where a plain run used to stop for MigrateLabelsOnly.
    const std::vector<std::pair<std::string, int>> kills = {{saved, 5}, {saved, 25}, {done, 3}, {done, 20}};
    int killed = 0;
    // Counts stay in the database from round to round, so the thresholds build on earlier
    // progress: 5 and then 25 groups saved, 3 and then 20 migrated.
    for (const auto& [query, threshold] : kills) {
        const pid_t pid = StartRun(configuration, log);
        ASSERT_GT(pid, 0);
        killed += toolkit::testing::KillWhen(
            pid, [&] { return count(query) >= threshold; }, std::chrono::milliseconds(1));
    }
    // Progress is polled from outside, so a run may get past its threshold or finish before the
    // kill. Half of the four rounds is enough to prove the point.
    EXPECT_GE(killed, 2) << core::ReadFile(log);

    // Plain runs, no setting changed, until one ends well.
    int status = 0;
    // Up to three tries are allowed, and the status of the last one is what counts.
    for (int run = 0; run < 3; ++run) {
        status = WaitForExit(StartRun(configuration, log));
        if (status == 0) {
            break;
        }
    }
    EXPECT_EQ(status, 0) << core::ReadFile(log) << migration.TraceProblems();
    EXPECT_EQ(core::ReadFile(log).find("only labels left"), std::string::npos) << core::ReadFile(log);

    const auto groups = CountsOf(database, labelGroups);
    // Both checks are needed: the number of names shows that no label is missing, and one copy per
    // name shows that none was saved again after a kill.
    EXPECT_EQ(groups.size(), static_cast<std::size_t>(Labels));
    for (const auto& [name, copies] : groups) {
        EXPECT_EQ(copies, 1) << "label group " << name;
    }
    for (const auto& [id, rows] : CountsOf(
             database, "SELECT SourceChangeId, COUNT(*) FROM ConversionHistory GROUP BY SourceChangeId")) {
        EXPECT_EQ(rows, 1) << "conversion history of " << id;
    }
    // 20 check-ins and 40 labels make 60 rows. Together with one row per source id, this rules out
    // both gaps and repeats.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ConversionHistory"), 20 + Labels);
    EXPECT_EQ(count(done), Labels);

    auto target = OpenCollection(migration.TargetFolder());
    const auto labels = target->GetVersionControlServer().QueryLabels("REL-*", "$/Sample", "", true);
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(Labels));
    for (const auto& label : labels) {
        EXPECT_EQ(label.Items.size(), 2u) << label.Name;
    }
}

// 30 check-ins in each of two folders, alternating.
std::string TwoFolderHistory() {
    std::ostringstream script;
    for (int i = 0; i < 60; ++i) {
        const std::string folder = i % 2 ? "$/Sample/other" : "$/Sample/main";
        // Steps 0 to 9 add f0 to f4 in both folders. Later steps cycle through the same five, so
        // step 13 edits other/f1 because 13 / 2 = 6 and 6 % 5 = 1.
        if (i < 10) {
            script << "add " << folder << "/f" << i / 2 << ".txt \"first " << i << "\\n\"\n";
        } else {
            script << "edit " << folder << "/f" << (i / 2) % 5 << ".txt \"edit " << i << "\\n\"\n";
        }
        // Owners change by thirds and folders by halves, so each folder receives check-ins from
        // both owners.
        script << "checkin owner=" << (i % 3 ? "bob" : "ann") << " date="
               << core::DateTime::FromUtcParts(2010, 1, 1).AddSeconds(std::int64_t{i} * 3600).ToIsoString()
               << " \"change " << i << "\"\n";
    }
    return script.str();
}

// The target's changesets below `root` against the source's, one for one (dates aside: two
// sessions back-dating into one collection move each other's dates).
void ExpectSameChanges(TfsMigration& migration, const std::string& root) {
    auto source = OpenCollection(migration.SourceFolder());
    auto target = OpenCollection(migration.TargetFolder());
    const auto expected = Changesets(source->GetVersionControlServer(), root, 2);
    const auto actual = Changesets(target->GetVersionControlServer(), root, 2);
    ASSERT_EQ(expected.size(), actual.size()) << root;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(root + " source changeset " + std::to_string(expected[i].Id));
        EXPECT_EQ(expected[i].Owner, actual[i].Owner);
        // A match at position 0 is a prefix test: the migrated comment must begin with the
        // source's comment but may carry more text after it.
        EXPECT_EQ(0u, actual[i].Comment.rfind(expected[i].Comment, 0)) << actual[i].Comment;
        EXPECT_EQ(expected[i].Changes, actual[i].Changes);
        EXPECT_EQ(expected[i].Tree, actual[i].Tree);
    }
}

// A second session of the same source into the same target collection and database.
std::string SecondSession(TfsMigration& migration, const std::string& first) {
    std::string text = core::ReadFile(first);
    // Replaces the first occurrence only. A failed ASSERT leaves just this lambda, so the
    // remaining swaps still run, but the test is marked as failed and names the text it did not
    // find.
    const auto swap = [&text](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Session id, workspace, mapping and both folders must differ, or the two processes would work
    // on the same session state and files. The collections and the database stay shared, which is
    // what the test is about.
    swap("Session Id=\"tfs\"", "Session Id=\"tfs-other\"");
    swap("<Workspace>tfs-ws</Workspace>", "<Workspace>tfs-other-ws</Workspace>");
    // This text is present only if the first configuration maps $/Sample/main to itself, so the
    // caller has to write it with that mapping.
    swap("Source=\"$/Sample/main\" Target=\"$/Sample/main\"",
         "Source=\"$/Sample/other\" Target=\"$/Sample/other\"");
    swap("/ws</WorkspaceRoot>", "/ws-other</WorkspaceRoot>");
    swap("/work</WorkingDirectory>", "/work-other</WorkingDirectory>");
    const std::string path = migration.Path() + "/other.xml";
    core::WriteFileAtomically(path, text, 0600);
    return path;
}

TfsMigration& WithTwoFolders(TfsMigration& migration) {
    const std::string script = migration.Path() + "/history.tfs";
    core::WriteFileAtomically(script, TwoFolderHistory());
    auto source = OpenCollection(migration.SourceFolder());
    vantrel::tfs::FixtureScript(*source).ApplyFile(script);
    return migration;
}

// Runs the configurations at once; each run either migrates (exit 0) or is refused at once
// with a message that names why, never anything in between.
void RunAtOnce(TfsMigration& migration, const std::vector<std::string>& configurations) {
    std::vector<pid_t> runs;
    std::vector<std::string> logs;
    // All runs are started before the first wait; waiting inside this loop would run them one
    // after another. Each has its own log, so a refusal can be tied to its run.
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        logs.push_back(migration.Path() + "/run-" + std::to_string(i) + ".log");
        runs.push_back(StartRun(configurations[i], logs.back()));
        ASSERT_GT(runs.back(), 0);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int status = WaitForExit(runs[i]);
        const std::string log = core::ReadFile(logs[i]);
        const bool migrated = status == 0;
        const bool refused = log.find("is being run by process") != std::string::npos;
        // A non-zero exit is accepted only with the refusal message in that run's log. A crash or
        // any other error fails here with the log attached.
        EXPECT_TRUE(migrated || refused) << "run " << i << ": " << log << migration.TraceProblems();
    }
}

TEST(ConcurrentRuns, TwoRunsOfOneConfigurationMigrateItOnce) {
    TfsMigration migration("target.tfs");
    WithTwoFolders(migration);
    const std::string configuration =
        migration.WriteConfiguration({.Mappings = {{"$/Sample/main", "$/Sample/main"}}});
    RunAtOnce(migration, {configuration, configuration});
    // Whatever the refused run left undone, a later plain run finishes (or finds nothing).
    WaitForExit(StartRun(configuration, migration.Path() + "/last.log"));
    ExpectSameChanges(migration, "$/Sample/main");
    // Equal trees would not reveal a group that was stored twice, so the database is checked for
    // repeated names too.
    for (const auto& [name, copies] : CountsOf(migration.Path() + "/migration.db",
                                               "SELECT Name, COUNT(*) FROM ChangeGroups GROUP BY Name")) {
        EXPECT_EQ(copies, 1) << "change group " << name;
    }
}

TEST(ConcurrentRuns, TwoSessionsBackDatingIntoOneCollectionBothLandWhole) {
    TfsMigration migration("target.tfs");
    WithTwoFolders(migration);
    const std::string first =
        migration.WriteConfiguration({.Mappings = {{"$/Sample/main", "$/Sample/main"}}});
    const std::string second = SecondSession(migration, first);
    RunAtOnce(migration, {first, second});
    // Either session may have been refused above, so each gets a run alone, one after the other,
    // before the results are compared.
    WaitForExit(StartRun(first, migration.Path() + "/last.log"));
    WaitForExit(StartRun(second, migration.Path() + "/last.log"));
    // The two sessions' changesets may interleave in the target, so each folder is compared by
    // itself, where the order is fixed.
    ExpectSameChanges(migration, "$/Sample/main");
    ExpectSameChanges(migration, "$/Sample/other");
    // Check-in dates never fall as changeset numbers rise.
    auto target = OpenCollection(migration.TargetFolder());
    auto& server = target->GetVersionControlServer();
    // The first pair compared is 2 and 3. ISO date strings sort in time order, so comparing the
    // text is enough, and equal dates are allowed.
    for (int id = 3; id <= server.GetLatestChangesetId(); ++id) {
        EXPECT_LE(server.GetChangeset(id - 1, false).CreationDate.ToIsoString(),
                  server.GetChangeset(id, false).CreationDate.ToIsoString())
            << id;
    }
}

} // namespace
} // namespace vantrel::converters::tfs::testing
