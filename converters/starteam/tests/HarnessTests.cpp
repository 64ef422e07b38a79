// The end-to-end checks of the StarTeam converter, checked on themselves over replayed histories
// migrated through vantrel-run: the comparison of the target with every mapped view at every
// changeset (and of labels with their configurations) passes on a faithful migration and names
// what a wrong one gets wrong; a run killed at random points and run again gives the target an
// uninterrupted run gives. With consolidation on, a replayed history's labels keep their time.

#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::MigrationOptions;
using testing::StarTeamMigration;

MigrationOptions Replaying(StarTeamMigration& migration) {
    MigrationOptions options;
    options.Settings = {{"ReplayAnalysedHistoryFile", migration.ReplayFile()}};
    return options;
}

TEST(StarTeamHarness, TheComparisonPassesAFaithfulMigrationAndNamesWhatAWrongOneGetsWrong) {
    StarTeamMigration migration("harness.st");
    migration.ReplayOfStore({"Proj"});
    const std::string configuration = migration.WriteConfiguration(Replaying(migration));
    const std::string log = migration.Path() + "/run.log";
    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);

    const auto changes = migration.MigratedChanges();
    ASSERT_EQ(changes.size(), 9u); // two folders, seven file revisions
    EXPECT_EQ(changes.front().Owner, "ann");
    EXPECT_EQ(changes[3].Owner, "bob");
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "");
    EXPECT_EQ(migration.CompareLabels(), "");
    {
        auto target = migration.Target();
        const auto labels = target->GetVersionControlServer().QueryLabels("release-1", "$/T", "", true);
        ASSERT_EQ(labels.size(), 1u);
    }

    // Two source changes recorded against each other's changesets: the trees at both no longer
    // match their source times.
    {
        core::SqliteDatabase db(migration.Database(), true);
        db.Execute("UPDATE ConversionHistory SET TfsChangeset = -TfsChangeset WHERE TfsChangeset = " +
                   std::to_string(changes[4].Changeset));
        db.Execute("UPDATE ConversionHistory SET TfsChangeset = " + std::to_string(changes[4].Changeset) +
                   " WHERE TfsChangeset = " + std::to_string(changes[5].Changeset));
        db.Execute("UPDATE ConversionHistory SET TfsChangeset = " + std::to_string(changes[5].Changeset) +
                   " WHERE TfsChangeset = " + std::to_string(-changes[4].Changeset));
    }
    const std::string differences = migration.CompareAtEveryChangeset();
    EXPECT_NE(differences.find("changeset " + std::to_string(changes[4].Changeset)), std::string::npos)
        << differences;

    // A label item taken away.
    {
        auto target = migration.Target();
        target->GetVersionControlServer().UnlabelItem("release-1", "$/T", {{"$/T/main/src/main.c"}},
                                                      vantrel::tfs::VersionSpec::Label("release-1"));
    }
    const std::string labels = migration.CompareLabels();
    EXPECT_NE(labels.find("missing src/main.c"), std::string::npos) << labels;
}

TEST(StarTeamHarness, ConsolidatedAReplayedHistoryKeepsItsLabelsAtTheirTimeAndASecondRunFindsNothingNew) {
    StarTeamMigration migration("harness.st");
    migration.ReplayOfStore({"Proj"});
    MigrationOptions options = Replaying(migration);
    options.Settings.push_back({"DisableConsolidation", "false"});
    const std::string configuration = migration.WriteConfiguration(options);
    const std::string log = migration.Path() + "/run.log";
    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
    // The two folders of one author and comment became one changeset.
    EXPECT_EQ(migration.MigratedChanges().size(), 8u);
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "");
    // Consolidated with the change after it, the label would take that change's date and label
    // what came after it.
    EXPECT_EQ(migration.CompareLabels(), "");

    const int latest = migration.Target()->GetVersionControlServer().GetLatestChangesetId();
    ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
    EXPECT_EQ(migration.Target()->GetVersionControlServer().GetLatestChangesetId(), latest);
    EXPECT_EQ(migration.MigratedChanges().size(), 8u);
}

// 200 revisions: folders, adds and edits by two users, a view label every 50.
std::string GeneratedStore() {
    std::ostringstream script;
    script << "user ann \"ann\" password=ann-pw\nuser bob \"bob\" password=bob-pw\n"
              "project Proj at=2021-01-01T00:00:00Z\nstep 60000\n";
    int files = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string folder = "Proj:d" + std::to_string(i % 4);
        const std::string by = i % 3 ? " by=bob" : "";
        if (i < 4) {
            script << "mkdir " << folder << by << "\n";
        } else if (i < 24 || i % 5 == 0) {
            script << "add Proj:d" << files % 4 << "/f" << files << ".txt \"first " << i << "\\n\"" << by
                   << " comment=\"change " << i << "\"\n";
            ++files;
        } else {
            const int file = (i * 7) % files;
            script << "edit Proj:d" << file % 4 << "/f" << file << ".txt \"edit " << i << "\\n\"" << by
                   << " comment=\"change " << i << "\"\n";
        }
        if (i % 50 == 49)
            script << "label Proj build-" << i / 50 << " view\n";
    }
    return script.str();
}

TEST(StarTeamHarness, ARunKilledAtRandomPointsEndsWithTheTargetOfAnUninterruptedRun) {
    const std::string script = GeneratedStore();
    std::vector<std::string> expected;
    std::vector<std::string> expectedLabels;
    int before = 0;
    {
        StarTeamMigration reference;
        reference.Store().Apply(script);
        reference.ReplayOfStore({"Proj"});
        before = reference.Target()->GetVersionControlServer().GetLatestChangesetId();
        const std::string log = reference.Path() + "/run.log";
        ASSERT_EQ(reference.Run(reference.WriteConfiguration(Replaying(reference)), log), 0)
            << core::ReadFile(log);
        expected = reference.TargetHistory(before);
        for (const auto& label :
             reference.Target()->GetVersionControlServer().QueryLabels("build-*", "$/T", "", true))
            expectedLabels.push_back(label.Name + " " + std::to_string(label.Items.size()));
    }
    ASSERT_GT(expected.size(), 190u);

    StarTeamMigration migration;
    migration.Store().Apply(script);
    migration.ReplayOfStore({"Proj"});
    const std::string log = migration.Path() + "/runs.log";
    const int killed =
        migration.RunKilledAtRandomPoints(migration.WriteConfiguration(Replaying(migration)), log, before,
                                          static_cast<int>(expected.size()), 5, 20261231);
    EXPECT_GE(killed, 4) << core::ReadFile(log);

    const auto actual = migration.TargetHistory(before);
    ASSERT_EQ(actual.size(), expected.size()) << core::ReadFile(log);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "target changeset " << before + 1 + static_cast<int>(i);
    std::vector<std::string> labels;
    for (const auto& label :
         migration.Target()->GetVersionControlServer().QueryLabels("build-*", "$/T", "", true))
        labels.push_back(label.Name + " " + std::to_string(label.Items.size()));
    EXPECT_EQ(labels, expectedLabels);
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "");
    EXPECT_EQ(migration.CompareLabels(), "");
}

} // namespace
} // namespace vantrel::converters::starteam
