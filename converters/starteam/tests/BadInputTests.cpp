// Bad input through vantrel-run: after a migration, an unlisted server, a wrong password, a corrupt
// store, a missing project or mapped view, a mapping that matches nothing each end the run non-zero with a
// message that names what is wrong (never the password) and leave the target and the conversion history as
// they were; a corrupt fixture applies nothing.

#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"
#include "platform/core/Process.h"
#include "platform/starteam/Registry.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::MigrationOptions;
using testing::StarTeamMigration;

TEST(StarTeamBadInput, EachBadInputEndsTheRunNamingItAndLeavesTheTargetAsItWas) {
    StarTeamMigration migration("harness.st");
    const std::string corrupt = migration.Path() + "/corrupt-store";
    core::CreateDirectories(corrupt);
    core::WriteFileAtomically(corrupt + "/store.db", "this is no database");
    vantrel::starteam::RegisterServer(
        vantrel::starteam::RegistryEntry{"damaged", 49201, corrupt, vantrel::starteam::Unreachable::No, 0},
        migration.Store().RegistryFile());

    struct Row {
        const char* What;
        std::function<void(MigrationOptions&)> Change;
        std::vector<std::string> Named;
    };
    const Row rows[] = {
        {"an unlisted server",
         [](MigrationOptions& o) { o.Server = "nowhere.example"; },
         {"nowhere.example"}},
        {"a wrong password", [](MigrationOptions& o) { o.Password = "Wr0ng-Secret"; }, {"st-test", "ann"}},
        {"a corrupt store", [](MigrationOptions& o) { o.Server = "damaged"; }, {"damaged"}},
        {"a missing project", [](MigrationOptions& o) { o.Project = "NoSuchProject"; }, {"NoSuchProject"}},
        {"a missing mapped view",
         [](MigrationOptions& o) {
             o.Mappings = {{"Lost:\\Proj", "$/T/lost"}};
         },
         {"Lost"}},
        // A run that went on would migrate nothing and still end as a success.
        {"a mapping of a folder the view never had",
         [](MigrationOptions& o) {
             o.Mappings = {{"Proj:\\Proj", "$/T/proj"}, {"Proj:\\Proj\\nowhere", "$/T/nowhere"}};
         },
         {"Proj:\\Proj\\nowhere", "$/T/nowhere", "matches no folder or file"}},
        {"a mapping without the leading separator",
         [](MigrationOptions& o) {
             o.Mappings = {{"Proj:Proj", "$/T/proj"}};
         },
         {"Proj:Proj", "matches no folder or file"}},
    };
    // A migration first, so a failed run shows it loses nothing already migrated.
    migration.ReplayOfStore({"Proj"});
    MigrationOptions good;
    good.Settings = {{"ReplayAnalysedHistoryFile", migration.ReplayFile()}};
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(good), migration.Path() + "/good.log"), 0)
        << core::ReadFile(migration.Path() + "/good.log");
    const std::size_t migrated = migration.MigratedChanges().size();
    ASSERT_GT(migrated, 0u);
    const int before = migration.Target()->GetVersionControlServer().GetLatestChangesetId();
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        MigrationOptions options;
        row.Change(options);
        const std::string configuration =
            migration.WriteConfiguration(options, "bad-" + std::to_string(++run) + ".xml");
        const std::string log = migration.Path() + "/bad-" + std::to_string(run) + ".log";
        const int status = migration.Run(configuration, log);
        const std::string output = core::ReadFile(log);
        EXPECT_NE(status, 0) << output;
        for (const std::string& name : row.Named)
            EXPECT_NE(output.find(name), std::string::npos) << name << " is not named in:\n" << output;
        EXPECT_EQ(output.find("Wr0ng-Secret"), std::string::npos) << output;
        EXPECT_EQ(migration.Target()->GetVersionControlServer().GetLatestChangesetId(), before);
        EXPECT_EQ(migration.MigratedChanges().size(), migrated);
    }
    // Compared through the good run's mappings.
    migration.WriteConfiguration(good);
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "");
}

TEST(StarTeamBadInput, ACorruptFixtureNamesFileAndLineAndAppliesNothing) {
    StarTeamMigration migration("harness.st");
    const std::string script = migration.Path() + "/broken.st";
    core::WriteFileAtomically(script,
                              "mkdir Proj:extra\nadd Proj:extra/a.txt \"a\"\nedit Proj:no/such.txt \"b\"\n");
    const auto ststore = [&](std::vector<std::string> arguments) {
        core::ProcessOptions options;
        options.Arguments = {VANTREL_BINARY_DIR "/bin/ststore"};
        options.Arguments.insert(options.Arguments.end(), arguments.begin(), arguments.end());
        return core::RunProcess(options);
    };
    const std::string tree = ststore({"tree", migration.Store().StoreFolder(), "Proj"}).Stdout;
    const core::ProcessResult result = ststore({"apply", migration.Store().StoreFolder(), script});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Stderr.find("broken.st:3"), std::string::npos) << result.Stderr;
    EXPECT_EQ(ststore({"tree", migration.Store().StoreFolder(), "Proj"}).Stdout, tree);
}

} // namespace
} // namespace vantrel::converters::starteam
