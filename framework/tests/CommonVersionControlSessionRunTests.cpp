// A session driven end to end through its analysis thread into saved change groups, and on
// through its migration thread.

#include "framework/tests/CommonAnalysisEngineTestSupport.h"
#include "framework/tests/LogReading.h"

#include "platform/core/ScriptedUserPrompt.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace vantrel::framework::testconverter {
namespace {

using K = CommonChangeKind;

// One row of the handler table test: a set of change bits and the actions its saved group must
// hold.
struct KindCase {
    const char* Name;
    // A sum of bits whose values show in the single-kind rows: add 1, branch 2, delete 4, edit 8,
    // merge 64, rename 256, undelete 512. So 836 is 512 + 256 + 64 + 4: undelete, rename, merge
    // and delete.
    std::int32_t Kind;
    // Compared as a sequence, since the place of an action depends on the whole combination: merge
    // comes third in the row for 840 but first in the row for 836. An empty list means that no
    // group is saved at all.
    std::vector<int> Actions; // codes: 1 add, 2 edit, 3 rename, 4 delete, 5 undelete, 6 branch, 7 merge, 8
                              // label, 10 delete label
};

// One row per key of the change-handler table, with the actions its handler makes in order,
// and the kinds whose reserved or None bits are ignored.
const KindCase KindCases[] = {
    {"none", 128, {}},
    {"no bit", 0, {}},
    {"label", 1024, {8}},
    {"delete label", 2048, {10}},
    {"add", 1, {1}},
    {"add with edit is an add", 9, {1}},
    {"branch", 2, {6}},
    {"branch merge", 66, {6, 7}},
    {"branch merge delete", 70, {6, 7, 4}},
    {"branch merge edit", 74, {6, 7, 2}},
    {"rename", 256, {3}},
    {"rename edit", 264, {3, 2}},
    {"rename undelete", 768, {5, 3}},
    {"rename merge: merge first", 320, {7, 3}},
    {"rename delete merge: merge, rename, delete", 324, {7, 3, 4}},
    {"rename edit merge", 328, {7, 3, 2}},
    {"rename undelete merge", 832, {5, 3, 7}},
    {"rename edit undelete", 776, {5, 3, 2}},
    {"rename edit undelete merge", 840, {5, 3, 7, 2}},
    {"rename delete undelete", 772, {5, 3, 4}},
    {"rename delete undelete merge", 836, {7, 5, 3, 4}},
    {"rename delete", 260, {3, 4}},
    {"merge", 64, {7}},
    {"merge delete", 68, {7, 4}},
    {"merge delete undelete", 580, {7, 5, 4}},
    {"merge undelete", 576, {7, 5}},
    {"merge edit", 72, {7, 2}},
    {"merge edit undelete", 584, {7, 5, 2}},
    {"branch edit", 10, {6, 2}},
    {"branch delete", 6, {6, 4}},
    {"undelete", 512, {5}},
    {"delete", 4, {4}},
    {"edit", 8, {2}},
    {"edit undelete", 520, {5, 2}},
    {"delete undelete", 516, {5, 4}},
    {"edit with the reserved bit 32", 40, {2}},
    {"edit with the reserved bit 16", 24, {2}},
    {"edit with None", 136, {2}},
    {"only the reserved bit 32", 32, {}},
};

// A test fills history, failOn, abortAfter and migrate first and then calls Start, which copies
// them into a new session and returns when the run is over. Changing them afterwards does not
// affect that session.
class SessionRun : public ::testing::Test {
protected:
    void SetUp() override {
        prompt = std::make_shared<core::ScriptedUserPrompt>();
        core::UserPrompt::Install(prompt);
    }
    // The session is null when a test never made one or already reset it. Abort comes before the
    // cleanup so that a run still in progress is told to stop, and the prompt is removed last,
    // when the session no longer needs it.
    void TearDown() override {
        if (session) {
            session->Abort();
            session->CleanupSession();
        }
        core::UserPrompt::Install(nullptr);
    }

    void Start(std::vector<toolkit::Setting> settings = {},
               std::vector<toolkit::VersionControlMapping> mappings = {Mapping("/src", "$/P")}) {
        session = MakeSession(database.Folder(), std::move(settings), std::move(mappings));
        session->History = history;
        session->FailOn = failOn;
        session->AbortAfter = abortAfter;
        session->CreateMigration = migrate;
        // The handlers are connected before Synchronize, so events raised early in the run are not
        // missed.
        connections.push_back(session->AnalysisError.Connect(
            [this](toolkit::VersionControlSession&, const toolkit::VersionControlEventArgs& e) {
                analysisErrors.push_back(e.Description());
            }));
        connections.push_back(session->AnalysisAborted.Connect(
            [this](toolkit::VersionControlSession&, const toolkit::VersionControlEventArgs&) {
                ++analysisAborts;
            }));
        connections.push_back(session->SessionAborted.Connect(
            [this](toolkit::VersionControlSession&, const toolkit::MigrationSessionEventArgs&) {
                // Sampled inside the handler, because the question is what a caller sees at the
                // moment of the abort and not after the threads have ended.
                runningWhenAborted = session->IsRunning();
            }));
        connections.push_back(session->RunEnded.Connect([this](toolkit::VersionControlSession&) {
            ++runEnds;
            // Overwritten on each announcement, so the value left is that of the last one.
            runningAtLastRunEnd = session->IsRunning();
        }));
        connections.push_back(session->SessionComplete.Connect(
            [this](toolkit::VersionControlSession&, const toolkit::MigrationSessionEventArgs&) {
                ++completions;
                analysisDoneAtCompletion = session->BackwardAnalysisDone();
            }));
        session->Synchronize(toolkit::SystemType::Source);
        // Blocks until the threads of the run have ended, so a test can read the counters and
        // saved groups without further waiting.
        session->WaitForThreads();
    }

    // Needs a session, so it can be called only after one has been made, as Start does.
    std::vector<SavedGroup> Saved() { return ReadSavedGroups(*session->ForwardManager(), session->Id()); }

    // Declared before the session, so it is destroyed after the session that uses it.
    TcDatabase database;
    std::shared_ptr<core::ScriptedUserPrompt> prompt;
    std::vector<std::shared_ptr<TcChangeset>> history;
    std::string failOn;
    std::string abortAfter;
    bool migrate = false;
    std::unique_ptr<TcSession> session;
    // Declared after the session, so the connections are destroyed before it.
    std::vector<toolkit::SignalConnection> connections;
    std::vector<std::string> analysisErrors;
    int analysisAborts = 0;
    int completions = 0;
    bool analysisDoneAtCompletion = false;
    bool runningWhenAborted = false;
    int runEnds = 0;
    // Starts as true, so a test that expects false passes only if the end of the run was really
    // announced.
    bool runningAtLastRunEnd = true;
};

// Each row becomes a changeset of its own with a single item, so the actions of a saved group can
// come from that one kind alone.
TEST_F(SessionRun, EveryChangeKindOfTheHandlerTableBecomesItsActionsInOrder) {
    std::map<std::string, const KindCase*> byChange;
    int n = 0;
    for (const KindCase& row : KindCases) {
        const std::string name = "/src/f" + std::to_string(n++) + ".txt";
        // Each item gets a source path, whatever its kind, so the rows for renames, branches and
        // merges have an origin to work from.
        auto changeset =
            TcChangeset::Make(std::string("c") + std::to_string(n), "alice", row.Name,
                              {TcItem::MakeFrom(name, static_cast<K>(row.Kind), "/src/old.txt")});
        // Saved groups carry the changeset identifier as their name, which makes it the key to
        // find the row again. The pointer stays valid because the table has static storage.
        byChange[changeset->ChangesetIdentifier()] = &row;
        history.push_back(changeset);
    }
    Start();
    // The streamed message is evaluated only when the assertion fails, so front is not called on
    // an empty list.
    ASSERT_TRUE(analysisErrors.empty()) << analysisErrors.front();
    std::map<std::string, std::vector<int>> actual;
    for (const SavedGroup& group : Saved()) {
        EXPECT_EQ(group.Status, 1) << group.Name << " is promoted to pending";
        actual[group.Name] = group.Actions;
    }
    // Walks the expected rows and not the saved groups, so a changeset that is missing altogether
    // is noticed too.
    for (const auto& [changeId, row] : byChange) {
        SCOPED_TRACE(row->Name);
        if (row->Actions.empty()) {
            EXPECT_FALSE(actual.contains(changeId)) << "a change without actions saves no group";
        } else {
            ASSERT_TRUE(actual.contains(changeId));
            EXPECT_EQ(actual[changeId], row->Actions);
        }
    }
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(analysisDoneAtCompletion)
        << "without a migration engine the run still ends after the analysis";
}

TEST_F(SessionRun, AKindWithoutAHandlerEndsTheAnalysisWithTheUnknownChangeError) {
    // Add with delete (5), add with branch (3) and add with undelete (513) are combinations that
    // have no row in the table above.
    for (std::int32_t kind : {5, 3, 1 | 512}) {
        SCOPED_TRACE(kind);
        history = {TcChangeset::Make("c", "bob", "x", {TcItem::Make("/src/a.txt", static_cast<K>(kind))})};
        analysisErrors.clear();
        Start({{"SessionContinuationWarning", "false"}});
        ASSERT_EQ(analysisErrors.size(), 1u);
        EXPECT_NE(analysisErrors.front().find("\"/src/a.txt\""), std::string::npos) << analysisErrors.front();
        EXPECT_TRUE(Saved().empty());
        // The session is cleaned up while it still exists, and its connections are dropped before
        // it is destroyed. The next round then begins with a new session and an empty list.
        session->CleanupSession();
        connections.clear();
        session.reset();
    }
}

TEST_F(SessionRun, CommentsAndLabelNamesAreCleanedBeforeTheyAreSaved) {
    auto file =
        TcChangeset::Make("c1", "alice", "fix\x01 the\tbuild\x07\n", {TcItem::Make("/src/a.txt", K::Edit)});
    auto label =
        TcChangeset::Make("release/1.0 *final*.", "alice", "", {TcItem::Make("/src/a.txt", K::Label)});
    // The tag type goes with the label kind; the saved label takes its text from the changeset's
    // name.
    label->SetType(CommonChangesetType::Tag);
    history = {file, label};
    Start();
    const auto groups = Saved();
    ASSERT_EQ(groups.size(), 2u);
    // The two control characters are gone, while the tab and the line break are kept.
    EXPECT_EQ(groups[0].Comment, "fix the\tbuild\n");
    ASSERT_EQ(groups[1].Labels.size(), 1u);
    // The slash and both asterisks become underscores and the final dot is dropped, while the dot
    // inside 1.0 stays.
    EXPECT_EQ(groups[1].Labels[0], "release_1.0 _final_");
}

TEST_F(SessionRun, LabelNamesAreRenamedAndPrefixedBeforeCleaning) {
    auto label = TcChangeset::Make("build-7", "alice", "", {TcItem::Make("/src/a.txt", K::Label)});
    label->SetType(CommonChangesetType::Tag);
    history = {label};
    // The rename turns build-7 into B_7, and the prefix is then joined on with an underscore,
    // giving svn_B_7.
    Start({{"RenameLabels", "build-:B_"}, {"PrefixLabels", "svn"}});
    const auto groups = Saved();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Labels, std::vector<std::string>{"svn_B_7"});
}

TEST_F(SessionRun, ChangesAlreadyInTheConversionHistoryAreSkipped) {
    auto first = TcChangeset::Make("c1", "alice", "one", {TcItem::Make("/src/a.txt", K::Add)});
    auto second = TcChangeset::Make("c2", "alice", "two", {TcItem::Make("/src/b.txt", K::Add)});
    auto third = TcChangeset::Make("c3", "alice", "three", {TcItem::Make("/src/c.txt", K::Add)});
    history = {first, second, third};
    // Recorded before the run starts. This entry belongs to the session under test, so c2 is
    // skipped; the one for c3 belongs to another session and must not count.
    database.RecordMigrated("tc1", second->ChangesetIdentifier(), 17);
    database.RecordMigrated("another session", third->ChangesetIdentifier(), 18);
    Start();
    const auto groups = Saved();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Name, first->ChangesetIdentifier());
    EXPECT_EQ(groups[1].Name, third->ChangesetIdentifier()) << "another session's history does not count";
}

TEST_F(SessionRun, AnAbortDuringAnalysisLeavesNoPartOfAChangesetSaved) {
    auto first = TcChangeset::Make("c1", "alice", "one", {TcItem::Make("/src/a.txt", K::Add)});
    // Two dependency groups: the abort comes after the first group's item.
    auto folder = TcItem::Make("/src/dir", K::Add);
    folder->SetItemType(CommonItemType::Folder);
    auto child = TcItem::Make("/src/dir/x.txt", K::Add);
    auto second = TcChangeset::Make("c2", "alice", "two", {folder, child});
    second->SetOrderFilesByDependency(true);
    // Ties the child to its folder, which puts the folder's item ahead of the child's within the
    // changeset.
    second->AddFileDependency(folder, child);
    auto third = TcChangeset::Make("c3", "alice", "three", {TcItem::Make("/src/c.txt", K::Add)});
    history = {first, second, third};
    // The abort falls between the two items of c2, when the folder has been analysed and the child
    // has not.
    abortAfter = "/src/dir";
    migrate = true;
    Start();
    const auto groups = Saved();
    // Only c1 is complete. The half-analysed c2 must leave nothing behind, and c3 comes after the
    // abort.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Name, first->ChangesetIdentifier());
    EXPECT_EQ(analysisAborts, 1);
    EXPECT_TRUE(analysisErrors.empty());
    // The engine exists because migrate is set, so a count of 0 means that it was held back and
    // not that it was absent.
    EXPECT_EQ(session->Migration->Runs.load(), 0);
    EXPECT_TRUE(runningWhenAborted)
        << "a runner polling the session must not see it end while its threads work";
    EXPECT_FALSE(session->IsRunning()) << "both threads have ended";
    ASSERT_GE(runEnds, 1);
    EXPECT_FALSE(runningAtLastRunEnd) << "the end is announced again once the last thread has ended, so a "
                                         "poll loop woken by the abort does not sleep a round more";
}

TEST_F(SessionRun, AnAnalysisFailureStopsTheMigrationThreadBeforeItMigrates) {
    history = {TcChangeset::Make("c1", "alice", "one", {TcItem::Make("/src/a.txt", K::Add)}),
               TcChangeset::Make("c2", "alice", "two", {TcItem::Make("/src/bad.txt", K::Add)})};
    // The path /src/bad.txt contains this text and makes c2 fail, while c1 before it passes.
    failOn = "bad";
    migrate = true;
    Start();
    ASSERT_EQ(analysisErrors.size(), 1u);
    EXPECT_NE(analysisErrors[0].find("refuses /src/bad.txt"), std::string::npos);
    ASSERT_NE(session->Migration, nullptr);
    EXPECT_EQ(session->Migration->Runs.load(), 0);
    // The failure ends the session as an abort, which is also why no completion is announced.
    EXPECT_TRUE(session->IsAborted());
    EXPECT_EQ(completions, 0);
    const auto groups = Saved();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Status, 1) << "the group analysed before the failure stays pending, unmigrated";
}

TEST_F(SessionRun, AfterAnAnalysisTheMigrationThreadMigratesEveryGroupInOrder) {
    auto first = TcChangeset::Make("c1", "alice", "one", {TcItem::Make("/src/a.txt", K::Add)});
    // Edits the file that c1 adds, so migrating the two in the other order would make no sense.
    auto second = TcChangeset::Make("c2", "bob", "two", {TcItem::Make("/src/a.txt", K::Edit)});
    history = {first, second};
    migrate = true;
    Start();
    ASSERT_TRUE(analysisErrors.empty());
    ASSERT_NE(session->Migration, nullptr);
    EXPECT_EQ(session->Migration->Runs.load(), 1);
    EXPECT_EQ(session->Migration->Migrated,
              (std::vector<std::string>{first->ChangesetIdentifier(), second->ChangesetIdentifier()}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(session->IsRunning());
    for (const auto& group : Saved()) {
        // A group that was analysed but not migrated has status 1 in the tests above, so 3 shows
        // that the migration moved it on.
        EXPECT_EQ(group.Status, 3);
    }
}

// A session aborted while its threads still unwind, then started again (a run page starts
// sessions more than once): the new start waits for the old threads, so they never see the
// abort taken back, and the new run analyses and migrates everything once.
TEST_F(SessionRun, AStartAfterAnAbortWaitsForTheThreadsOfTheAbortedRun) {
    auto first = TcChangeset::Make("c1", "alice", "one", {TcItem::Make("/src/a.txt", K::Add)});
    auto second = TcChangeset::Make("c2", "bob", "two", {TcItem::Make("/src/a.txt", K::Edit)});
    // Built here and not through Start, because Start waits for the threads and would not leave
    // room for a second start during the first run.
    session =
        MakeSession(database.Folder(), {{"SessionContinuationWarning", "false"}}, {Mapping("/src", "$/P")});
    session->History = {first, second};
    std::atomic<int> calls{0};
    std::atomic<bool> aborted{false};
    std::atomic<bool> release{false};
    std::atomic<bool> abortStillSeen{false};
    session->BeforeEach = [&](TcChangeset&) {
        // The counter lets only the first call abort. Calls made by the second run return at once,
        // so that run can go through.
        if (calls++ != 0) {
            return;
        }
        // The first run is aborted from its own analysis thread, which then goes on unwinding
        // only when the test lets it.
        session->Abort();
        aborted = true;
        // Holds the analysis thread of the aborted run alive until the test has launched the
        // second start.
        while (!release.load()) {
            std::this_thread::yield();
        }
        // Read only after the release. Had the second start cleared the abort without waiting,
        // this would record false.
        abortStillSeen = session->IsAborted();
    };
    session->Synchronize(toolkit::SystemType::Source);
    while (!aborted.load()) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(session->IsAborted());
    // Needs a thread of its own, since the call is expected to block until the old run has ended,
    // and that depends on the test releasing it.
    std::thread again([&] { session->Synchronize(toolkit::SystemType::Source); });
    // Give the second start every chance to run ahead (it must wait, whatever the timing).
    for (int i = 0; i < 20000; ++i) {
        std::this_thread::yield();
    }
    release = true;
    // The join makes sure that the second Synchronize has returned, so the wait that follows
    // covers the threads it started.
    again.join();
    session->WaitForThreads();
    EXPECT_TRUE(abortStillSeen) << "the new start reset the abort while the old run still unwound";
    EXPECT_FALSE(session->IsAborted());
    ASSERT_NE(session->Migration, nullptr);
    // Equal lists mean that each change was migrated once and in order, with nothing left over
    // from the aborted run.
    EXPECT_EQ(session->Migration->Migrated,
              (std::vector<std::string>{first->ChangesetIdentifier(), second->ChangesetIdentifier()}));
}

// A batch the database failed to commit takes its changes with it and the run ends; the next run
// analyses them again, and the log holds each of their messages once, as the target will hold
// each change once: the next run of a new session (a new process), and the session started
// again in the same process (which keeps its log open).
TEST_F(SessionRun, MessagesOfABatchThatFailedToCommitAreWrittenOnceWhenItsChangesAreAnalysedAgain) {
    history = {TcChangeset::Make("c1", "alice", "one", {TcItem::Make("/src/a.txt", K::Add)}),
               TcChangeset::Make("c2", "bob", "two", {TcItem::Make("/src/a.txt", K::Edit)}),
               TcChangeset::Make("c3", "carol", "three", {TcItem::Make("/src/b.txt", K::Add)})};
    // The first round builds a new session for the second run; the other one starts the same
    // session again. Separate session ids keep the groups of the two rounds apart in the shared
    // database.
    for (const bool restarted : {false, true}) {
        const std::string id = restarted ? "restarted" : "fresh";
        SCOPED_TRACE(id);
        std::unique_ptr<TcSession> kept;
        std::string messagesPath;
        // One run over the changes not stored yet; true when its analysis failed.
        const auto run = [&](std::size_t from, bool loseTheBatchAtC3) {
            // Null at the start of a round, and again after a run that dropped the session, so a
            // restarted session skips this.
            if (!kept) {
                kept = MakeSession(database.Folder(), {{"SessionContinuationWarning", "false"}},
                                   {Mapping("/src", "$/P")}, id);
            }
            TcSession* self = kept.get();
            // Leaves out the changes already stored. With from at 2 only c3 remains; with 0 all
            // three are analysed again.
            self->History.assign(history.begin() + static_cast<std::ptrdiff_t>(from), history.end());
            self->CreateMigration = false;
            // Set anew for each run, so the second one no longer loses the batch. It captures the
            // plain pointer because kept stays the only owner.
            self->BeforeEach = [self, loseTheBatchAtC3](TcChangeset& changeset) {
                // Logged before the rollback below, so the messages of lost changes were already
                // handed to the log when their batch disappeared.
                self->MessageLog()->AddMessage(SessionMessageLog::MessageType::Warning,
                                               SessionMessageLog::Phase::Analysis, changeset.Name(),
                                               "a look at " + changeset.Name() + " is needed");
                if (loseTheBatchAtC3 && changeset.Name() == "c3") {
                    // As a full disk or an I/O error does: the database rolls the open batch back.
                    toolkit::DataAccessManager::Current()->GetSqlConnection().Execute("ROLLBACK");
                }
            };
            self->Synchronize(toolkit::SystemType::Source);
            self->WaitForThreads();
            // The abort state and the log path are read now, because the session may be destroyed
            // just below.
            const bool failed = self->IsAborted();
            messagesPath = self->MessageLog()->MessagesPath();
            // Keeps the session only after the losing run of the restarted round. In the other
            // cases it is cleaned up and dropped, which also ends each round without one.
            if (!restarted || !loseTheBatchAtC3) {
                self->CleanupSession();
                kept.reset();
            }
            return failed;
        };
        EXPECT_TRUE(run(0, true));
        // A batch that committed on its interval before the loss keeps its changes: the next run,
        // as a converter does from its mark, starts after them.
        auto count = database.Manager().GetSqlConnection().Prepare(
            "SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = ?");
        count.Bind(1, id);
        ASSERT_TRUE(count.Step());
        const auto stored = static_cast<std::size_t>(count.ColumnInt64(0));
        // Ends the query before the next run writes to the same database.
        count.Reset();
        // The change c3 was in the batch that was rolled back, so at most c1 and c2 can be stored.
        ASSERT_LT(stored, 3u);
        EXPECT_FALSE(run(stored, false));
        std::vector<std::string> texts;
        for (const auto& message : framework::testing::ReadMessages(messagesPath)) {
            texts.push_back(message.Type + " " + message.Context + ": " + message.Text);
        }
        // If nothing had been stored, c1 and c2 were logged by both runs, yet each message may
        // appear once and in the order of the changes.
        EXPECT_EQ(texts, (std::vector<std::string>{"Warning c1: a look at c1 is needed",
                                                   "Warning c2: a look at c2 is needed",
                                                   "Warning c3: a look at c3 is needed"}));
    }
}

TEST_F(SessionRun, ItemsOutsideEveryMappingAddNothing) {
    history = {TcChangeset::Make("c1", "alice", "one",
                                 {TcItem::Make("/src/a.txt", K::Add), TcItem::Make("/other/b.txt", K::Add),
                                  TcItem::Make("/src/cloaked/c.txt", K::Add)})};
    // The second mapping cloaks a folder inside the first, so it has to win over the wider mapping
    // for the path below it.
    Start({}, {Mapping("/src", "$/P"), Mapping("/src/cloaked", "$/P/cloaked", true)});
    const auto groups = Saved();
    ASSERT_EQ(groups.size(), 1u);
    // The group is still saved, with only the mapped item in it: /src is replaced by $/P, which
    // turns /src/a.txt into $/P/a.txt.
    EXPECT_EQ(groups[0].Targets, std::vector<std::string>{"$/P/a.txt"});
}

} // namespace
} // namespace vantrel::framework::testconverter
