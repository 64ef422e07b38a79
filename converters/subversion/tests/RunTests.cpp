// Runs that are not a plain first migration over file://: a repository served by svnserve with a
// password, a Server below the repository root, and bad input that must fail clearly, migrate
// nothing and leave the next run to resume.
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel::converters::subversion::test {
namespace {

// Shared starting point of the tests below: both /trunk and /branches are mapped, so a run has to
// read both folders. Server, user and password are left for each test to fill in.
SvnSessionOptions Trunk() {
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}, {"/branches", "$/Sample/branches"}};
    return options;
}

// svnserve with alice's password; /secret is closed to her.
class ServedMigration : public ::testing::Test {
protected:
    ServedMigration() : migration("copy-folder.dump") {
        // Access rules fall back to the nearest parent section, so alice reads everything through
        // [/]. The empty right under [/branches] overrides bob's read right there: he can log in
        // and read /trunk, yet a run that maps /branches must fail.
        migration.Repository().WriteServerConfiguration("alice = secret\nbob = other\n",
                                                        "[/]\nalice = r\nbob = r\n[/branches]\nbob =\n");
        // Started after the passwords and access rules are written, so they are in force from the
        // first connection.
        server = std::make_unique<svn::test::SvnServer>(migration.Repository());
        // No pacing in tests: the machine setting turns the throttle's window off.
        const std::string settings = migration.Path() + "/machine.conf";
        core::WriteFileAtomically(settings, "# test machine\nSubversion.ThrottleWindowSeconds=0\n");
        // The last argument replaces a value already in the environment. The file lies in this
        // fixture's own folder, so the variable has to go when the fixture does.
        setenv("VANTREL_MACHINE_SETTINGS", settings.c_str(), 1);
    }
    ~ServedMigration() override { unsetenv("VANTREL_MACHINE_SETTINGS"); }

    // Members are destroyed in reverse order, so the server stops before the repository it serves
    // is removed. Keep migration declared first.
    SvnMigration migration;
    std::unique_ptr<svn::test::SvnServer> server;
};

TEST_F(ServedMigration, MigratesOverSvnserveWithAPassword) {
    SvnSessionOptions options = Trunk();
    options.Server = server->Url();
    options.User = "alice";
    options.Password = "secret";
    const std::string configuration = migration.WriteConfiguration(options);
    ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
    // Nothing new: the next run migrates nothing and ends well.
    const int latest = migration.TargetLatest();
    EXPECT_EQ(migration.Run(configuration), 0) << migration.RunLog() << migration.Problems();
    // The exit code alone would not tell a run that found nothing from one that migrated
    // everything again; the unchanged latest changeset does.
    EXPECT_EQ(migration.TargetLatest(), latest);
}

// Both failing runs and the good one share one target, so the last run starts from whatever the
// failures left behind.
TEST_F(ServedMigration, RefusedCredentialsAndClosedPathsFailClearlyAndTheNextRunResumes) {
    const struct {
        const char* What;
        std::string User, Password;
        // Text the run log must contain: the server's URL when the login is refused, the folder's
        // name when the login works but a path is closed.
        std::string Named;
    } rows[] = {
        {"a wrong password", "alice", "wrong", server->Url()},
        {"a path the account may not read", "bob", "other", "branches"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        SvnSessionOptions options = Trunk();
        options.Server = server->Url();
        options.User = row.User;
        options.Password = row.Password;
        // Taken anew for each row, so a changeset that slipped in is reported for the row that
        // caused it.
        const int before = migration.TargetLatest();
        EXPECT_NE(migration.Run(migration.WriteConfiguration(options)), 0);
        EXPECT_NE(migration.RunLog().find(row.Named), std::string::npos) << migration.RunLog();
        EXPECT_EQ(migration.TargetLatest(), before) << "nothing migrated";
    }
    SvnSessionOptions options = Trunk();
    options.Server = server->Url();
    options.User = "alice";
    options.Password = "secret";
    // Alice may read both mapped folders, so this run can complete what the two refused ones could
    // not, and the comparison covers the whole mapping.
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
}

TEST(BadInput, FailsNamingWhatIsWrongAndMigratesNothing) {
    const struct {
        const char* What;
        // Appended to the repository's file URL. "-missing" names a neighbouring folder that does
        // not exist, "/trunk" an existing folder below the root, and the empty suffix the root
        // itself, so that in the last row the range 5 to 3 is the one thing wrong.
        std::string ServerSuffix;
        std::vector<std::pair<std::string, std::string>> Settings;
        std::string Named;
    } rows[] = {
        {"a missing repository", "-missing", {}, "-missing"},
        {"Server below the root without the override", "/trunk", {}, "is not the root"},
        {"a start above the end",
         "",
         {{"StartingChangeset", "5"}, {"EndingChangeset", "3"}},
         "EndingChangeset"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        // A fresh repository and target for each row: unlike the served runs above, no row builds
        // on an earlier failure.
        SvnMigration migration("copy-folder.dump");
        SvnSessionOptions options = Trunk();
        options.Server = migration.Repository().FileUrl() + row.ServerSuffix;
        options.Settings = row.Settings;
        const int before = migration.TargetLatest();
        EXPECT_NE(migration.Run(migration.WriteConfiguration(options)), 0);
        EXPECT_NE(migration.RunLog().find(row.Named), std::string::npos) << migration.RunLog();
        EXPECT_EQ(migration.TargetLatest(), before);
    }
}

TEST(ServerBelowTheRoot, MigratesWithTheOverrideBecausePathsStayRootRelative) {
    SvnMigration migration("copy-folder.dump");
    SvnSessionOptions options = Trunk();
    options.Server = migration.Repository().FileUrl() + "/trunk";
    // Without this setting the same Server value is refused, as the "is not the root" row of
    // BadInput shows.
    options.Settings = {{"SkipRepositoryRootCheck", "true"}};
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    // A run that matched no path could also end with 0. This catches mappings being joined to
    // Server, where /trunk would turn into /trunk/trunk and find nothing.
    EXPECT_FALSE(migration.MigratedRevisions().empty());
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
}

} // namespace
} // namespace vantrel::converters::subversion::test
