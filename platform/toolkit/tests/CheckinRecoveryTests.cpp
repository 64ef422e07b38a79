/*
 * Exercises how a migration run recognises a check-in that may already have reached the server.
 * The first tests take the parts alone: a fingerprint of the pending changes, one stored intent
 * per session, and tokens that stay unique across recoveries and a fork. The last two run whole
 * engines over a migration in a temporary folder, with an intent left by a failed run or recorded
 * by hand, then compare the server's changesets with what the database holds.
 */
#include "EngineTestConverter.h"

#include "platform/core/Files.h"
#include "platform/toolkit/ChangeGroupMigrationException.h"
#include "platform/toolkit/CheckinRecovery.h"
#include "platform/toolkit/MigrationStatements.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::toolkit::enginetest {
namespace {

TEST(CheckinRecoveryTest, TheFingerprintFollowsWhatACheckinCarries) {
    core::TemporaryFolder folder;
    const auto file = folder.Path() + "/a.txt";
    core::WriteFileAtomically(file, "one");
    tfs::PendingChange edit;
    edit.ChangeType = tfs::ChangeType::Edit;
    edit.ServerItem = edit.SourceServerItem = "$/P/a.txt";
    edit.LocalItem = file;
    edit.Version = 3;
    const auto base = CheckinRecovery::Fingerprint({edit});
    EXPECT_EQ(CheckinRecovery::Fingerprint({edit}), base);

    struct Case {
        const char* Name;
        // A function rather than a ready list, so that a case's file write happens in its own turn
        // of the loop and not while the table is built.
        std::function<std::vector<tfs::PendingChange>()> Changes;
    };
    const std::vector<Case> cases = {
        {"other content",
         [&] {
             // The pending change stays equal to the base one here; only the file behind LocalItem
             // differs, so the fingerprint has to depend on that file too.
             core::WriteFileAtomically(file, "two");
             auto c = edit;
             return std::vector{c};
         }},
        {"other path",
         [&] {
             auto c = edit;
             c.ServerItem = "$/P/b.txt";
             return std::vector{c};
         }},
        {"other kind",
         [&] {
             auto c = edit;
             c.ChangeType = tfs::ChangeType::Add;
             return std::vector{c};
         }},
        {"one more change",
         [&] {
             // The same change twice must not collapse into one.
             return std::vector{edit, edit};
         }},
        {"no change", [&] { return std::vector<tfs::PendingChange>{}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NE(CheckinRecovery::Fingerprint(c.Changes()), base);
        // Puts the base content back. Otherwise every case after the first would differ by content
        // as well, and would pass even if its own field were ignored.
        core::WriteFileAtomically(file, "one");
    }
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Migration::Create(m_folder.Path() + "/run");
        m_migration = std::make_unique<Migration>(m_folder.Path() + "/run");
    }
    Migration& M() { return *m_migration; }

    // Declared before the migration so that it is destroyed after it: members go in reverse order,
    // and the migration lives inside this folder.
    core::TemporaryFolder m_folder;
    std::unique_ptr<Migration> m_migration;
};

TEST_F(RecoveryTest, EachSessionKeepsOneIntentThatTheNextReplaces) {
    CheckinRecovery recovery(DataAccessManager::Current());
    recovery.EnsureSchema();
    recovery.EnsureSchema(); // every run calls it
    recovery.Record({7, "s", "r7", "t1", "f1", 2, ""});
    recovery.Record({9, "other", "x", "t3", "f3", 1, ""});
    // Same session as the first record, so group 8 takes the place of group 7, while the record of
    // "other" between them stays.
    recovery.Record({8, "s", "r8", "t4", "f4", 3, ""});
    const auto intent = recovery.Find("s");
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->ChangeGroupId, 8);
    EXPECT_EQ(intent->GroupName, "r8");
    EXPECT_EQ(intent->Token, "t4");
    EXPECT_EQ(intent->Fingerprint, "f4");
    EXPECT_EQ(intent->ChangeCount, 3);
    // Recorded with an empty time, so a value here was filled in between Record and Find.
    EXPECT_FALSE(intent->CreatedUtc.empty());
    recovery.Forget("s");
    // Forgetting a session that has no intent must be harmless.
    recovery.Forget("s");
    EXPECT_FALSE(recovery.Find("s"));
    EXPECT_TRUE(recovery.Find("other"));
    EXPECT_NE(CheckinRecovery::NewToken(), CheckinRecovery::NewToken());
}

// Tokens of one run share a random part and count on: none repeats within the run, in another
// run, or in a forked child that goes on with a copy of the run's state.
TEST_F(RecoveryTest, CheckinTokensNeverRepeatAcrossRunsAndForkedProcesses) {
    CheckinRecovery first(DataAccessManager::Current());
    CheckinRecovery second(DataAccessManager::Current());
    std::set<std::string> tokens;
    for (int i = 0; i < 3; ++i) {
        tokens.insert(first.NextToken());
        tokens.insert(second.NextToken());
    }
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit, so neither the fixture's teardown nor the remaining tests
    // run a second time in it.
    if (child == 0) {
        const std::string token = first.NextToken();
        const auto written = ::write(channel[1], token.data(), token.size());
        ::_exit(written == static_cast<ssize_t>(token.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    char buffer[256];
    // The parent has closed its own write end, so a child that dies without writing gives a size
    // of 0 here instead of a read that blocks for ever.
    const auto size = ::read(channel[0], buffer, sizeof buffer);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(size, 0);
    tokens.insert(std::string(buffer, static_cast<std::size_t>(size)));
    // The child took its token from a copy of this same state, so a plain counter would give the
    // same token here.
    tokens.insert(first.NextToken());
    // Three rounds of two, one from the child and one after the fork make 8; a repeated token
    // would shrink the set.
    EXPECT_EQ(tokens.size(), 8u);
    for (const auto& token : tokens) {
        EXPECT_EQ(token.rfind("vantrel-checkin:", 0), 0u) << token;
    }
}

// A maintenance tool may set an in-progress group back to pending; the intent still says its
// check-in may have happened, so the group is recorded, not checked in again.
TEST_F(RecoveryTest, AGroupResetToPendingAfterItsCheckinIsRecordedNotRepeated) {
    M().AddHistory();
    {
        auto failing = M().CreateEngine("r2", [](Step step) {
            // Fails the run at a point where the server already has the changeset but the group is
            // not yet complete.
            if (step == Step::Processed) {
                throw std::runtime_error("disk full");
            }
        });
        EXPECT_THROW(failing->Run(), ChangeGroupMigrationException);
    }
    // Read before the second run, so it is the number of the changeset that the failed run made.
    const int checkedIn = M().Server().GetLatestChangesetId();
    M().Database().ExecuteNonQuery(Statements::MaintenanceResetFailed,
                                   {SqlParameter::Text("SessionId", "engine-test")});
    // Without this state the second run would not meet the case under test.
    ASSERT_EQ(M().StatusOf("r2"), ChangeStatus::Pending);

    M().CreateEngine()->Run();
    int r2Changesets = 0;
    for (int id = 1; id <= M().Server().GetLatestChangesetId(); ++id) {
        // The comparison adds 1 for each changeset with r2's comment, so a repeated check-in would
        // give 2.
        r2Changesets += M().Server().GetChangeset(id, false).Comment == "Edit a, rename b";
    }
    EXPECT_EQ(r2Changesets, 1);
    auto statement = M().Database().GetSqlConnection().Prepare(
        "SELECT TfsChangeset FROM ConversionHistory WHERE SourceChangeId = 'r2'");
    ASSERT_TRUE(statement.Step());
    // The history must name the first run's changeset, which shows that the group was settled from
    // it.
    EXPECT_EQ(statement.ColumnInt(0), checkedIn);
}

// An intent left by a group that no longer exists (its session was reset) settles nothing.
TEST_F(RecoveryTest, AnIntentOfARemovedGroupIsDroppedWithoutEffect) {
    M().AddHistory();
    CheckinRecovery recovery(DataAccessManager::Current());
    recovery.EnsureSchema();
    // The id of a group that exists, but under another name: the group was replaced.
    recovery.Record({1, "engine-test", "a group removed since", CheckinRecovery::NewToken(), "f", 1, ""});
    const int before = M().Server().GetLatestChangesetId();
    M().CreateEngine()->Run();
    EXPECT_EQ(M().StatusOf("r1"), ChangeStatus::Complete);
    // The stale intent must not make the run take r1 as already checked in: all six changesets
    // still arrive.
    EXPECT_EQ(M().Server().GetLatestChangesetId(), before + 6);
    EXPECT_EQ(M().Server().GetFileContent("$/Proj/src/a.txt"), "alpha 2\n");
    EXPECT_FALSE(recovery.Find("engine-test")) << "the stale intent is removed";

    // The id of no group at all.
    recovery.Record({999, "engine-test", "r999", CheckinRecovery::NewToken(), "f", 1, ""});
    // The history is already migrated by now, so any difference after the next run would come from
    // the leftover intent.
    const auto target = DescribeTarget(M().Server());
    M().CreateEngine()->Run();
    EXPECT_EQ(DescribeTarget(M().Server()), target);
}

} // namespace
} // namespace vantrel::toolkit::enginetest
