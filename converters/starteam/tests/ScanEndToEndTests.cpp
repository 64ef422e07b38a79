// StarTeam projects migrated end to end through vantrel-run from their stores, scanned (no
// replayed history): every checked-in changeset compared with every mapped view at its source time.

#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::MigrationOptions;
using testing::StarTeamMigration;

// The fixtures' display names to the target's identities, in the session's user-mapping file.
void MapUsers(StarTeamMigration& migration) {
    core::WriteFileAtomically(
        migration.Path() + "/" + StarTeamMigration::SessionId + ".users.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserMappings>\n"
        "  <User Name=\"Ann Author\" MappedName=\"ann\" OldMappedName=\"\" Validate=\"True\" "
        "Changed=\"False\" />\n"
        "  <User Name=\"Bob Builder\" MappedName=\"bob\" OldMappedName=\"\" Validate=\"True\" "
        "Changed=\"False\" />\n</UserMappings>\n",
        0600);
}

struct Store {
    const char* Fixture;
    std::vector<std::pair<std::string, std::string>> Mappings;
};

TEST(StarTeamScanEndToEnd, EveryStoreMatchesItsMappedViewsAtEveryChangeset) {
    const Store stores[] = {
        {"harness.st", {{"Proj:\\Proj", "$/T/main"}}},
        {"hard-cases.st", {{"Proj:\\Proj", "$/T/main"}}},
        {"moves-and-shares.st", {{"Proj:\\Proj\\src", "$/T/main"}}},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.Fixture);
        StarTeamMigration migration(store.Fixture);
        MapUsers(migration);
        MigrationOptions options;
        options.Mappings = store.Mappings;
        options.Settings = {{"LabelDiscoveryMode", "None"}, {"DeletedItemDiscoveryMode", "None"}};
        const std::string configuration = migration.WriteConfiguration(options);
        const std::string log = migration.Path() + "/run.log";
        ASSERT_EQ(migration.Run(configuration, log), 0) << core::ReadFile(log);
        EXPECT_GT(migration.MigratedChanges().size(), 5u) << core::ReadFile(log);
        const std::string differences = migration.CompareAtEveryChangeset();
        EXPECT_EQ(differences, "") << core::ReadFile(log);
    }
}

} // namespace
} // namespace vantrel::converters::starteam
