/*
 * Runs the migration engine against small in-memory-scripted migrations and checks what it leaves
 * behind: changesets on the server, group status in the database, questions asked, log messages
 * and exceptions. A test first sets settings, adds groups and pushes answers, then creates an
 * engine and runs it, since the run consumes all of these. Most tests use the fixture's Migration
 * through M(). Those that need other mappings or several independent runs build their own in a
 * sibling folder, which takes over the process-wide prompt and database from the fixture's.
 */
#include "CommonMigrationEngineTestSupport.h"
#include "LogReading.h"

#include "framework/SessionMessageLog.h"
#include "framework/UserMappingStore.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"

#include <gtest/gtest.h>

namespace vantrel::framework::enginetest {
namespace {

using core::DateTime;
using toolkit::MigrationAbortedException;
using toolkit::MigrationException;

// Lies well before the dates the target gives its own history, which are the current time.
// Back-dating to T0 therefore has to move that history.
const DateTime T0 = DateTime::FromUtcParts(2020, 3, 1, 12, 0, 0);

// The folder must exist already; the stream closes at the end of the statement, so the text can be
// read at once.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a fresh Migration in the "run" subfolder of its own temporary folder.
class CommonMigrationEngineTest : public ::testing::Test {
protected:
    void SetUp() override { m_migration = std::make_unique<Migration>(m_folder.Path() + "/run"); }
    // Drops the Migration while m_folder still exists, so its database and collection are released
    // before the folder object goes.
    void TearDown() override { m_migration.reset(); }
    Migration& M() { return *m_migration; }
    // Returns the changesets with ids from since + 1 up to the latest, in ascending order. Take
    // `since` just before the run; if nothing was checked in, the list is empty.
    std::vector<tfs::Changeset> NewChangesets(int since) {
        std::vector<tfs::Changeset> list;
        for (int id = since + 1; id <= M().Server().GetLatestChangesetId(); ++id) {
            list.push_back(M().Server().GetChangeset(id, true));
        }
        return list;
    }

    core::TemporaryFolder m_folder;
    std::unique_ptr<Migration> m_migration;
};

// The mapping file is in place before the engine is created, and its entries carry
// Changed="False", so the run is not stopped for a review of authors. "Bob Smith" is no identity
// on the server, so its owner can only come from the mapping.
TEST_F(CommonMigrationEngineTest, OwnersComeFromTheUserMappingFileWithTheirCommentModifier) {
    const std::string file = M().Folder() + "/" + "checkin-test.users.xml";
    WriteFile(file,
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<UserMappings>\n"
              "  <User Name=\"alice\" MappedName=\"VANTREL\\alice\" OldMappedName=\"\" Validate=\"True\" "
              "Changed=\"False\" />\n"
              "  <User Name=\"Bob Smith\" MappedName=\"VANTREL\\bob\" OldMappedName=\"\" Validate=\"True\" "
              "Changed=\"False\" />\n</UserMappings>\n");
    M().AddFileGroup("r1", "alice", "first", T0, "$/Proj/a.txt", "a");
    M().AddFileGroup("r2", "Bob Smith", "second", T0.AddSeconds(60), "$/Proj/b.txt", "b");
    const int before = M().Server().GetLatestChangesetId();
    auto engine = M().CreateEngine();
    // Ties the path written by hand above to the one the engine works with; if they differed, the
    // file would have no effect.
    EXPECT_EQ(engine->UserMappingFile(), UserMappingStore::DefaultFilePath(M().Folder(), "checkin-test"));
    // The third argument is the text that the check-in comment must end with for this user.
    engine->UserMappings().SetMapping("Bob Smith", "VANTREL\\bob", "(reviewed by bob)");
    engine->Run();

    const auto changesets = NewChangesets(before);
    ASSERT_EQ(changesets.size(), 2u);
    EXPECT_EQ(changesets[0].Owner, "VANTREL\\alice");
    EXPECT_EQ(changesets[1].Owner, "VANTREL\\bob");
    // Only the end is compared, because the comment also carries a date in front.
    EXPECT_TRUE(changesets[1].Comment.ends_with(" (reviewed by bob)")) << changesets[1].Comment;
    EXPECT_EQ(M().Server().GetFileContent("$/Proj/b.txt"), "b");
    EXPECT_EQ(M().StatusOf("r2"), toolkit::ChangeStatus::Complete);
    EXPECT_EQ(engine->LookupTfsChangeset("checkin-test", "r2"), std::to_string(changesets[1].ChangesetId));

    // A version the history never recorded: the framework's own look-up guesses the changeset
    // before the first, the hook converters map branch and merge versions with does not.
    const std::string beforeFirst = std::to_string(changesets[0].ChangesetId - 1);
    // The order of these look-ups matters: this one comes first so that its guess is already
    // cached when the next one asks for the same version. If r1 became changeset 5, the guess for
    // r9 is 4, while the next call must give an empty string.
    EXPECT_EQ(engine->LookupTfsChangeset("checkin-test", "r9"), beforeFirst);
    EXPECT_EQ(engine->GetChangeIdFromConversionHistory("checkin-test", "r9", toolkit::SystemType::Tfs), "")
        << "the guess cached a line above is never a branch or merge version";
    // A version that was recorded is still found through the same hook, so the empty answer above
    // is not simply what it gives for everything.
    EXPECT_EQ(engine->GetChangeIdFromConversionHistory("checkin-test", "r1", toolkit::SystemType::Tfs),
              std::to_string(changesets[0].ChangesetId));
}

TEST_F(CommonMigrationEngineTest, NewAuthorsStopTheRunForReviewUnlessTheReviewSettlesThem) {
    struct Case {
        const char* Name;
        // Plays the user in the review: it may edit the rows, and its return value tells whether
        // the review was accepted.
        std::function<bool(core::ListReview&)> Review;
        bool ExpectStop;
    };
    const Case cases[] = {
        {"a refused review leaves the mappings changed: the run stops",
         [](core::ListReview&) { return false; }, true},
        {"a review that clears Changed lets the run go on",
         [](core::ListReview& review) {
             for (auto& row : review.Rows) {
                 // The fifth column holds the Changed flag as text. With no row left changed,
                 // nothing remains to stop the run.
                 row[4] = "False";
             }
             return true;
         },
         false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case needs its own folder, review0 and review1, because a run saves the user
        // mappings and the next case would otherwise start from them.
        Migration migration(m_folder.Path() + "/review" + std::to_string(index++));
        migration.AddFileGroup("r1", "carol", "c", T0, "$/Proj/c.txt", "c");
        migration.Prompt().PushReview(c.Review);
        auto engine = migration.CreateEngine();
        engine->UserMappings().AddUser("carol"); // as the analysis does for every author
        if (c.ExpectStop) {
            // Caught by hand because the message is checked too. ADD_FAILURE only records the
            // failure, so the checks below still run.
            try {
                engine->Run();
                ADD_FAILURE() << "the run went on";
            } catch (const MigrationException& failure) {
                EXPECT_NE(std::string(failure.what()).find(engine->UserMappingFile()), std::string::npos);
            }
            // Pending is the state in which AddFileGroup leaves the group: the run stopped before
            // migrating it.
            EXPECT_EQ(migration.StatusOf("r1"), toolkit::ChangeStatus::Pending);
        } else {
            engine->Run();
            EXPECT_EQ(migration.StatusOf("r1"), toolkit::ChangeStatus::Complete);
        }
        // Checked for both cases: the mapping proposed for carol is saved even when the review is
        // refused, so that the user can edit it in the file.
        const std::string saved = core::ReadFile(engine->UserMappingFile());
        EXPECT_NE(saved.find("MappedName=\"VANTREL\\carol\""), std::string::npos) << saved;
    }
}

TEST_F(CommonMigrationEngineTest, CommentsCarryDateAndModifierOrFollowThePlaceholders) {
    const DateTime when = DateTime::FromUtcParts(2021, 7, 4, 15, 30, 5);
    // The expected text is built from local time, as the engine's is, so the test holds in any
    // time zone.
    const auto local = when.ToLocal();
    // The formatted date, such as 2021-07-04 15:30:05, takes 19 characters and a terminator.
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", local.Year(), local.Month(),
                  local.Day(), local.Hour(), local.Minute(), local.Second());
    const std::string stamp = std::string("{") + date + "} ";
    // The text the engine appends when the modifier setting is empty. It starts with a blank,
    // which separates it from the comment.
    const std::string modifier = " (migrated by Vantrel)";

    struct Case {
        const char* Name;
        const char* Modifier; // the setting; empty = the default
        bool BackDate;
        std::string Comment;
        std::string Expected;
    };
    // A setting with placeholders replaces the whole layout, so neither the date in front nor the
    // default modifier is added. "[$(Name) at $(Time)] $(Comment)" gives "[r9 at <date>] fix", and
    // of two equal placeholders only the first is filled. In the last case each three-byte
    // sequence becomes one blank. Its literal is split before the "b" because b is a hex digit and
    // would otherwise be read as part of the escape.
    const Case cases[] = {
        {"a plain comment gets its date and the modifier", "", false, "fix", stamp + "fix" + modifier},
        {"a comment that ends with the modifier does not get it twice", "", false, "fix" + modifier,
         stamp + "fix" + modifier},
        {"a comment that starts with a bracketed date gets no second date", "", false,
         "{2001-02-03 04:05:06} old", "{2001-02-03 04:05:06} old" + modifier},
        {"back-dating puts no date in front", "", true, "fix", "fix" + modifier},
        {"placeholders are filled in text order", "[$(Name) at $(Time)] $(Comment)", false, "fix",
         std::string("[r9 at ") + date + "] fix"},
        {"the name placeholder alone gives no comment", "before $(Name) after", false, "fix",
         "before r9 after"},
        {"a placeholder given twice counts once", "$(Name)/$(Name)", false, "fix", "r9/$(Name)"},
        {"non-characters become blanks", "", true,
         "a\xEF\xBF\xBE"
         "b\xEF\xBF\xBF",
         "a b " + modifier},
    };
    for (const auto& c : cases) {
        // Both settings are written in every round, as they would otherwise carry over from the
        // case before. The engine is created after them.
        M().SetSetting("MigrationChangeCommentModifier", c.Modifier);
        M().SetSetting("BackDateTimestamps", c.BackDate ? "true" : "false");
        auto engine = M().CreateEngine();
        // This group is never saved or run; GetChangeComment works from the object alone.
        toolkit::ChangeGrouping group(&M().Manager(), "r9");
        group.SetOwner("alice");
        group.SetComment(c.Comment);
        group.SetChangeTimeUtc(when);
        EXPECT_EQ(engine->GetChangeComment(group), c.Expected) << c.Name;
    }
}

// Each check-in must be dated later than the one before, whatever the source says. r1 at T0
// becomes T0 + 4 ms, and r2, also at T0, becomes T0 + 8 ms. r3 is an hour older and still becomes
// T0 + 12 ms. r4 at T0 + 1 h is already later than that and keeps its own time.
TEST_F(CommonMigrationEngineTest, BackDatedCheckInsStrictlyIncreaseByFourMilliseconds) {
    M().SetSetting("BackDateTimestamps", "true");
    M().SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    M().AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
    M().AddFileGroup("r2", "alice", "same time", T0, "$/Proj/a.txt", "2", true);
    M().AddFileGroup("r3", "bob", "older", T0.AddSeconds(-3600), "$/Proj/a.txt", "3", true);
    M().AddFileGroup("r4", "bob", "later", T0.AddSeconds(3600), "$/Proj/a.txt", "4", true);
    const int before = M().Server().GetLatestChangesetId();
    M().CreateEngine()->Run();

    const auto changesets = NewChangesets(before);
    // An assertion, because the loop below indexes four entries.
    ASSERT_EQ(changesets.size(), 4u);
    // The first group starts from its own time as the last one, so it too is 4 ms later.
    const DateTime expected[] = {T0.AddMilliseconds(4), T0.AddMilliseconds(8), T0.AddMilliseconds(12),
                                 T0.AddSeconds(3600)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(changesets[i].CreationDate.ToIsoString(), expected[i].ToIsoString()) << i;
    }
    // The last date used is kept in a session variable as ISO text, which is what a later engine
    // starts from.
    EXPECT_EQ(M().Session().Variables().GetSessionVariable(MigrationEngineSettings::LastCheckinTimeVariable),
              T0.AddSeconds(3600).ToIsoString());

    // A resumed session goes on from the saved time.
    M().AddFileGroup("r5", "alice", "resumed", T0.AddSeconds(3600), "$/Proj/a.txt", "5", true);
    // A new engine has no memory of the first run. r5 has the same time as r4, so it can only come
    // out 4 ms later if the saved variable was read.
    M().CreateEngine()->Run();
    EXPECT_EQ(
        M().Server().GetChangeset(M().Server().GetLatestChangesetId(), false).CreationDate.ToIsoString(),
        T0.AddSeconds(3600).AddMilliseconds(4).ToIsoString());
}

// The team project $/Proj exists, but neither "deep" nor "er" below it. The error must name both
// the mapping and the highest missing folder, $/Proj/deep, and not just the mapping's target.
TEST_F(CommonMigrationEngineTest, AMappingBelowAMissingFolderIsNamedWithThatFolder) {
    // Also with DropLongPaths, which measures each path against the workspace.
    Migration migration(m_folder.Path() + "/deep",
                        {{"src", "$/Proj/deep/er", false, toolkit::LineEndingType::Default}});
    migration.SetSetting("DropLongPaths", "true");
    migration.SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    migration.SetSetting("SessionContinuationWarning", "false");
    migration.AddFileGroup("r1", "alice", "one", T0, "$/Proj/deep/er/a.txt", "1");
    try {
        migration.CreateEngine()->Run();
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception& failure) {
        // Only the text is checked here, not the exception type.
        const std::string text = failure.what();
        EXPECT_NE(text.find("mapping src -> $/Proj/deep/er"), std::string::npos) << text;
        EXPECT_NE(text.find("lies below $/Proj/deep, which does not exist"), std::string::npos) << text;
    }
    // The failure comes before the group is touched, so it can be migrated once the folder exists.
    EXPECT_EQ(migration.StatusOf("r1"), toolkit::ChangeStatus::Pending);
}

TEST_F(CommonMigrationEngineTest, BackDatingWarnsOfTheChangesetsItMovesAndAsksWhenConfirming) {
    // The target's own history (root, identities' project) is dated now, long after T0: the
    // reset moves all of it.
    struct Case {
        const char* Name;
        bool Confirm;
        // Not used by the case that does not confirm, since no answer is pushed there.
        core::PromptAnswer Answer;
        bool Migrated;
    };
    const Case cases[] = {
        {"warned only", false, core::PromptAnswer::Ok, true},
        {"confirmed", true, core::PromptAnswer::Ok, true},
        {"refused", true, core::PromptAnswer::Cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case name doubles as the folder name, so it must be unique and valid as a path.
        Migration migration(m_folder.Path() + "/" + c.Name);
        migration.SetSetting("BackDateTimestamps", "true");
        migration.SetSetting("ConfirmCheckins", c.Confirm ? "true" : "false");
        migration.SetSetting("SessionContinuationWarning", "false");
        migration.SetSetting(MigrationEngineSettings::UnattendedMode, "true");
        // Adds a changeset that plainly belongs to someone else, so that the target holds more
        // than its setup history.
        migration.CheckInDirectly("$/Proj/theirs.txt", "not migrated");
        migration.AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
        // Read before the run. Changesets are numbered from 1 and the session has checked in none
        // so far, so the latest id is also the number of foreign changesets. The messages below
        // are expected to contain this number.
        const int foreign = migration.Server().GetLatestChangesetId();
        const auto latestDate = migration.Server().GetChangeset(foreign, false).CreationDate;
        if (c.Confirm) {
            // Answers are consumed in the order they are pushed. If the reset is refused, the run
            // ends there and the second answer is left over.
            migration.Prompt().PushAnswer(c.Answer);               // the reset
            migration.Prompt().PushAnswer(core::PromptAnswer::Ok); // the check-in
        }
        auto log = SessionMessageLog::Open(migration.Folder(), "checkin-test", {});
        auto engine = migration.CreateEngine();
        // The log must be attached before Run for the warning to reach it, and it is closed below
        // before the file is read.
        engine->SetMessageLog(log);
        if (c.Migrated) {
            EXPECT_NO_THROW(engine->Run());
        } else {
            EXPECT_THROW(engine->Run(), MigrationAbortedException);
        }
        log->Close();
        // The warning is due in all three cases, whether or not a question is asked as well.
        bool warned = false;
        for (const auto& message : framework::testing::ReadMessages(log->MessagesPath())) {
            if (message.Type == "Warning" &&
                message.Text.find(std::to_string(foreign) +
                                  " changesets that session 'checkin-test' did not check in") !=
                    std::string::npos) {
                warned = true;
            }
        }
        EXPECT_TRUE(warned) << "the count is in the message log";
        if (c.Confirm) {
            // Guards the access to the first question, which has to be the one about the reset and
            // not the one about the check-in.
            ASSERT_FALSE(migration.Prompt().Asked().empty());
            EXPECT_NE(migration.Prompt().Asked()[0].Text.find(std::to_string(foreign) + " changesets"),
                      std::string::npos)
                << migration.Prompt().Asked()[0].Text;
        }
        EXPECT_EQ(migration.StatusOf("r1"),
                  c.Migrated ? toolkit::ChangeStatus::Complete : toolkit::ChangeStatus::Pending);
        if (!c.Migrated) {
            // The latest foreign changeset stands for the rest: its date is compared with the one
            // read before the run.
            EXPECT_EQ(migration.Server().GetChangeset(foreign, false).CreationDate.ToIsoString(),
                      latestDate.ToIsoString())
                << "a refused reset moves nothing";
        }
    }
}

TEST_F(CommonMigrationEngineTest, BackDatingOnACollectionWithoutDatesFailsWithTheNamedError) {
    Migration migration(m_folder.Path() + "/nodates");
    // A second collection that refuses dates, installed as the target.
    tfs::CollectionOptions options;
    // Makes this collection reject check-ins that bring their own date.
    options.SupportsCheckinDates = false;
    auto plain = tfs::TfsTeamProjectCollection::Create(m_folder.Path() + "/plain", options);
    // The second collection starts empty, so it needs the group's owner and the team project
    // $/Proj that the mapping points to.
    plain->GetIdentityManagementService().AddIdentity("alice");
    plain->GetVersionControlServer().CreateTeamProject("Proj");
    migration.SetSetting("BackDateTimestamps", "true");
    migration.SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    migration.AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
    auto engine = migration.CreateEngine();
    // Replaces the target before the run and gives it a workspace folder of its own, apart from
    // the one used for the first collection.
    engine->SetTarget(plain, m_folder.Path() + "/plain-workspaces");
    try {
        engine->Run();
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception& failure) {
        EXPECT_NE(std::string(failure.what()).find("date"), std::string::npos) << failure.what();
    }
    // The status comes from the migration database, which the change of target does not affect.
    EXPECT_EQ(migration.StatusOf("r1"), toolkit::ChangeStatus::Pending);
}

// Fails marking the group processed once, after the history row was written.
class FailingMarkEngine : public CommonMigrationEngine {
public:
    using CommonMigrationEngine::CommonMigrationEngine;
    // The base call has to come first. Throwing after it has done its writes shows that even
    // finished writes are rolled back with the rest.
    void MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) override {
        CommonMigrationEngine::MarkChangeGroupProcessed(group, changeset);
        throw std::runtime_error("disk full");
    }
};

// Two runs over one group. In the first, the check-in reaches the server but recording it fails,
// so history, mark and saved time must all be missing. In the second, the engine must recognise
// the changeset that is already there and only record it.
TEST_F(CommonMigrationEngineTest, HistoryRowProcessedMarkAndLastCheckinTimeCommitTogether) {
    M().SetSetting("BackDateTimestamps", "true");
    M().SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    M().AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
    FailingMarkEngine failing(M().Session(), M().Manager());
    // The override throws a runtime_error; what leaves Run is a MigrationException.
    EXPECT_THROW(failing.Run(), MigrationException);
    auto rows = M().Database().GetSqlConnection().Prepare("SELECT COUNT(*) FROM ConversionHistory");
    // COUNT(*) gives a row even for an empty table, so a failing step here means that the query
    // itself failed.
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.ColumnInt(0), 0) << "the history row went with the failed transaction";
    // An unset variable reads as an empty string. A date here would mean that it was saved outside
    // the transaction.
    EXPECT_EQ(M().Session().Variables().GetSessionVariable(MigrationEngineSettings::LastCheckinTimeVariable),
              "");
    EXPECT_EQ(failing.LookupTfsChangeset("checkin-test", "r1"), "")
        << "nothing uncommitted reached the cache";

    // The check-in reached TFS; the next run records it instead of checking in a copy, and says
    // so in the session's message log.
    const int latest = M().Server().GetLatestChangesetId();
    auto engine = M().CreateEngine();
    auto log = SessionMessageLog::Open(M().Folder(), "checkin-test", {});
    engine->SetMessageLog(log);
    EXPECT_NO_THROW(engine->Run());
    log->Close();
    int warnings = 0;
    for (const auto& message : framework::testing::ReadMessages(log->MessagesPath())) {
        // Adds 1 for each message that meets all three conditions, so a recovery reported twice
        // fails the check as well.
        warnings +=
            message.Type == "Warning" && message.Context == "r1" &&
            message.Text.find("reached TFS as changeset " + std::to_string(latest)) != std::string::npos;
    }
    EXPECT_EQ(warnings, 1) << "recovery names the group it recorded";
    EXPECT_EQ(M().Server().GetLatestChangesetId(), latest);
    EXPECT_EQ(M().StatusOf("r1"), toolkit::ChangeStatus::Complete);
    EXPECT_EQ(engine->LookupTfsChangeset("checkin-test", "r1"), std::to_string(latest));
    // The recovered time is the date the server holds for the changeset, so later back-dated
    // check-ins go on from there.
    EXPECT_EQ(M().Session().Variables().GetSessionVariable(MigrationEngineSettings::LastCheckinTimeVariable),
              M().Server().GetChangeset(latest, false).CreationDate.ToIsoString());
}

TEST_F(CommonMigrationEngineTest, ARefusedConfirmationChecksNothingInAndOkGoesOn) {
    M().SetSetting("ConfirmCheckins", "true");
    M().SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    M().AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
    const int before = M().Server().GetLatestChangesetId();
    M().Prompt().PushAnswer(core::PromptAnswer::Cancel);
    // A refusal ends the whole run with its own exception type; the group is not skipped in favour
    // of the next.
    EXPECT_THROW(M().CreateEngine()->Run(), MigrationAbortedException);
    EXPECT_EQ(M().Server().GetLatestChangesetId(), before);
    EXPECT_EQ(M().StatusOf("r1"), toolkit::ChangeStatus::Pending);
    // The workspace outlives the run and is found by the name derived from the session id. Changes
    // left pending in it could slip into the next check-in.
    const auto workspace = M().Server().GetWorkspace(toolkit::TfsUtil::WorkspaceName("checkin-test"));
    EXPECT_TRUE(workspace->GetPendingChanges().empty()) << "the refused group's changes are undone";

    M().Prompt().PushAnswer(core::PromptAnswer::Ok);
    // The group stayed Pending, so a new engine picks it up again and asks anew, which takes the
    // second answer.
    M().CreateEngine()->Run();
    EXPECT_EQ(M().Server().GetLatestChangesetId(), before + 1);
    EXPECT_EQ(M().StatusOf("r1"), toolkit::ChangeStatus::Complete);
}

// The steps share one session and build on each other: an empty session, one file group, then a
// label on the file that group created. Only the setting MigrateLabelsOnly lets the last group
// through.
TEST_F(CommonMigrationEngineTest, NothingToMigrateOrOnlyLabelsStopsBeforeMigrationAndAFinishedRunEndsWell) {
    M().SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    try {
        M().CreateEngine()->Run();
        ADD_FAILURE() << "an empty session ran";
    } catch (const MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find("nothing to migrate"), std::string::npos)
            << failure.what();
    }

    M().AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
    EXPECT_NO_THROW(M().CreateEngine()->Run()) << "after the last group the report only reports";

    // Built by hand, because AddFileGroup makes file changes only. The label points to
    // $/Proj/a.txt, which exists on the server since the run above.
    auto group = M().Manager().Create("v1");
    group->SetOwner("alice");
    group->SetChangeTimeUtc(T0.AddSeconds(60));
    auto label = group->CreateAction(toolkit::ChangeAction::Label, toolkit::ItemType::File);
    label->SetLabel("v1");
    label->SetTargetTargetItem(M().TfsItem("$/Proj/a.txt"));
    group->AddAction(label);
    M().Manager().SaveAndPromote({group}, std::nullopt);
    try {
        M().CreateEngine()->Run();
        ADD_FAILURE() << "a labels-only run went on";
    } catch (const MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find(MigrationEngineSettings::MigrateLabelsOnly),
                  std::string::npos)
            << "the message names how to migrate the labels: " << failure.what();
    }
    // The refused run left the label group in place, so the same group is migrated now without
    // being added again.
    M().SetSetting(MigrationEngineSettings::MigrateLabelsOnly, "true");
    M().CreateEngine()->Run();
    EXPECT_EQ(M().Server().QueryLabels("v1", "", "", false).size(), 1u);
}

TEST_F(CommonMigrationEngineTest, AFirstGroupOntoANonEmptyTargetAsksAndCancelStops) {
    M().SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    // A file below the mapped folder that the session did not bring in is what triggers the
    // question.
    M().CheckInDirectly("$/Proj/existing.txt", "there before");
    M().AddFileGroup("r1", "alice", "one", T0, "$/Proj/a.txt", "1");
    const int before = M().Server().GetLatestChangesetId();

    M().Prompt().PushAnswer(core::PromptAnswer::Cancel);
    try {
        M().CreateEngine()->Run();
        ADD_FAILURE() << "the run went on";
    } catch (const MigrationException& failure) {
        // The message must name an item that was found, so that the user can see what is in the
        // way.
        EXPECT_NE(std::string(failure.what()).find("$/Proj/existing.txt"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(M().Server().GetLatestChangesetId(), before);

    // The cancelled run migrated nothing, so r1 is still the session's first group and the
    // question comes up again.
    M().Prompt().PushAnswer(core::PromptAnswer::Ok);
    M().CreateEngine()->Run();
    EXPECT_EQ(M().Server().GetLatestChangesetId(), before + 1);
    // Both answers were consumed, so each of the two runs asked exactly one question.
    EXPECT_EQ(M().Prompt().Remaining(), 0u);

    // Only the session's first group is checked: a second run asks nothing.
    M().AddFileGroup("r2", "alice", "two", T0.AddSeconds(60), "$/Proj/b.txt", "2");
    M().CreateEngine()->Run();
    // Still the two questions from before. The prompt has no answers left, so a third would have
    // nothing to receive.
    EXPECT_EQ(M().Prompt().Asked().size(), 2u);
}

TEST_F(CommonMigrationEngineTest, TheLabelCheckOfTheFirstGroupStopsAtTheSeparator) {
    Migration migration(m_folder.Path() + "/labels",
                        {{"src", "$/Proj/A", false, toolkit::LineEndingType::Default}});
    migration.SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    migration.CheckInDirectly("$/Proj/AB/x.txt", "x");
    migration.Server().CreateLabel(tfs::VersionControlLabel("old", "", "$/Proj", ""),
                                   {tfs::LabelItemSpec{tfs::ItemSpec{"$/Proj/AB/x.txt"}}},
                                   tfs::LabelChildOption::Merge);
    migration.AddFileGroup("r1", "alice", "one", T0, "$/Proj/A/a.txt", "1");
    migration.CreateEngine()->Run(); // a question would find no scripted answer and fail
    EXPECT_TRUE(migration.Prompt().Asked().empty());
    EXPECT_EQ(migration.StatusOf("r1"), toolkit::ChangeStatus::Complete);

    // The counterpart: here the labelled file really is below $/Proj/A, so the question must come.
    // This object takes over the process-wide prompt and database, so `migration` must not be run
    // from here on.
    Migration labelled(m_folder.Path() + "/labelled",
                       {{"src", "$/Proj/A", false, toolkit::LineEndingType::Default}});
    labelled.SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    labelled.CheckInDirectly("$/Proj/A/x.txt", "x");
    labelled.Server().CreateLabel(tfs::VersionControlLabel("old", "", "$/Proj", ""),
                                  {tfs::LabelItemSpec{tfs::ItemSpec{"$/Proj/A/x.txt"}}},
                                  tfs::LabelChildOption::Merge);
    labelled.AddFileGroup("r1", "alice", "one", T0, "$/Proj/A/a.txt", "1");
    labelled.Prompt().PushAnswer(core::PromptAnswer::Cancel);
    EXPECT_THROW(labelled.CreateEngine()->Run(), MigrationException);
    // One question is expected although the folder holds a file as well as a label, and its text
    // must mention the labels.
    ASSERT_EQ(labelled.Prompt().Asked().size(), 1u);
    EXPECT_NE(labelled.Prompt().Asked().front().Text.find("labels"), std::string::npos);
}

TEST_F(CommonMigrationEngineTest, WorkspaceFoldersComeFromAllMappingsInSegmentOrder) {
    using Mapping = toolkit::VersionControlMapping;
    // Shorthand for a mapping in which only the target and the cloak flag matter.
    auto m = [](const char* target, bool cloak = false) {
        return Mapping{"src", target, cloak, toolkit::LineEndingType::Default};
    };
    struct Case {
        const char* Name;
        std::vector<Mapping> Mappings;
        // Pairs of target folder and cloak flag, in the order the engine must return them.
        std::vector<std::pair<std::string, bool>> Expected;
    };
    // $/Proj/b and $/Proj/a meet in $/Proj, which replaces both, while the cloak below it stays a
    // separate entry. $/Proj/x, $/Other/y and $/Proj/z share only $/, so they give $/Other and
    // $/Proj, sorted. Paths that differ only in case count as one, and the first spelling is kept.
    const Case cases[] = {
        {"a common root becomes one folder, with the cloaks below it",
         {m("$/Proj/b"), m("$/Proj/a"), m("$/Proj/a/old", true)},
         {{"$/Proj", false}, {"$/Proj/a/old", true}}},
        {"targets sharing only the server root give one folder per team project",
         {m("$/Proj/x"), m("$/Other/y"), m("$/Proj/z")},
         {{"$/Other", false}, {"$/Proj", false}}},
        {"a single mapping is its own root", {m("$/Proj/A")}, {{"$/Proj/A", false}}},
        {"two spellings of one path give one folder",
         {m("$/Proj/src"), m("$/PROJ/SRC")},
         {{"$/Proj/src", false}}},
    };
    for (const auto& c : cases) {
        // The pointer difference is the index of the case and gives each one its own folder. It
        // works only because c is a reference into the array; a copy would break it.
        Migration migration(m_folder.Path() + "/mappings" + std::to_string(&c - cases), c.Mappings);
        auto engine = migration.CreateEngine();
        // A copy, so the reordering below changes this list in place and not the session's own.
        auto mappings = migration.Session().Mappings();
        engine->ReorderFolderMappings(mappings);
        std::vector<std::pair<std::string, bool>> got;
        for (const auto& mapping : mappings) {
            got.emplace_back(mapping.Target, mapping.Cloak);
        }
        // Compares the order as well as the content, since cloaks are expected after the folder
        // they lie in.
        EXPECT_EQ(got, c.Expected) << c.Name;
    }
}

// The mapping covers $/Proj/A, but the group adds a file in the sibling folder $/Proj/B.
// AddFileGroup does not compare paths with the mappings, so it is the run that must fail and name
// the path.
TEST_F(CommonMigrationEngineTest, ATargetOutsideTheWorkspaceMappingsIsNamed) {
    Migration migration(m_folder.Path() + "/unmapped",
                        {{"src", "$/Proj/A", false, toolkit::LineEndingType::Default}});
    migration.SetSetting(MigrationEngineSettings::UnattendedMode, "true");
    migration.SetSetting("SessionContinuationWarning", "false");
    migration.AddFileGroup("r1", "alice", "one", T0, "$/Proj/B/b.txt", "1");
    try {
        migration.CreateEngine()->Run();
        ADD_FAILURE() << "the run went on";
    } catch (const MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find("$/Proj/B/b.txt"), std::string::npos) << failure.what();
    }
}

} // namespace
} // namespace vantrel::framework::enginetest
