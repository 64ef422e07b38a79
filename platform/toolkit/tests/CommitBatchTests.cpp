// Commit batches: parts become visible together, a failed part rolls back alone, a lost batch
// stores nothing after the gap, and a killed process keeps whole batches with their mark.
#include "TestSupport.h"

#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

constexpr std::chrono::hours Never{24};

std::unique_ptr<SqlChangeGroupingMananger> Manager() {
    return std::make_unique<SqlChangeGroupingMananger>(std::make_shared<PathItemSerializer>("S"),
                                                       std::make_shared<PathItemSerializer>("T"), "svn1",
                                                       MigrationDirection::SourceToTfs);
}

std::shared_ptr<ChangeGrouping> MakeGroup(ChangeGroupingMananger& manager, int revision) {
    auto group = manager.Create(std::to_string(revision));
    auto add = group->CreateAction(ChangeAction::Add, ItemType::File);
    add->SetSourceItem(std::make_shared<PathItem>("/trunk/f" + std::to_string(revision)));
    add->SetTargetTargetItem(std::make_shared<PathItem>("$/P/f" + std::to_string(revision)));
    group->AddAction(add);
    return group;
}

// What another process sees: "name:status:actions" of each group in order, and the mark.
struct Seen {
    std::vector<std::string> Groups;
    std::string Mark;
};

Seen Observe(const std::string& file) {
    core::SqliteDatabase db(file, false);
    Seen seen;
    auto groups =
        db.Prepare("SELECT g.Name, g.Status, (SELECT COUNT(*) FROM MigrationActions a WHERE "
                   "a.ChangeGroupId = g.ChangeGroupId) FROM ChangeGroups g ORDER BY g.ChangeGroupId");
    while (groups.Step()) {
        seen.Groups.push_back(groups.ColumnText(0) + ":" + groups.ColumnText(1) + ":" + groups.ColumnText(2));
    }
    auto mark = db.Prepare("SELECT Value FROM HighWaterMarks WHERE Name = 'LastRevision'");
    if (mark.Step()) {
        seen.Mark = mark.ColumnText(0);
    }
    return seen;
}

std::vector<std::string> Pending(std::initializer_list<int> revisions) {
    std::vector<std::string> groups;
    for (int revision : revisions) {
        groups.push_back(std::to_string(revision) + ":1:1");
    }
    return groups;
}

} // namespace

TEST(CommitBatch, PartsReachOtherConnectionsTogetherWhenTheBatchCommits) {
    TemporaryDatabase database;
    auto manager = Manager();
    HighWaterMark<int> mark("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&mark);
    {
        DataAccessManager::CommitBatch batch(database.Manager(), 3, Never);
        manager->SaveAndPromote({MakeGroup(*manager, 1)}, "1");
        manager->SaveAndPromote({MakeGroup(*manager, 2)}, "2");
        EXPECT_TRUE(Observe(database.FilePath()).Groups.empty()) << "two parts of three wait for the third";
        EXPECT_EQ(mark.Value(), 2) << "the mark reads back at once in this run";
        manager->SaveAndPromote({MakeGroup(*manager, 3)}, "3");
        EXPECT_EQ(Observe(database.FilePath()).Groups, Pending({1, 2, 3}));
        EXPECT_EQ(Observe(database.FilePath()).Mark, "3");
        manager->SaveAndPromote({MakeGroup(*manager, 4)}, "4");
        EXPECT_EQ(Observe(database.FilePath()).Mark, "3");
    }
    const Seen after = Observe(database.FilePath());
    EXPECT_EQ(after.Groups, Pending({1, 2, 3, 4})) << "the end of the batch commits the rest";
    EXPECT_EQ(after.Mark, "4");
    // Outside a batch every transaction commits on its own again.
    manager->SaveAndPromote({MakeGroup(*manager, 5)}, "5");
    EXPECT_EQ(Observe(database.FilePath()).Mark, "5");
}

TEST(CommitBatch, AFailedPartRollsBackAloneAndThePartsAroundItCommit) {
    TemporaryDatabase database;
    auto manager = Manager();
    HighWaterMark<int> mark("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&mark);
    {
        DataAccessManager::CommitBatch batch(database.Manager(), 100, Never);
        manager->SaveAndPromote({MakeGroup(*manager, 1)}, "1");
        // A part that throws after saving.
        try {
            DataAccessManager::Transaction part(database.Manager());
            MakeGroup(*manager, 2)->Save();
            throw std::runtime_error("the revision failed");
        } catch (const std::runtime_error&) {
        }
        // A part whose inner step failed cannot commit.
        {
            DataAccessManager::Transaction part(database.Manager());
            MakeGroup(*manager, 3)->Save();
            { DataAccessManager::Transaction inner(database.Manager()); }
            EXPECT_THROW(part.Commit(), MigrationDatabaseException);
        }
        manager->SaveAndPromote({MakeGroup(*manager, 4)}, "4");
        batch.Commit();
    }
    const Seen seen = Observe(database.FilePath());
    EXPECT_EQ(seen.Groups, Pending({1, 4}));
    EXPECT_EQ(seen.Mark, "4");
}

// A part that changes more of the batch's pages than its savepoint journal holds in memory (a
// large changeset) spills the journal to a temporary file; rolled back, it must still restore
// every page it changed, whether written before the batch or earlier in it.
// The mark is stored once per batch, as its commit's last write: with the value of the last part
// kept, never with that of a part rolled back, and read back as that value by every mark of the
// run meanwhile (a mark made anew in the batch must not start the analysis over).
TEST(CommitBatch, TheMarkCommitsWithTheLastPartKept) {
    TemporaryDatabase database;
    auto manager = Manager();
    HighWaterMark<int> mark("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&mark);
    auto storedHere = [&] {
        auto row = database.Manager().GetSqlConnection().Prepare(
            "SELECT Value FROM HighWaterMarks WHERE Name = 'LastRevision'");
        return row.Step() ? row.ColumnText(0) : std::string();
    };
    {
        DataAccessManager::CommitBatch batch(database.Manager(), 100, Never);
        manager->SaveAndPromote({MakeGroup(*manager, 1)}, "1");
        manager->SaveAndPromote({MakeGroup(*manager, 2)}, "2");
        EXPECT_EQ(storedHere(), "") << "no part writes the mark; the commit does";
        EXPECT_EQ(HighWaterMark<int>("svn1", "LastRevision", 0).Value(), 2);
        mark.Reload();
        EXPECT_EQ(mark.Value(), 2);
        // A revision that fails after its promotion: its mark goes with its groups.
        try {
            DataAccessManager::Transaction part(database.Manager());
            manager->SaveAndPromote({MakeGroup(*manager, 3)}, "3");
            throw std::runtime_error("the revision failed after its promotion");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(HighWaterMark<int>("svn1", "LastRevision", 0).Value(), 2);
        batch.Commit();
    }
    const Seen seen = Observe(database.FilePath());
    EXPECT_EQ(seen.Groups, Pending({1, 2}));
    EXPECT_EQ(seen.Mark, "2") << "a mark past revision 3 would skip it for ever";

    // Between parts (a revision passed over by its skip marker) the mark waits for the commit
    // too; with no batch transaction open it is stored at once.
    HighWaterMark<int> next("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&next);
    next.Update(3);
    EXPECT_EQ(Observe(database.FilePath()).Mark, "3");
    {
        DataAccessManager::CommitBatch batch(database.Manager(), 100, Never);
        manager->SaveAndPromote({MakeGroup(*manager, 4)}, "4");
        next.Update(5);
        EXPECT_EQ(storedHere(), "3");
    }
    EXPECT_EQ(Observe(database.FilePath()).Mark, "5");
}

// The batch's one write still compares and sets: a mark another run moved before this batch
// stored it fails the commit, and nothing of the batch is kept.
TEST(CommitBatch, AMarkMovedBeforeTheBatchCommitsFailsItWhole) {
    TemporaryDatabase database;
    auto manager = Manager();
    HighWaterMark<int> mark("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&mark);
    manager->SaveAndPromote({MakeGroup(*manager, 1)}, "1");
    {
        core::SqliteDatabase other(database.FilePath(), false);
        other.Execute("UPDATE HighWaterMarks SET Value = '7' WHERE Name = 'LastRevision'");
    }
    DataAccessManager::CommitBatch batch(database.Manager(), 100, Never);
    manager->SaveAndPromote({MakeGroup(*manager, 2)}, "2");
    try {
        batch.Commit();
        FAIL() << "a second history was saved";
    } catch (const MigrationException& failure) {
        EXPECT_NE(
            std::string(failure.what()).find("'LastRevision' of session 'svn1' was moved from '1' to '7'"),
            std::string::npos)
            << failure.what();
    }
    const Seen seen = Observe(database.FilePath());
    EXPECT_EQ(seen.Groups, Pending({1}));
    EXPECT_EQ(seen.Mark, "7");
}

TEST(CommitBatch, AFailedPartThatChangesManyPagesRollsBackAloneToo) {
    TemporaryDatabase database;
    auto manager = Manager();
    const std::string longComment(2000, 'c');
    std::vector<std::shared_ptr<ChangeGrouping>> groups;
    for (int revision = 1; revision <= 200; ++revision) {
        groups.push_back(MakeGroup(*manager, revision));
        groups.back()->SetComment(longComment);
    }
    manager->SaveAndPromote({groups.begin(), groups.begin() + 100}, std::nullopt);
    {
        DataAccessManager::CommitBatch batch(database.Manager(), 1000, Never);
        manager->SaveAndPromote({groups.begin() + 100, groups.end()}, std::nullopt);
        try {
            DataAccessManager::Transaction part(database.Manager());
            for (const auto& group : groups) {
                group->SetComment("changed");
                group->ClearActions();
                group->Save();
            }
            throw std::runtime_error("the changeset failed");
        } catch (const std::runtime_error&) {
        }
        manager->SaveAndPromote({MakeGroup(*manager, 201)}, std::nullopt);
        batch.Commit();
    }
    std::vector<std::string> expected;
    for (int revision = 1; revision <= 201; ++revision) {
        expected.push_back(std::to_string(revision) + ":1:1");
    }
    EXPECT_EQ(Observe(database.FilePath()).Groups, expected);
    core::SqliteDatabase db(database.FilePath(), false);
    auto comments = db.Prepare("SELECT COUNT(*) FROM ChangeGroups WHERE Comment = ?");
    comments.Bind(1, longComment);
    ASSERT_TRUE(comments.Step());
    EXPECT_EQ(comments.ColumnInt64(0), 200);
}

TEST(CommitBatch, NothingIsStoredAfterTheDatabaseLostTheBatch) {
    TemporaryDatabase database;
    auto manager = Manager();
    HighWaterMark<int> mark("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&mark);
    {
        const auto started = std::chrono::system_clock::now();
        DataAccessManager::CommitBatch batch(database.Manager(), 100, Never);
        manager->SaveAndPromote({MakeGroup(*manager, 1)}, "1");
        EXPECT_FALSE(batch.LostSince());
        // As an I/O error or an interrupted statement does: the database rolls the whole
        // transaction back. Revision 1 is gone; storing 2 and its mark would skip it for ever.
        database.Manager().GetSqlConnection().Execute("ROLLBACK");
        EXPECT_THROW(manager->SaveAndPromote({MakeGroup(*manager, 2)}, "2"), MigrationDatabaseException);
        EXPECT_THROW(database.Manager().ExecuteNonQuery(Statements::SetHighWaterMark,
                                                        {SqlParameter::Text("SessionId", "svn1"),
                                                         SqlParameter::Text("Name", "LastRevision"),
                                                         SqlParameter::Text("Value", "2")}),
                     MigrationDatabaseException)
            << "a statement outside a part would store past the gap too";
        EXPECT_THROW(batch.Commit(), MigrationDatabaseException);
        // Nothing was committed: what was lost is all the batch stored since it began.
        ASSERT_TRUE(batch.LostSince());
        EXPECT_GE(*batch.LostSince(), started);
        EXPECT_LE(*batch.LostSince(), std::chrono::system_clock::now());
    }
    const Seen seen = Observe(database.FilePath());
    EXPECT_TRUE(seen.Groups.empty());
    EXPECT_EQ(seen.Mark, "");

    // The next run starts where the database stands.
    database.Reopen();
    auto next = Manager();
    HighWaterMark<int> reloaded("svn1", "LastRevision", 0);
    next->SetLastHighWaterMark(&reloaded);
    DataAccessManager::CommitBatch batch(database.Manager(), 100, Never);
    next->SaveAndPromote({MakeGroup(*next, 1)}, "1");
    batch.Commit();
    EXPECT_EQ(Observe(database.FilePath()).Groups, Pending({1}));
}

TEST(CommitBatch, ALostBatchNamesItsLastCommitAsTheStartOfWhatIsGone) {
    TemporaryDatabase database;
    auto manager = Manager();
    DataAccessManager::CommitBatch batch(database.Manager(), 2, Never);
    manager->SaveAndPromote({MakeGroup(*manager, 1)}, "1");
    const auto beforeCommit = std::chrono::system_clock::now();
    manager->SaveAndPromote({MakeGroup(*manager, 2)}, "2"); // the second part commits the batch
    const auto afterCommit = std::chrono::system_clock::now();
    manager->SaveAndPromote({MakeGroup(*manager, 3)}, "3");
    database.Manager().GetSqlConnection().Execute("ROLLBACK");
    EXPECT_THROW(manager->SaveAndPromote({MakeGroup(*manager, 4)}, "4"), MigrationDatabaseException);
    ASSERT_TRUE(batch.LostSince());
    EXPECT_GE(*batch.LostSince(), beforeCommit);
    EXPECT_LE(*batch.LostSince(), afterCommit);
    EXPECT_THROW(batch.Commit(), MigrationDatabaseException);
    EXPECT_EQ(Observe(database.FilePath()).Groups, Pending({1, 2}));
}

TEST(CommitBatch, AKilledProcessKeepsTheCommittedBatchesWholeWithTheirMark) {
    TemporaryDatabase database;
    const std::string file = database.FilePath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A run of its own on the same file: ten parts in batches of four, killed before the
        // last batch commits.
        DatabaseSettings settings;
        settings.Name = "migration";
        settings.FilePath = file;
        auto own = std::make_shared<DataAccessManager>(settings);
        DataAccessManager::SetCurrent(own);
        auto manager = Manager();
        HighWaterMark<int> mark("svn1", "LastRevision", 0);
        manager->SetLastHighWaterMark(&mark);
        DataAccessManager::CommitBatch batch(*own, 4, Never);
        for (int revision = 1; revision <= 10; ++revision) {
            manager->SaveAndPromote({MakeGroup(*manager, revision)}, std::to_string(revision));
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    database.Reopen();
    auto manager = Manager(); // a new run opens its manager, as a resumed analysis does
    const Seen seen = Observe(file);
    EXPECT_EQ(seen.Groups, Pending({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(seen.Mark, "8") << "the mark names the last revision whose groups were kept";
}
