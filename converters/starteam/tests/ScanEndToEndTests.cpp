// StarTeam projects migrated end to end through vantrel-run from their stores, scanned (no
// replayed history): every checked-in changeset compared with every mapped view at its source time.

#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::MapUsers;
using testing::MigrationOptions;
using testing::StarTeamMigration;

// One migration to run. A fixture can stand in several rows with other mappings or settings:
// hard-cases.st is migrated once with the Proj view alone and once with Dev mapped beside it, so a
// branch between views is covered apart from the plain case.
struct Store {
    const char* Fixture;
    std::vector<std::pair<std::string, std::string>> Mappings;
    // The default lets a row leave the settings out; it has to stay the last member for the
    // shorter rows to initialize.
    std::vector<std::pair<std::string, std::string>> Settings = {};
};

// Each row gets its own StarTeamMigration, so no target or log carries over. The run's exit code
// is asserted, which ends the whole test at the first store that fails to migrate, while differing
// contents are only expected and let the later stores run.
TEST(StarTeamScanEndToEnd, EveryStoreMatchesItsMappedViewsAtEveryChangeset) {
    const Store stores[] = {
        {"harness.st", {{"Proj:\\Proj", "$/T/main"}}},
        {"hard-cases.st", {{"Proj:\\Proj", "$/T/main"}}},
        {"moves-and-shares.st", {{"Proj:\\Proj\\src", "$/T/main"}}},
        {"hard-cases.st", {{"Proj:\\Proj", "$/T/main"}, {"Dev:\\Proj", "$/T/dev"}}},
        {"moves-and-shares.st", {{"Proj:\\Proj\\src", "$/T/main"}, {"Shared:\\Proj\\src", "$/T/shared"}}},
        // A Branch and Edit, per item and inside the folder branch.
        {"branch-and-edit.st",
         {{"Proj:\\Proj\\src", "$/T/main"}, {"Dev:\\Proj\\src", "$/T/dev"}},
         {{"DisableOptimizations", "All"}}},
        {"branch-and-edit.st", {{"Proj:\\Proj\\src", "$/T/main"}, {"Dev:\\Proj\\src", "$/T/dev"}}},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.Fixture);
        StarTeamMigration migration(store.Fixture);
        MapUsers(migration);
        MigrationOptions options;
        options.Mappings = store.Mappings;
        // Label and deleted item discovery are both off, so the target is built from the item
        // revisions alone; the last test of this file turns them on.
        options.Settings = {{"LabelDiscoveryMode", "None"}, {"DeletedItemDiscoveryMode", "None"}};
        // The row's settings are added behind the common ones and do not replace the list: the
        // DisableOptimizations row runs with three settings, the rows without any with two.
        options.Settings.insert(options.Settings.end(), store.Settings.begin(), store.Settings.end());
        const std::string configuration = migration.WriteConfiguration(options);
        const std::string log = migration.Path() + "/run.log";
        ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
        // Guards the comparison below from passing on next to nothing: a run that exits with 0 but
        // migrates five changes or fewer fails here.
        EXPECT_GT(migration.MigratedChanges().size(), 5u) << core::ReadFile(log);
        // The comparison gives its findings as text, so an empty string means a match and a
        // failure prints the differences along with the run's log.
        const std::string differences = migration.CompareAtEveryChangeset();
        EXPECT_EQ(differences, "") << core::ReadFile(log);
    }
}

// Settings shared by the tests that need no rows of their own. Mappings stay at the
// MigrationOptions default, and a caller may push further settings on the returned copy.
MigrationOptions Scanning() {
    MigrationOptions options;
    options.Settings = {{"LabelDiscoveryMode", "None"}, {"DeletedItemDiscoveryMode", "None"}};
    return options;
}

// 200 revisions in the root view: adds and edits by two users in four folders, files moved
// between folders and renamed.
std::string GeneratedStore() {
    std::ostringstream script;
    script << "user ann \"ann\" password=ann-pw\nuser bob \"bob\" password=bob-pw\n"
              "project Proj at=2021-01-01T00:00:00Z\nstep 60000\n";
    std::vector<std::string> where; // file n's folder and name
    // The choice rests on i alone, so each call gives the same script. The order of the branches
    // decides the overlaps: 55 is an add although 11 divides it, and 143, divisible by 11 and 13,
    // is a move. In all there are 4 folders, 55 adds, 13 moves, 10 renames and 118 edits.
    for (int i = 0; i < 200; ++i) {
        // Two steps of three name bob; steps 0, 3, 6 and so on carry no by= and fall to the
        // store's default user.
        const std::string by = i % 3 ? " by=bob" : "";
        if (i < 4) {
            script << "mkdir Proj:d" << i << by << "\n";
        } else if (i < 24 || i % 5 == 0) {
            // File n starts in folder n % 4 under a name holding n, so no two files share a name
            // and a later move cannot collide. Steps 4 to 23 all add, which leaves 20 entries
            // before the first remainder by where.size() is taken.
            const std::string path =
                "d" + std::to_string(where.size() % 4) + "/f" + std::to_string(where.size()) + ".txt";
            script << "add Proj:" << path << " \"first " << i << "\\n\"" << by << " comment=\"change " << i
                   << "\"\n";
            where.push_back(path);
        } else if (i % 11 == 0) {
            std::string& path = where[(i * 3) % where.size()];
            // The next folder, wrapping from d3 to d0. It reads the digit at path[1], so folder
            // names must stay one letter and one digit. At step 33 there are 22 files, 99 % 22
            // picks file 11, and d3/f11.txt goes to d0.
            const std::string folder = "d" + std::to_string((path[1] - '0' + 1) % 4);
            script << "move Proj:" << path << " Proj:" << folder << by << "\n";
            // Later steps address the file by this entry, so it must follow the move; a stale path
            // would make the script name a file that is no longer there.
            path = folder + path.substr(path.find('/'));
        } else if (i % 13 == 0) {
            std::string& path = where[(i * 5) % where.size()];
            // The step number in front keeps the new name unique, even for a file renamed before.
            // At step 26 there are 21 files, 130 % 21 picks file 4, and d0/f4.txt becomes
            // d0/r26-f4.txt.
            const std::string name = "r" + std::to_string(i) + "-" + path.substr(path.find('/') + 1);
            script << "rename Proj:" << path << " " << name << by << "\n";
            path = path.substr(0, path.find('/') + 1) + name;
        } else {
            const std::string& path = where[(i * 7) % where.size()];
            script << "edit Proj:" << path << " \"edit " << i << "\\n\"" << by << " comment=\"change " << i
                   << "\"\n";
        }
    }
    return script.str();
}

// One uninterrupted run gives the expected target history; a second migration of the same script
// is killed repeatedly and must end with the same changesets in the same order, none lost and none
// written twice.
TEST(StarTeamScanEndToEnd, ARunKilledAtRandomPointsEndsWithTheTargetOfAnUninterruptedRun) {
    const std::string script = GeneratedStore();
    std::vector<std::string> expected;
    int before = 0;
    {
        StarTeamMigration reference;
        reference.Store().Apply(script);
        // Read before the run, so TargetHistory leaves out what the fresh target already held. The
        // killed migration uses the same number, which requires both fresh targets to start at the
        // same changeset.
        before = reference.Target()->GetVersionControlServer().GetLatestChangesetId();
        const std::string log = reference.Path() + "/run.log";
        ASSERT_EQ(reference.Run(reference.WriteConfiguration(Scanning()), log), 0) << core::ReadFile(log);
        expected = reference.TargetHistory(before);
        EXPECT_EQ(reference.CompareAtEveryChangeset(), "");
    }
    // Keeps the reference long enough for the kills to fall inside the migration; a short history
    // would leave little to interrupt.
    ASSERT_GT(expected.size(), 190u);

    StarTeamMigration migration;
    migration.Store().Apply(script);
    const std::string log = migration.Path() + "/runs.log";
    const int killed =
        migration.RunKilledAtRandomPoints(migration.WriteConfiguration(Scanning()), log, before,
                                          static_cast<int>(expected.size()), 5, 20261231);
    // The comparison says something about resuming only if runs were really cut off, so at least
    // four kills have to have happened.
    EXPECT_GE(killed, 4) << core::ReadFile(log);
    const auto actual = migration.TargetHistory(before);
    // Asserted, since the loop below indexes actual by the length of expected.
    ASSERT_EQ(actual.size(), expected.size()) << core::ReadFile(log);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "target changeset " << before + 1 + static_cast<int>(i);
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "");
}

// All three runs share one configuration and one target, so the later ones have to recognize what
// the first one migrated.
TEST(StarTeamScanEndToEnd, ASecondRunMigratesNothingAndLaterRevisionsMigrateAlone) {
    StarTeamMigration migration("harness.st");
    const std::string configuration = migration.WriteConfiguration(Scanning());
    const std::string log = migration.Path() + "/run.log";
    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
    const std::size_t first = migration.MigratedChanges().size();
    const int latest = migration.Target()->GetVersionControlServer().GetLatestChangesetId();

    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
    // Both numbers are checked: the target must gain no changeset, and the list of migrated
    // changes must not grow either.
    EXPECT_EQ(migration.Target()->GetVersionControlServer().GetLatestChangesetId(), latest);
    EXPECT_EQ(migration.MigratedChanges().size(), first);

    // Three commands, hence three changes: an edit by bob, a move and an add. The move counts as a
    // change of its own.
    migration.Store().Apply(
        "edit Proj:src/main.c \"int main(void) { return 2; }\\n\" by=bob at=2021-03-02T00:00:00Z\n"
        "move Proj:src/logo.bin Proj:doc\nadd Proj:doc/new.txt \"new\"\n");
    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
    const auto changes = migration.MigratedChanges();
    // Asserted before changes[first] is read: the list keeps the earlier changes in front, so
    // index first is the first new one, bob's edit.
    ASSERT_EQ(changes.size(), first + 3) << core::ReadFile(log);
    EXPECT_EQ(changes[first].Owner, "bob");
    EXPECT_EQ(migration.Target()->GetVersionControlServer().GetLatestChangesetId(), latest + 3);
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "");
}

TEST(StarTeamScanEndToEnd, ConsolidatedTheTargetStillMatchesAndARevisionJoiningAMigratedChangeEndsTheRun) {
    for (const char* fixture : {"harness.st", "hard-cases.st"}) {
        SCOPED_TRACE(fixture);
        StarTeamMigration migration(fixture);
        MapUsers(migration);
        MigrationOptions options = Scanning();
        // The setting is a negation: "false" turns consolidation on.
        options.Settings.push_back({"DisableConsolidation", "false"});
        const std::string configuration = migration.WriteConfiguration(options);
        const std::string log = migration.Path() + "/run.log";
        ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
        // The argument tells the comparison that changes were consolidated, so it has to agree
        // with the setting above.
        EXPECT_EQ(migration.CompareAtEveryChangeset(true), "") << core::ReadFile(log);
    }

    // A revision by the last change's author with its comment, a minute later, joins the last
    // migrated change in a new analysis: the change the mark names is gone.
    StarTeamMigration migration("harness.st");
    MigrationOptions options = Scanning();
    options.Settings.push_back({"DisableConsolidation", "false"});
    const std::string configuration = migration.WriteConfiguration(options);
    const std::string log = migration.Path() + "/run.log";
    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
    const int latest = migration.Target()->GetVersionControlServer().GetLatestChangesetId();
    const auto last = migration.MigratedChanges().back();
    // Owner goes back into the script as a store user, and the comment is pasted between quotes as
    // it is, so the fixture's last comment must not contain a quote.
    migration.Store().Apply("add Proj:src/late.txt \"late\" by=" + last.Owner + " comment=\"" + last.Comment +
                            "\"\n");
    // The run has to refuse and not guess where to go on: it exits with an error, names the reason
    // in its log and leaves the target at the changeset it had.
    EXPECT_NE(migration.Run(configuration, log), 0);
    EXPECT_NE(core::ReadFile(log).find("does not hold"), std::string::npos) << core::ReadFile(log);
    EXPECT_EQ(migration.Target()->GetVersionControlServer().GetLatestChangesetId(), latest);
}

TEST(StarTeamScanEndToEnd, WithDeletedItemsAndLabelsTheTargetMatchesAtEveryChangesetAndEveryLabel) {
    const Store stores[] = {
        {"harness.st", {{"Proj:\\Proj", "$/T/main"}}},
        {"hard-cases.st", {{"Proj:\\Proj", "$/T/main"}, {"Dev:\\Proj", "$/T/dev"}}},
        {"moves-and-shares.st", {{"Proj:\\Proj\\src", "$/T/main"}, {"Shared:\\Proj\\src", "$/T/shared"}}},
        // A Branch and Edit, per item and inside the folder branch.
        {"branch-and-edit.st",
         {{"Proj:\\Proj\\src", "$/T/main"}, {"Dev:\\Proj\\src", "$/T/dev"}},
         {{"DisableOptimizations", "All"}}},
        {"branch-and-edit.st", {{"Proj:\\Proj\\src", "$/T/main"}, {"Dev:\\Proj\\src", "$/T/dev"}}},
    };
    struct Modes {
        const char* Labels;
        const char* Deleted;
        bool Consolidated;
    };
    // The label and deletion modes are paired, not crossed, to keep the number of migrations down
    // while each mode still runs; the third row repeats the first with consolidation on.
    const Modes modes[] = {{"LabelViewBased", "RecycleBin", false},
                           {"FileBased", "PersistentScan", false},
                           {"LabelViewBased", "RecycleBin", true}};
    for (const Store& store : stores)
        for (const Modes& mode : modes) {
            SCOPED_TRACE(std::string(store.Fixture) + " " + mode.Labels + " " + mode.Deleted +
                         (mode.Consolidated ? " consolidated" : ""));
            StarTeamMigration migration(store.Fixture);
            MapUsers(migration);
            MigrationOptions options;
            options.Mappings = store.Mappings;
            // The setting is a negation, so the flag is turned round here, while the comparison
            // below takes it as it is.
            options.Settings = {{"LabelDiscoveryMode", mode.Labels},
                                {"DeletedItemDiscoveryMode", mode.Deleted},
                                {"DisableConsolidation", mode.Consolidated ? "false" : "true"}};
            const std::string configuration = migration.WriteConfiguration(options);
            const std::string log = migration.Path() + "/run.log";
            ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
            EXPECT_EQ(migration.CompareAtEveryChangeset(mode.Consolidated), "") << core::ReadFile(log);
            // Labels are compared apart from the changesets: contents can match at each changeset
            // while a label points at the wrong versions.
            EXPECT_EQ(migration.CompareLabels(), "") << core::ReadFile(log);
        }
}

} // namespace
} // namespace vantrel::converters::starteam
