// Mapped reference views migrated end to end through vantrel-run: a reference view's items are its
// parent's, so its folder starts with the view's tree at the moment the view was made and then
// follows every later revision of those items, wherever it was made; compared with the view at
// every changeset.

#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::MapUsers;
using testing::MigrationOptions;
using testing::StarTeamMigration;

struct Case {
    const char* Fixture;
    std::vector<std::pair<std::string, std::string>> Mappings;
    const char* Labels;
    const char* Deleted;
    bool Consolidated;
};

TEST(StarTeamReferenceViewEndToEnd, AMappedReferenceViewMatchesItsSourceAtEveryChangeset) {
    // The view dialog's mappings of hard-cases.st: a branching, a pinned and a reference child.
    const std::vector<std::pair<std::string, std::string>> everyView = {
        {"Proj:\\Proj", "$/T/main"},
        {"Dev:\\Proj", "$/T/views/Dev"},
        {"Floating:\\Proj", "$/T/views/Floating"},
        {"Pinned:\\Proj", "$/T/views/Pinned"}};
    const Case cases[] = {
        {"hard-cases.st", everyView, "None", "None", false},
        {"hard-cases.st", everyView, "LabelViewBased", "RecycleBin", true},
        {"hard-cases.st", {{"Floating:\\Proj", "$/T/ref"}}, "None", "None", false},
        {"reference-views.st",
         {{"Proj:\\Proj", "$/T/main"}, {"Floating:\\Proj", "$/T/ref"}, {"Pinned:\\Proj", "$/T/pinned"}},
         "LabelViewBased",
         "RecycleBin",
         false},
        {"reference-views.st",
         {{"Proj:\\Proj", "$/T/main"}, {"Floating:\\Proj", "$/T/ref"}, {"Pinned:\\Proj", "$/T/pinned"}},
         "FileBased",
         "PersistentScan",
         true},
        {"reference-views.st", {{"Floating:\\Proj\\doc", "$/T/ref-doc"}}, "None", "RecycleBin", false},
    };
    for (const Case& row : cases) {
        std::string rows;
        for (const auto& [source, target] : row.Mappings)
            rows += " " + source;
        SCOPED_TRACE(std::string(row.Fixture) + rows + " " + row.Labels + " " + row.Deleted +
                     (row.Consolidated ? " consolidated" : ""));
        StarTeamMigration migration(row.Fixture);
        MapUsers(migration);
        MigrationOptions options;
        options.Mappings = row.Mappings;
        options.Settings = {{"LabelDiscoveryMode", row.Labels},
                            {"DeletedItemDiscoveryMode", row.Deleted},
                            {"DisableConsolidation", row.Consolidated ? "false" : "true"}};
        const std::string configuration = migration.WriteConfiguration(options);
        const std::string log = migration.Path() + "/run.log";
        ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
        EXPECT_GT(migration.MigratedChanges().size(), 3u) << core::ReadFile(log);
        EXPECT_EQ(migration.CompareAtEveryChangeset(row.Consolidated), "") << core::ReadFile(log);
        if (std::string(row.Labels) != "None")
            EXPECT_EQ(migration.CompareLabels(), "") << core::ReadFile(log);
    }
}

} // namespace
} // namespace vantrel::converters::starteam
