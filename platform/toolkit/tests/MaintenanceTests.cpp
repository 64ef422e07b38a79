/*
 * Runs the maintenance statements against a temporary database and checks the row counts they
 * return as well as the groups a manager loads afterwards. AddLabelGroup stores the groups,
 * BatchedUpdate drives the update statements in their order, and Load reads the result back.
 * Choice selects what is updated: in these tests 0 sets the owner, 2 puts text in front of the
 * comment and 3 sets the label. Group ids appear as plain numbers, so the tests depend on the
 * order in which groups are saved into the new database.
 */
#include "TestSupport.h"

#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

// The batched update as the maintenance tool runs it: number, then each batch of each kind,
// then the follow-ups until they change nothing. Returns the rows changed.
int BatchedUpdate(DataAccessManager& db, const std::string& session, int choice, const std::string& value,
                  int batchSize) {
    auto text = [](const char* n, const std::string& v) { return SqlParameter::Text(n, v); };
    auto number = [](const char* n, int v) { return SqlParameter::Int(n, v); };
    int total = 0;
    // Preparing and numbering happen once, ahead of both kinds. The batch size and choice used for
    // numbering are passed again with each batch, and the two must agree for a batch number to
    // mean the same rows.
    db.ExecuteNonQuery(Statements::MaintenancePrepare, {text("SessionId", session)});
    db.ExecuteNonQuery(
        Statements::MaintenanceNumber,
        {text("SessionId", session), number("BatchSize", batchSize), number("Choice", choice)});
    // Kind 0 walks the batches of groups, kind 1 those of actions; each kind has its own range.
    for (int kind : {0, 1}) {
        auto range = db.ExecuteReader(Statements::MaintenanceBatchRange,
                                      {SqlParameter::Bit("Kind", kind == 1), text("SessionId", session)});
        // Column 0 holds the last batch and column 1 the first. Without a row both become 0, so
        // the loop below still runs once, with batch 0.
        const int last = range.Rows.empty() ? 0 : range.Rows[0].Int(0);
        const int first = range.Rows.empty() ? 0 : range.Rows[0].Int(1);
        for (int batch = first; batch <= last; ++batch) {
            if (kind == 0) {
                total += db.ExecuteNonQuery(Statements::MaintenanceBatchGroups,
                                            {text("SessionId", session), number("BatchSize", batchSize),
                                             number("Choice", choice), text("Value", value),
                                             number("Batch", batch)});
            } else {
                total += db.ExecuteNonQuery(Statements::MaintenanceBatchActions,
                                            {text("SessionId", session), number("BatchSize", batchSize),
                                             number("Choice", choice), text("Value", value),
                                             number("Batch", batch)});
            }
        }
    }
    // Only the label choice runs the release statement, and it runs to its end before the tidy
    // statement starts.
    if (choice == 3) {
        while (int changed = db.ExecuteNonQuery(Statements::MaintenanceFollowUpRelease,
                                                {text("SessionId", session), number("Choice", choice)})) {
            total += changed;
        }
    }
    // A pass that changes no rows returns 0 and ends the loop. The statement must therefore stop
    // finding work at some point, or this would never return.
    while (int changed = db.ExecuteNonQuery(Statements::MaintenanceFollowUpTidy,
                                            {text("SessionId", session), number("Choice", choice)})) {
        total += changed;
    }
    return total;
}

// The manager is given no database here; every test creates its TemporaryDatabase before calling
// this. The session id is what separates two managers working on the same tables.
SqlChangeGroupingMananger Manager(const std::string& session) {
    return SqlChangeGroupingMananger(std::make_shared<PathItemSerializer>("S"),
                                     std::make_shared<PathItemSerializer>("T"), session,
                                     MigrationDirection::SourceToTfs);
}

// Saves one group with owner "old" and the comment "c" plus its name, the values the update tests
// compare with. Each label becomes one action on the same target path, so actions of a group
// differ only in label and order.
void AddLabelGroup(ChangeGroupingMananger& manager, const std::string& name,
                   const std::vector<std::string>& labels) {
    auto group = manager.Create(name);
    group->SetOwner("old");
    group->SetComment("c" + name);
    for (const auto& label : labels) {
        auto action = group->CreateAction(ChangeAction::Label, ItemType::File);
        action->SetLabel(label);
        action->SetTargetTargetItem(std::make_shared<PathItem>("$/P/a"));
        group->AddAction(action);
    }
    group->Save();
}

} // namespace

TEST(Maintenance, BatchedUpdateReachesEveryUnfinishedGroupOfTheSessionOnly) {
    TemporaryDatabase database;
    auto& db = database.Manager();
    auto manager = Manager("s");
    for (const char* name : {"1", "2", "3", "4", "5"}) {
        AddLabelGroup(manager, name, {"L"});
    }
    // Groups have to be pending before NextPending can hand one out; the one it returns is then
    // completed as changeset 7 and must keep its old owner.
    manager.PromoteAnalysisToPending();
    auto done = manager.NextPending();
    manager.MarkProcessed(*done, 7);
    auto other = Manager("other");
    AddLabelGroup(other, "9", {"L"});

    // Five groups less the processed one leave 4, or two batches of 2. The total also includes the
    // action batches and the tidy passes, so 4 shows that these changed no rows.
    EXPECT_EQ(BatchedUpdate(db, "s", 0, "new owner", 2), 4) << "four unfinished groups in batches of two";
    // Ids 1 to 5 are the groups of session "s" and 6 is the one of "other", which this manager can
    // load by id as well.
    for (std::int64_t id = 1; id <= 6; ++id) {
        auto group = manager.Load(id);
        const bool changed = group->SessionId() == "s" && group->Status() != ChangeStatus::Complete;
        EXPECT_EQ(group->Owner(), changed ? "new owner" : "old") << group->Name();
    }
    // A batch size far above the number of groups covers the case where one batch holds
    // everything.
    EXPECT_EQ(BatchedUpdate(db, "s", 2, "[x] ", 1000), 4);
    EXPECT_EQ(manager.Load(2)->Comment(), "[x] c2");
}

TEST(Maintenance, OneLabelNameRemovesDuplicatesAndClosesOrderGaps) {
    TemporaryDatabase database;
    auto& db = database.Manager();
    auto manager = Manager("s");
    AddLabelGroup(manager, "1", {"A", "B", "C", "D"});
    const int changed = BatchedUpdate(db, "s", 3, "ONE", 1000);
    // Renaming A, B, C and D accounts for 4 changed rows; anything above that comes from the
    // follow-up passes that remove the duplicates.
    EXPECT_GT(changed, 4);
    auto group = manager.Load(1);
    ASSERT_EQ(group->ActionCount(), 1u) << "the same item labelled four times with one name is one label";
    EXPECT_EQ(group->Actions()[0]->Label(), "ONE");
    // Whichever action is left, its order must start at 0 again.
    EXPECT_EQ(group->Actions()[0]->Order(), 0);
}

TEST(Maintenance, ChecksReportGroupsLeftBehindAndResetReleasesFailedOnes) {
    TemporaryDatabase database;
    auto& db = database.Manager();
    auto manager = Manager("s");
    for (const char* name : {"1", "2"}) {
        AddLabelGroup(manager, name, {"L"});
    }
    manager.PromoteAnalysisToPending();
    // Group 1 fails while group 2, saved after it, is processed. That one setup gives both the
    // order check and the orphan check something to find.
    auto first = manager.NextPending();
    manager.MarkFailed(*first);
    auto second = manager.Load(2);
    manager.MarkProcessed(*second, 3);

    const std::vector<SqlParameter> check = {SqlParameter::Text("SessionId", "s"),
                                             SqlParameter::Int("Flag", 1)};
    // The checks run as updates, so a finding is counted as a changed row and not read from a
    // result set.
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceCheckOrder, check), 1)
        << "group 1 is behind processed group 2";
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceCheckOrphans, check), 1)
        << "group 2 is processed without a conversion-history row";
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceResetFailed, {SqlParameter::Text("SessionId", "s")}),
              1);
    // After the reset the failed group is handed out again, ahead of anything else.
    EXPECT_EQ(manager.NextPending()->Name(), "1");

    const std::vector<SqlParameter> cleanup = {SqlParameter::Text("SessionId", "s"),
                                               SqlParameter::Int("Choice", 0)};
    // Each group has one action, so a count of 1 means that one of the two groups kept its own.
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceCleanupActions, cleanup), 1);
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceCleanupGroups, cleanup), 0)
        << "a processed group without a history row is the only record of its changeset";
    EXPECT_NE(manager.Load(2), nullptr);

    // Adds the history row that was missing for group 2, with the same changeset 3. The same
    // cleanup call that removed nothing before can now remove the group.
    db.ExecuteNonQuery(Statements::InsertConversionHistory,
                       {SqlParameter::Text("SessionId", "s"), SqlParameter::Int("ChangeGroupId", 2),
                        SqlParameter::Text("SourceChangeId", "2"), SqlParameter::Int("TfsChangeset", 3),
                        SqlParameter::Text("UtcWhen", "2010-01-01T00:00:00Z"),
                        SqlParameter::Text("SourceSystem", "S"), SqlParameter::Text("Comment", ""),
                        SqlParameter::Int("Direction", 1)});
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceCleanupGroups, cleanup), 1);
    // A second run finds nothing more to remove, and group 1, which is pending again, stays.
    EXPECT_EQ(db.ExecuteNonQuery(Statements::MaintenanceCleanupGroups, cleanup), 0);
    EXPECT_EQ(manager.Load(2), nullptr);
    EXPECT_NE(manager.Load(1), nullptr);
}
