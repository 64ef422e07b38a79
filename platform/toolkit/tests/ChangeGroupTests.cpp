/*
 * Follows change groups through the database: saved for analysis, promoted to pending, handed out
 * one at a time in the order they were saved, and marked with their outcome. Managers and
 * high-water marks are not given the temporary database, so each test creates it before them;
 * reopening it stands for a new run of the program. Groups belong to a session and a direction,
 * and tests keep runs apart by these. The high-water mark is stored together with the promotion,
 * so a resumed run neither skips history nor saves it twice. Two tests read SQLite's query plans
 * instead of data, to keep the statements on their indexes.
 */
#include "TestSupport.h"

#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/detail/Statements.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

// The first serialiser is for source items and the second for target items. Calling this twice for
// one session gives two managers over the same stored groups, which is how tests play a second
// run.
std::unique_ptr<SqlChangeGroupingMananger> Manager(const std::string& session) {
    return std::make_unique<SqlChangeGroupingMananger>(std::make_shared<PathItemSerializer>("SourceItem"),
                                                       std::make_shared<PathItemSerializer>("TfsItem"),
                                                       session, MigrationDirection::SourceToTfs);
}

// A group named after the revision, with an add and a branch whose source is a target item.
std::shared_ptr<ChangeGrouping> MakeGroup(ChangeGroupingMananger& manager, int revision) {
    auto group = manager.Create(std::to_string(revision));
    group->SetOwner("alice");
    group->SetComment("change " + std::to_string(revision));
    // The remainder keeps the seconds in range for large revisions: 1000 gives 40 and 2039 gives
    // 59.
    group->SetChangeTimeUtc(core::DateTime::FromUtcParts(2024, 1, 2, 10, 0, revision % 60, 5));
    auto add = group->CreateAction(ChangeAction::Add, ItemType::File);
    add->SetSourceItem(std::make_shared<PathItem>("/trunk/f" + std::to_string(revision)));
    add->SetTargetTargetItem(std::make_shared<PathItem>("$/P/f" + std::to_string(revision)));
    group->AddAction(add);
    auto branch = group->CreateAction(ChangeAction::Branch, ItemType::Folder);
    branch->SetTargetSourceItem(std::make_shared<PathItem>("$/P/trunk", true));
    branch->SetTargetTargetItem(std::make_shared<PathItem>("$/P/b" + std::to_string(revision), true));
    // The branch is taken from the revision before, so group "3" carries version "2"; the
    // read-back test computes the same value from the name.
    branch->SetVersion(std::to_string(revision - 1));
    branch->SetRecursive(true);
    group->AddAction(branch);
    return group;
}

// The statement returns a row per status with its count. A status without a row leaves the count
// at 0, so callers can compare with 0 directly.
int CountGroups(DataAccessManager& database, const std::string& session, ChangeStatus status) {
    int count = 0;
    for (const auto& row :
         database.ExecuteReader(Statements::GroupStatusCounts, {SqlParameter::Text("SessionId", session)})
             .Rows) {
        if (row.Int64("Status") == static_cast<int>(status)) {
            count = row.Int("GroupCount");
        }
    }
    return count;
}

} // namespace

TEST(ChangeGroups, SavedPromotedAndReadBackInOrderAfterReopening) {
    TemporaryDatabase database;
    {
        auto manager = Manager("svn1");
        // Saved out of numeric order, so that an order by name or revision would give 1, 2, 3 and
        // be noticed.
        for (int revision : {3, 1, 2}) {
            MakeGroup(*manager, revision)->Save();
        }
        EXPECT_EQ(manager->NextPending(), nullptr) << "analysis groups are not released before promotion";
        EXPECT_EQ(manager->PromoteAnalysisToPending(), 3);
    }
    // The first manager is out of scope by now, so what follows can only come from the stored
    // rows.
    database.Reopen();
    auto manager = Manager("svn1");
    std::vector<std::string> order;
    // NextPending does not move on by itself: it returns the same group until that group is
    // marked. Without the MarkProcessed at the end of the body this loop would not end.
    while (auto group = manager->NextPending()) {
        order.push_back(group->Name());
        ASSERT_EQ(group->ActionCount(), 2u);
        const auto& add = *group->Actions()[0];
        EXPECT_EQ(add.Action(), ChangeAction::Add);
        EXPECT_EQ(add.SourceItem()->DisplayName(), "/trunk/f" + group->Name());
        EXPECT_EQ(add.TargetTargetItem()->DisplayName(), "$/P/f" + group->Name());
        const auto& branch = *group->Actions()[1];
        // Orders count from 0, so the second action has 1.
        EXPECT_EQ(branch.Order(), 1);
        EXPECT_EQ(branch.GetItemType(), ItemType::Folder);
        EXPECT_TRUE(branch.Recursive());
        EXPECT_TRUE(branch.TargetSourceItem()->IsDirectory());
        EXPECT_EQ(branch.TargetSourceItem()->DisplayName(), "$/P/trunk");
        EXPECT_EQ(branch.Version(), std::to_string(std::stoi(group->Name()) - 1));
        EXPECT_EQ(group->Owner(), "alice");
        // The first 17 characters end just before the seconds, which differ from group to group.
        EXPECT_EQ(group->ChangeTimeUtc().ToIsoString().substr(0, 17), "2024-01-02T10:00:");
        manager->MarkProcessed(*group, 100 + std::stoi(group->Name()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"3", "1", "2"}))
        << "groups come back in the order they were saved";
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Complete), 3);
}

TEST(ChangeGroups, FailedGroupComesFirstAgainSoOrderIsKept) {
    TemporaryDatabase database;
    auto manager = Manager("s");
    for (int revision : {1, 2}) {
        MakeGroup(*manager, revision)->Save();
    }
    manager->PromoteAnalysisToPending();
    auto first = manager->NextPending();
    // Goes through the states of a real attempt. Group 1 then has to be offered again ahead of
    // group 2, since later changes may build on it; only after it is skipped does group 2 come.
    manager->MarkInProgress(*first);
    manager->MarkFailed(*first);
    auto again = manager->NextPending();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), "1");
    manager->MarkSkipped(*again);
    EXPECT_EQ(manager->NextPending()->Name(), "2");
}

TEST(ChangeGroups, MarkPendingPutsAGroupBackWithoutItsChangeset) {
    TemporaryDatabase database;
    auto manager = Manager("s");
    MakeGroup(*manager, 1)->Save();
    manager->PromoteAnalysisToPending();
    auto group = manager->NextPending();
    // The changeset number is set before the group goes back, so the zeros below show that
    // MarkPending clears it, both in the object and in the stored row.
    group->SetChangesetId(7);
    manager->MarkInProgress(*group);
    manager->MarkPending(*group);
    EXPECT_EQ(group->Status(), ChangeStatus::Pending);
    EXPECT_EQ(group->ChangesetId(), 0);
    auto stored = manager->Load(group->ChangeGroupId());
    EXPECT_EQ(stored->Status(), ChangeStatus::Pending);
    EXPECT_EQ(stored->ChangesetId(), 0) << "a group that runs again carries no changeset";

    // A group that was never saved has no row to put back, so the call throws instead of doing
    // nothing.
    auto unsaved = manager->Create("never saved");
    EXPECT_THROW(manager->MarkPending(*unsaved), MigrationException);
}

TEST(ChangeGroups, NextPendingIsTheLowestPendingInProgressOrFailedGroupOfTheSessionAndDirection) {
    using St = ChangeStatus;
    struct Row {
        const char* What;
        std::vector<St> Statuses; // of groups 1, 2, 3, ... in save order
        int Expected;             // 1-based position, 0 = none
    };
    const Row rows[] = {
        {"all pending: the first", {St::Pending, St::Pending, St::Pending}, 1},
        {"processed ones are passed over", {St::Complete, St::Skipped, St::Pending}, 3},
        {"a failed group comes before a later pending one", {St::Complete, St::Failed, St::Pending}, 2},
        {"an in-progress group comes before a later failed one",
         {St::InProgress, St::Failed, St::Pending},
         1},
        {"a pending group comes before a later in-progress one",
         {St::Complete, St::Pending, St::InProgress},
         2},
        {"a later failed group is still found", {St::Complete, St::Complete, St::Failed}, 3},
        {"nothing unfinished: none", {St::Complete, St::Skipped, St::Complete}, 0},
    };
    // NextPendingAfter(the first group's id), which the migration asks while the first group's
    // completion is held: the groups above it only.
    const Row after[] = {
        {"after: the next one, whatever the first one's stored status", {St::Pending, St::Pending}, 2},
        {"after: a failed one above", {St::InProgress, St::Complete, St::Failed}, 3},
        {"after: none above", {St::Pending}, 0},
    };
    // Both tables go through one loop. Each row gets a database of its own, so groups of an
    // earlier row cannot be found by a later one.
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.insert(all.end(), std::begin(after), std::end(after));
    for (const auto& row : all) {
        TemporaryDatabase database;
        // Unfinished groups of another session and of the other direction, saved first, never count.
        auto other = Manager("other");
        MakeGroup(*other, 1)->Save();
        other->PromoteAnalysisToPending();
        // Same session name as the manager under test but the opposite direction, so only the
        // direction keeps this group out of the results.
        SqlChangeGroupingMananger backward(std::make_shared<PathItemSerializer>("SourceItem"),
                                           std::make_shared<PathItemSerializer>("TfsItem"), "s",
                                           MigrationDirection::TfsToSource);
        MakeGroup(backward, 1)->Save();
        backward.PromoteAnalysisToPending();

        auto manager = Manager("s");
        std::vector<std::shared_ptr<ChangeGrouping>> groups;
        for (std::size_t i = 0; i < row.Statuses.size(); ++i) {
            groups.push_back(MakeGroup(*manager, static_cast<int>(i) + 1));
            groups.back()->Save();
        }
        // All groups become Pending first and are then moved to the status of their row, which is
        // why St::Pending needs no case of its own in the switch.
        manager->PromoteAnalysisToPending();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            switch (row.Statuses[i]) {
            case St::InProgress:
                manager->MarkInProgress(*groups[i]);
                break;
            case St::Complete:
                manager->MarkProcessed(*groups[i], 10 + static_cast<int>(i));
                break;
            case St::Skipped:
                manager->MarkSkipped(*groups[i]);
                break;
            case St::Failed:
                manager->MarkFailed(*groups[i]);
                break;
            default:
                break;
            }
        }
        // The description decides which method is asked: a row whose text starts with "after" goes
        // to NextPendingAfter. Rewording a row can therefore change what it tests.
        const bool isAfter = std::string_view(row.What).starts_with("after");
        // For {InProgress, Complete, Failed} NextPending would give group 1. Asked for what comes
        // after group 1, the answer is group 3, because group 2 is finished.
        auto next =
            isAfter ? manager->NextPendingAfter(groups.front()->ChangeGroupId()) : manager->NextPending();
        if (row.Expected == 0) {
            EXPECT_EQ(next, nullptr) << row.What;
        } else {
            ASSERT_NE(next, nullptr) << row.What;
            // Expected counts from 1 and the vector from 0. Ids are compared because the name "1"
            // is also used by the other session and the other direction.
            EXPECT_EQ(next->ChangeGroupId(), groups[row.Expected - 1]->ChangeGroupId()) << row.What;
        }
    }
}

TEST(ChangeGroups, NextPendingReadsTheStatusIndexWithoutSortingTheUnfinishedGroups) {
    TemporaryDatabase database;
    auto& db = database.Manager().GetSqlConnection();
    for (auto statement : {Statements::NextPendingGroup, Statements::NextPendingGroupAfter}) {
        // With this prefix SQLite describes how it would run the statement and does not run it, so
        // the parameters can stay unbound and the tables empty.
        auto plan = db.Prepare("EXPLAIN QUERY PLAN " + std::string(detail::StatementSql(statement)));
        std::string details;
        while (plan.Step()) {
            // The fourth column of a plan row holds its readable text. The lines are joined
            // because a statement may take several steps.
            details += plan.ColumnText(3) + "\n";
        }
        // SQLite writes TEMP B-TREE when it has to sort rows itself. That would mean reading every
        // unfinished group just to find the first.
        EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << statement << ":\n" << details;
        EXPECT_NE(details.find("ChangeGroupsBySession"), std::string::npos) << statement << ":\n" << details;
        // The row itself is read by its key, not by a scan.
        EXPECT_NE(details.find("INTEGER PRIMARY KEY"), std::string::npos) << statement << ":\n" << details;
        EXPECT_EQ(details.find("SCAN ChangeGroups"), std::string::npos) << statement << ":\n" << details;
    }
}

// The statements that complete a group and load the next run once per group of a migration:
// each finds its rows by a key, so a long migration stays linear.
TEST(ChangeGroups, TheStatementsOfAGroupsCompletionFindTheirRowsByKey) {
    TemporaryDatabase database;
    auto& db = database.Manager().GetSqlConnection();
    // Search is the text that the plan must contain. Where it stops at "USING", any index or key
    // will do; the others name the one they need.
    const struct {
        std::string_view Statement;
        const char* Search;
    } cases[] = {
        {Statements::ChangeGroupById, "SEARCH ChangeGroups USING INTEGER PRIMARY KEY"},
        {Statements::ActionsOfGroup, "SEARCH MigrationActions USING INDEX MigrationActionsByGroup"},
        {Statements::SetChangeGroupStatus, "SEARCH ChangeGroups USING INTEGER PRIMARY KEY"},
        {Statements::CompleteActionsOfGroup, "SEARCH MigrationActions USING INDEX MigrationActionsByGroup"},
        {Statements::PassedOverOfGroup, "SEARCH CheckinPassedOver USING"},
        {Statements::ClearPassedOver, "SEARCH CheckinPassedOver USING"},
        {Statements::FindRun, "SEARCH MigrationRun USING INDEX"},
    };
    for (const auto& c : cases) {
        auto plan = db.Prepare("EXPLAIN QUERY PLAN " + std::string(detail::StatementSql(c.Statement)));
        std::string details;
        while (plan.Step()) {
            details += plan.ColumnText(3) + "\n";
        }
        EXPECT_NE(details.find(c.Search), std::string::npos) << c.Statement << ":\n" << details;
        // Stricter than the test above: no table at all may be scanned, not just ChangeGroups.
        EXPECT_EQ(details.find("SCAN"), std::string::npos) << c.Statement << ":\n" << details;
        EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << c.Statement << ":\n" << details;
    }
}

TEST(ChangeGroups, MarkMovesOnlyWithThePromotion) {
    TemporaryDatabase database;
    {
        auto manager = Manager("svn1");
        HighWaterMark<int> mark("svn1", "LastRevision", 0);
        // From here on the manager stores this mark as part of its promotion. Update alone changes
        // only the value in memory while saved groups are waiting.
        manager->SetLastHighWaterMark(&mark);
        MakeGroup(*manager, 1)->Save();
        mark.Update(1);
        manager->PromoteAnalysisToPending();

        // The next change is saved and the mark updated, then the run dies before promotion.
        MakeGroup(*manager, 2)->Save();
        // The object now says 2 while the database still says 1, which is the state a run leaves
        // behind when it dies at this point.
        mark.Update(2);
        EXPECT_EQ(mark.Value(), 2);
    }
    database.Reopen();
    // A new mark object takes its value from the database. Reading the old one would only show
    // what was in memory.
    HighWaterMark<int> reloaded("svn1", "LastRevision", 0);
    EXPECT_EQ(reloaded.Value(), 1) << "a mark moved without its promotion would skip revision 2 on resume";
    auto manager = Manager("svn1");
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Analysis), 0)
        << "the unpromoted group of the dead run is discarded; analysis makes it again";
    EXPECT_EQ(manager->NextPending()->Name(), "1");
}

// Saves inside PromotingSaves store Pending rows at once; a group saved outside it before is
// still promoted by the promotion that follows, and nothing of a rolled-back step stays.
TEST(ChangeGroups, PromotingSavesStorePendingRowsAndThePromotionStillTakesEarlierGroups) {
    TemporaryDatabase database;
    auto manager = Manager("svn1");
    MakeGroup(*manager, 1)->Save();
    try {
        // Opened before the save, so the exception leaves the block without a Commit and group 2
        // is rolled back with the transaction.
        DataAccessManager::Transaction step(database.Manager());
        ChangeGroupingMananger::PromotingSaves promoting(*manager);
        MakeGroup(*manager, 2)->Save();
        throw std::runtime_error("the revision failed");
    } catch (const std::runtime_error&) {
    }
    {
        DataAccessManager::Transaction step(database.Manager());
        {
            ChangeGroupingMananger::PromotingSaves promoting(*manager);
            MakeGroup(*manager, 3)->Save();
            // Only group 3 is Pending at this point: group 1 still waits in Analysis, and group 2
            // went with the rollback.
            EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Pending), 1);
        }
        // The promotion runs after PromotingSaves has ended and counts only the groups it moves
        // itself. Group 3 was Pending already, so the result is 1.
        EXPECT_EQ(manager->PromoteAnalysisToPending(), 1) << "group 1";
        step.Commit();
    }
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Analysis), 0);
    // Group 1 was saved before group 3 and so comes first, although it became Pending later.
    EXPECT_EQ(manager->NextPending()->Name(), "1");
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Pending), 2) << "1 and 3, not 2";
}

TEST(ChangeGroups, MarkWithoutWaitingGroupsIsStoredAtOnce) {
    TemporaryDatabase database;
    auto manager = Manager("svn1");
    HighWaterMark<int> mark("svn1", "LastRevision", 0);
    manager->SetLastHighWaterMark(&mark);
    mark.Update(5); // nothing saved yet: no promotion will follow, so it cannot wait for one
    // A second object for the same key reads the stored value, so the 5 must already be in the
    // database and not just in the first mark.
    HighWaterMark<int> other("svn1", "LastRevision", 0);
    EXPECT_EQ(other.Value(), 5);
}

TEST(ChangeGroups, AMarkMovedByAnotherRunFailsTheSaveAndNothingOfItIsKept) {
    // Two analyses that both started from mark 0: the second to save must not save the same
    // history again.
    TemporaryDatabase database;
    auto first = Manager("svn1");
    auto second = Manager("svn1");
    HighWaterMark<int> firstMark("svn1", "LastRevision", 0);
    HighWaterMark<int> secondMark("svn1", "LastRevision", 0);
    first->SetLastHighWaterMark(&firstMark);
    second->SetLastHighWaterMark(&secondMark);
    MakeGroup(*first, 1)->Save();
    firstMark.Update(1);
    first->PromoteAnalysisToPending();

    // The second mark still takes 0 for the stored value, but the first run has made it 1. The
    // promotion must notice the difference and throw, leaving its own group unpromoted.
    MakeGroup(*second, 1)->Save();
    secondMark.Update(1);
    try {
        second->PromoteAnalysisToPending();
        FAIL() << "a second history was saved";
    } catch (const MigrationException& failure) {
        // The message has to name the mark and the session, so that a user can tell which two runs
        // collided.
        EXPECT_NE(std::string(failure.what()).find("'LastRevision' of session 'svn1'"), std::string::npos)
            << failure.what();
    }
    try {
        // SaveAndPromote takes a different way to the same mark and must refuse in the same
        // manner. It receives the new mark as text.
        second->SaveAndPromote({MakeGroup(*second, 2)}, "2");
        FAIL() << "a second history was saved";
    } catch (const MigrationException&) {
    }
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Pending), 1);
    EXPECT_EQ(HighWaterMark<int>("svn1", "LastRevision", 0).Value(), 1);

    // The mark that stored last goes on, and one read afresh goes on from what is stored.
    MakeGroup(*first, 2)->Save();
    firstMark.Update(2);
    EXPECT_NO_THROW(first->PromoteAnalysisToPending());
    // Reload takes over what the first run has stored, after which this mark can move again.
    secondMark.Reload();
    EXPECT_NO_THROW(secondMark.Update(3));
}

TEST(ChangeGroups, SaveAndPromoteIsOneTransaction) {
    TemporaryDatabase database;
    auto manager = Manager("svn1");
    HighWaterMark<std::string> mark("svn1", "Mark", "");
    manager->SetLastHighWaterMark(&mark);
    // Neither Save nor Update is called: the groups, their promotion and the mark all go through
    // this one call.
    manager->SaveAndPromote({MakeGroup(*manager, 1), MakeGroup(*manager, 2)}, "2");
    EXPECT_EQ(mark.Value(), "2");
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Pending), 2);

    // A group whose item no serialiser can store fails the whole call: nothing is saved and
    // the mark stays.
    class Unstorable : public PathItem {
    public:
        using PathItem::PathItem;
    };
    // Refuses exactly the Unstorable items and leaves ordinary path items to the base class, so a
    // single item can make an otherwise normal group fail.
    struct Refusing : PathItemSerializer {
        Refusing() : PathItemSerializer("TfsItem") {}
        bool CanSerialize(const IMigrationItem& item) const override {
            return dynamic_cast<const Unstorable*>(&item) == nullptr;
        }
    };
    SqlChangeGroupingMananger strict(std::make_shared<Refusing>(), std::make_shared<Refusing>(), "svn1",
                                     MigrationDirection::SourceToTfs);
    strict.SetLastHighWaterMark(&mark);
    // The good group comes first in the list, so it is dealt with before the bad one fails. Its id
    // must be 0 again afterwards; an id without a row would make a later save look for a group
    // that is not there.
    auto good = MakeGroup(strict, 3);
    auto bad = MakeGroup(strict, 4);
    bad->Actions()[1]->SetTargetSourceItem(std::make_shared<Unstorable>("$/P/x"));
    EXPECT_THROW(strict.SaveAndPromote({good, bad}, "4"), MigrationException);
    EXPECT_EQ(good->ChangeGroupId(), 0) << "a rolled-back group has no id";
    // Read through a new mark, so it shows the stored value and not what the shared object holds
    // in memory.
    HighWaterMark<std::string> stored("svn1", "Mark", "");
    EXPECT_EQ(stored.Value(), "2");
    EXPECT_EQ(CountGroups(database.Manager(), "svn1", ChangeStatus::Pending), 2);
}

TEST(ChangeGroups, TwoThreadsSavingAtOnce) {
    TemporaryDatabase database;
    constexpr int PerThread = 40;
    // Each thread makes its own manager and works in its own session; what the two share is the
    // database.
    auto work = [](const std::string& session, int base) {
        auto manager = Manager(session);
        for (int i = 0; i < PerThread; ++i) {
            MakeGroup(*manager, base + i)->Save();
            // Promotes after the 10th, 20th, 30th and 40th group. PerThread has to stay a multiple
            // of 10, or the last groups would remain in Analysis and the check below would fail.
            if (i % 10 == 9) {
                manager->PromoteAnalysisToPending();
            }
        }
    };
    std::thread a(work, "A", 1000);
    std::thread b(work, "B", 2000);
    a.join();
    b.join();
    for (const auto& [session, base] : {std::pair<std::string, int>{"A", 1000}, {"B", 2000}}) {
        auto manager = Manager(session);
        // Walks through the names without a gap: session A has to give 1000 to 1039, and expected
        // ends at 1040. The check after the loop catches groups missing at the end, which the loop
        // itself cannot see.
        int expected = base;
        while (auto group = manager->NextPending()) {
            EXPECT_EQ(group->Name(), std::to_string(expected)) << session;
            EXPECT_EQ(group->ActionCount(), 2u);
            manager->MarkProcessed(*group, 1);
            ++expected;
        }
        EXPECT_EQ(expected, base + PerThread) << session;
    }
}

// A group's actions are inserted up to four to a statement: every action of every size of group
// keeps its own fields (a row taking its neighbour's would go unnoticed until the migration) and
// gets the key it is stored under, in order, also when a row leaves an item out.
TEST(ChangeGroups, EveryActionOfAGroupIsStoredWithItsOwnFieldsAndKey) {
    TemporaryDatabase database;
    auto manager = Manager("s");
    const ChangeAction kinds[] = {ChangeAction::Add, ChangeAction::Edit, ChangeAction::Branch,
                                  ChangeAction::Delete};
    // An item with an empty path reads "-" and an absent item "none", so the comparison can tell
    // the two apart.
    auto path = [](const std::string& text) -> std::string { return text.empty() ? "-" : text; };
    // Puts the compared fields into one string, so a value that slipped into a neighbouring column
    // or row shows in the failure message. The cast holds because these tests store only PathItem
    // objects.
    auto describe = [&](const IMigrationAction& action) {
        const auto item = [&](const std::shared_ptr<IMigrationItem>& held) {
            return held ? path(static_cast<const PathItem&>(*held).Path()) : std::string("none");
        };
        return std::to_string(static_cast<int>(action.Action())) + "|" + item(action.SourceItem()) + "|" +
               item(action.TargetSourceItem()) + "|" + item(action.TargetTargetItem()) + "|" +
               action.Version() + "|" + action.MergeVersionTo() + "|" + action.Label() + "|" +
               (action.Recursive() ? "r" : "-") + "|" +
               std::to_string(static_cast<int>(action.GetItemType())) + "|" +
               std::to_string(static_cast<int>(action.State())) + "|" + std::to_string(action.Order());
    };
    // The sizes cover the ways of filling statements of four: 1 to 3 fill one in part, 4 fills
    // one, 5 and 7 leave a rest, 8 fills two, and 9 leaves one action over.
    for (const int size : {1, 2, 3, 4, 5, 7, 8, 9}) {
        auto group = manager->Create("group of " + std::to_string(size));
        group->SetChangeTimeUtc(core::DateTime::FromUtcParts(2024, 1, 2));
        for (int i = 0; i < size; ++i) {
            // Size and position go into every text field, so no two actions in the whole test
            // share a path, version or label.
            const std::string name = std::to_string(size) + "." + std::to_string(i);
            auto action = group->CreateAction(kinds[i % 4], i % 2 ? ItemType::Folder : ItemType::File);
            // The source item is left out at positions 1, 4 and 7, and the target's source item at
            // even ones. Position 4 therefore has only its target, and rows with different gaps
            // meet in one statement.
            if (i % 3 != 1) {
                action->SetSourceItem(std::make_shared<PathItem>("/trunk/" + name));
            }
            if (i % 2 == 1) {
                action->SetTargetSourceItem(std::make_shared<PathItem>("$/P/from/" + name));
            }
            action->SetTargetTargetItem(std::make_shared<PathItem>("$/P/" + name));
            action->SetVersion("v" + name);
            // Set at positions 2, 5 and 8 only, so an empty value has to stay empty between
            // neighbours that have one.
            action->SetMergeVersionTo(i % 3 == 2 ? "m" + name : "");
            action->SetLabel("l" + name);
            action->SetRecursive(i % 2 == 0);
            action->SetState(static_cast<ActionState>(i % 3));
            group->AddAction(action);
        }
        group->Save();
        auto loaded = manager->Load(group->ChangeGroupId());
        ASSERT_EQ(loaded->ActionCount(), static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            const auto& saved = *group->Actions()[i];
            const auto& read = *loaded->Actions()[i];
            EXPECT_EQ(describe(read), describe(saved)) << "action " << i << " of a group of " << size;
            // Compares the key that Save put into the object with the key of the stored row. With
            // several rows to a statement each action has to get its own, since later state
            // updates go by it.
            EXPECT_EQ(read.ActionId(), saved.ActionId()) << "action " << i << " of a group of " << size;
            if (i > 0) {
                EXPECT_GT(saved.ActionId(), group->Actions()[i - 1]->ActionId());
            }
        }
    }
}

TEST(ChangeGroups, ResaveReplacesActionsAndStateUpdates) {
    TemporaryDatabase database;
    auto manager = Manager("s");
    auto group = MakeGroup(*manager, 7);
    group->Save();
    // Kept from the first save: the second one has to update this group instead of adding another.
    const auto id = group->ChangeGroupId();
    group->RemoveActionAt(0);
    group->SetComment("edited");
    group->Save();
    EXPECT_EQ(group->ChangeGroupId(), id);
    manager->PromoteAnalysisToPending();
    auto loaded = manager->Load(id);
    ASSERT_EQ(loaded->ActionCount(), 1u);
    EXPECT_EQ(loaded->Actions()[0]->Action(), ChangeAction::Branch);
    // The branch had order 1 behind the add. With the add removed it is stored as 0, so orders
    // stay without gaps.
    EXPECT_EQ(loaded->Actions()[0]->Order(), 0);
    EXPECT_EQ(loaded->Comment(), "edited");
    // Changes the stored state of one action without saving its group; loading again shows that it
    // went to the database.
    manager->UpdateActionState(*loaded->Actions()[0], ActionState::NoWorkspaceMapping);
    EXPECT_EQ(manager->Load(id)->Actions()[0]->State(), ActionState::NoWorkspaceMapping);
}

// Marking a group processed stores what became of each action: migrated ones Completed, one the
// migration passed over for want of a workspace mapping (known only in memory so far) as such.
// A failure keeps the status and the states unchanged together.
TEST(ChangeGroups, MarkingAGroupProcessedStoresItsActionsOutcome) {
    TemporaryDatabase database;
    auto manager = Manager("s");
    for (int revision : {1, 2}) {
        MakeGroup(*manager, revision)->Save();
    }
    manager->PromoteAnalysisToPending();
    auto first = manager->NextPending();
    // Set only on the object, as the migration does when it passes an action over. MarkProcessed
    // must store this state and not replace it with Completed.
    first->Actions()[1]->SetState(ActionState::NoWorkspaceMapping);
    manager->MarkProcessed(*first, 11);
    // The object is updated along with the row, so a caller that keeps the group sees the same
    // states as one that loads it.
    EXPECT_EQ(first->Actions()[0]->State(), ActionState::Completed);
    auto stored = manager->Load(first->ChangeGroupId());
    EXPECT_EQ(stored->Status(), ChangeStatus::Complete);
    EXPECT_EQ(stored->Actions()[0]->State(), ActionState::Completed);
    EXPECT_EQ(stored->Actions()[1]->State(), ActionState::NoWorkspaceMapping);

    auto second = manager->NextPending();
    {
        // Never committed, so leaving the block undoes what MarkProcessed wrote, as a failure
        // later in the same transaction would.
        DataAccessManager::Transaction transaction(database.Manager());
        manager->MarkProcessed(*second, 12);
    } // rolled back
    // Loaded afresh because only the stored rows are in question here. Status and action states
    // have to fall back together: a Pending group with Completed actions would misreport what was
    // migrated.
    stored = manager->Load(second->ChangeGroupId());
    EXPECT_EQ(stored->Status(), ChangeStatus::Pending);
    for (const auto& action : stored->Actions()) {
        EXPECT_EQ(action->State(), ActionState::Default);
    }
}
