// The session base: its start checks, folder-mapping look-ups and the handling of TFS workspace
// failures.

#include "framework/CommonProvider.h"
#include "framework/CommonVersionConflictException.h"
#include "framework/tests/CommonAnalysisEngineTestSupport.h"

#include "platform/core/ScriptedUserPrompt.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testconverter {
namespace {

// Fixture for the start of a session. Sessions made through Make share one folder and one default
// id, so a second session in the same test continues the first; the scripted prompt records each
// question that a start asks.
class SessionStart : public ::testing::Test {
protected:
    // Installed before a test makes its sessions, because the questions are asked inside
    // Synchronize and the tests count them through this same object.
    void SetUp() override {
        prompt = std::make_shared<core::ScriptedUserPrompt>();
        core::UserPrompt::Install(prompt);
    }
    // Aborting first also covers a session that a failed assertion left running. A session that
    // went through Run is cleaned up a second time here, so CleanupSession has to bear repeated
    // calls. The prompt is removed last, when no session is left to ask it anything.
    void TearDown() override {
        for (auto& session : sessions) {
            session->Abort();
            session->CleanupSession();
        }
        core::UserPrompt::Install(nullptr);
    }
    // The fixture owns the session and the caller gets a reference. The reference stays valid when
    // later calls grow the vector, since only the owning pointers move and not the sessions.
    // Leaving out the mappings gives one from /src to $/P, while an explicit empty list gives a
    // session with none.
    TcSession& Make(std::vector<toolkit::Setting> settings,
                    std::vector<toolkit::VersionControlMapping> mappings = {Mapping("/src", "$/P")}) {
        sessions.push_back(MakeSession(database.Folder(), std::move(settings), std::move(mappings)));
        sessions.back()->CreateMigration = false;
        return *sessions.back();
    }
    // Takes a session through a whole run. The wait has to stand between the other two calls,
    // because Synchronize returns while its threads may still be working and the clean-up must not
    // overtake them.
    void Run(TcSession& session) {
        session.Synchronize(toolkit::SystemType::Source);
        session.WaitForThreads();
        session.CleanupSession();
    }

    // Declared before the sessions so that it is destroyed after them, as they work in its folder.
    TcDatabase database;
    std::shared_ptr<core::ScriptedUserPrompt> prompt;
    std::vector<std::unique_ptr<TcSession>> sessions;
};

TEST_F(SessionStart, ASessionWithoutMappingsFailsBeforeAnyThreadStarts) {
    // The second pair of braces matters: it replaces the default mapping with an empty list.
    TcSession& session = Make({}, {});
    EXPECT_THROW(session.Synchronize(toolkit::SystemType::Source), toolkit::MigrationException);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(session.Engine, nullptr) << "no analysis ran";
    ASSERT_EQ(prompt->Asked().size(), 1u);
    EXPECT_NE(prompt->Asked()[0].Text.find("no folder mappings"), std::string::npos);
}

// A refused start must not store a start time. The next test shows that a completed first run does
// store one, so a value left behind here would make the following start look like a continuation.
TEST_F(SessionStart, SkipAnalysisRefusesAFirstRunAndLeavesItAFirstRun) {
    TcSession& session = Make({{"SkipAnalysis", "true"}});
    EXPECT_THROW(session.Synchronize(toolkit::SystemType::Source), toolkit::MigrationException);
    EXPECT_EQ(session.Variables().GetSessionVariable(TcSession::LastStartTimeVariable), "");
    EXPECT_EQ(prompt->Asked().size(), 1u);
}

// Four sessions run in turn over the same folder and id. The count of questions goes from 0 after
// the first run to 1 after the cancelled one and 2 after the confirmed one, and stays at 2 when
// the warning is switched off.
TEST_F(SessionStart, AContinuationAsksFirstAndCancelStopsIt) {
    Run(Make({}));
    EXPECT_NE(sessions[0]->Variables().GetSessionVariable(TcSession::LastStartTimeVariable), "");
    EXPECT_TRUE(prompt->Asked().empty()) << "a first run asks nothing";

    // The answer is queued before the start, since Synchronize asks and reads it within the same
    // call.
    prompt->PushAnswer(core::PromptAnswer::Cancel);
    TcSession& cancelled = Make({});
    EXPECT_THROW(cancelled.Synchronize(toolkit::SystemType::Source), toolkit::MigrationException);
    EXPECT_EQ(cancelled.Engine, nullptr);
    ASSERT_EQ(prompt->Asked().size(), 1u);
    EXPECT_EQ(prompt->Asked()[0].Kind, core::PromptKind::OkCancel);

    prompt->PushAnswer(core::PromptAnswer::Ok);
    TcSession& confirmed = Make({});
    Run(confirmed);
    EXPECT_NE(confirmed.Engine, nullptr);

    TcSession& unasked = Make({{"SessionContinuationWarning", "false"}});
    Run(unasked);
    EXPECT_EQ(prompt->Asked().size(), 2u) << "with the warning off the continuation is only traced";
}

// The check returns an optional text: a value means that the client is unusable, and that text has
// to reach the exception so that the user learns the reason.
TEST_F(SessionStart, AMissingClientStopsTheStartWithTheCheckersMessage) {
    TcSession& session = Make({});
    session.SetClientCheck(
        [](const std::string&) { return std::optional<std::string>("svn 1.14 not found"); });
    try {
        session.Synchronize(toolkit::SystemType::Source);
        // Reached only if Synchronize returns normally. An exception of another type passes the
        // handler below and fails the test as well.
        FAIL() << "no failure";
    } catch (const toolkit::MigrationException& e) {
        EXPECT_NE(std::string(e.what()).find("svn 1.14 not found"), std::string::npos) << e.what();
    }
}

// An endpoint of the framework that never downloads.
class IdleProvider : public CommonProvider {
protected:
    bool PerformDownload(const std::string&, const std::string&, const std::string&,
                         const toolkit::IMigrationItem*) override {
        return false;
    }
};

// Configures the session by hand, as the fixture's helper takes no source endpoint, and runs once
// with each value of the setting.
TEST_F(SessionStart, AnEndpointOfTheFrameworkGetsThePlaceholderFlagAndTheMessageLog) {
    for (const bool placeholders : {false, true}) {
        SCOPED_TRACE(placeholders);
        auto session = std::make_unique<TcSession>();
        toolkit::SessionSetup setup;
        // Each pass needs its own id. With a shared one the second pass would be a continuation of
        // the first in the same folder and would ask its question.
        setup.Id = placeholders ? "with" : "without";
        setup.Settings.SetBool("UsePlaceholders", placeholders);
        setup.Mappings = {Mapping("/src", "$/P")};
        setup.ConfigurationFolder = database.Folder();
        auto provider = std::make_unique<IdleProvider>();
        // Preset to the opposite of the setting, so that the final comparison can hold only if the
        // session itself wrote the flag.
        provider->SetUsePlaceHolders(!placeholders);
        // Taken before ownership moves into the setup and on to the session. It is read after Run
        // has cleaned the session up, so it relies on the session keeping its endpoint until it is
        // destroyed.
        CommonProvider* endpoint = provider.get();
        setup.Source = std::move(provider);
        session->Configure(std::move(setup));
        session->CreateMigration = false;
        Run(*session);
        EXPECT_EQ(endpoint->UsePlaceHolders(), placeholders);
        EXPECT_NE(endpoint->MessageLog(), nullptr);
    }
}

// Two changesets with one added file each give two groups, which are still pending after the run
// because CreateMigration is off. Marking one as processed leaves 1 pending and 1 processed.
TEST_F(SessionStart, PhaseStatisticsCountPendingAndProcessedGroups) {
    TcSession& session = Make({});
    session.History = {TcChangeset::Make("c1", "a", "x", {TcItem::Make("/src/a", CommonChangeKind::Add)}),
                       TcChangeset::Make("c2", "a", "x", {TcItem::Make("/src/b", CommonChangeKind::Add)})};
    std::optional<toolkit::Statistics> atStart;
    // The handler may run on a thread of the session, so atStart is read only after
    // WaitForThreads.
    auto connection = session.AnalysisStarting.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::PhaseStartEventArgs& e) { atStart = e.Stats(); });
    session.Synchronize(toolkit::SystemType::Source);
    session.WaitForThreads();
    EXPECT_FALSE(atStart.has_value()) << "no groups yet: no statistics";
    auto group = session.ForwardManager()->NextPending();
    session.ForwardManager()->MarkProcessed(*group, 5);
    const auto statistics = session.PhaseStatistics();
    ASSERT_TRUE(statistics.has_value());
    EXPECT_EQ(statistics->Pending, 1);
    EXPECT_EQ(statistics->Processed, 1);
}

// --- mapping look-ups ---

TEST(SessionMappings, TheDeepestMappingWinsAndACloakHidesIt) {
    TcDatabase database;
    auto session = MakeSession(database.Folder(), {}, {Mapping("$/A", "$/T/A"), Mapping("$/A/B", "$/T/B")});
    // The path lies below both $/A and $/A/B, and the longer source decides.
    EXPECT_EQ(session->GetMappingForPath("$/A/B/c")->Target, "$/T/B");
    EXPECT_EQ(session->GetMappingForPath("$/A/x")->Target, "$/T/A");
    // The text $/AB/c does begin with $/A, but the match has to end at a folder boundary, and here
    // the next character is B and not a slash.
    EXPECT_FALSE(session->GetMappingForPath("$/AB/c").has_value())
        << "a sibling sharing the prefix is not below";
    EXPECT_THROW(session->GetMappingForPath(""), std::invalid_argument);

    // Mappings() gives access to the live list, so the change takes effect at the next look-up. A
    // cloaked deepest mapping must yield nothing: falling back to $/A would bring the hidden
    // folder in again through its parent.
    session->Mappings()[1].Cloak = true;
    EXPECT_FALSE(session->GetMappingForPath("$/A/B/c").has_value()) << "not the shallower mapping either";
    // With the second argument set, the look-up also returns cloaked mappings.
    EXPECT_EQ(session->GetMappingForPath("$/A/B/c", true)->Target, "$/T/B");

    session->Mappings().push_back(Mapping("$/A", "$/T/later"));
    EXPECT_EQ(session->GetMappingForPath("$/A/x")->Target, "$/T/later") << "of two equal sources the later";
}

// Of the four sources, /A is the folder itself and /AB merely shares its first letters, so neither
// is below it. /A/C is cloaked and appears only when the flag asks for it.
TEST(SessionMappings, MappingsBelowAFolderLeaveTheFolderItselfOut) {
    TcDatabase database;
    auto session = MakeSession(database.Folder(), {},
                               {Mapping("/A", "$/T"), Mapping("/A/B", "$/T/B"),
                                Mapping("/A/C", "$/T/C", true), Mapping("/AB", "$/T/AB")});
    // Keeps the order of the returned mappings, so the comparisons below check the order as well
    // as the contents.
    auto sources = [](const auto& mappings) {
        std::vector<std::string> result;
        for (const auto& m : mappings) {
            result.push_back(m.Source);
        }
        return result;
    };
    EXPECT_EQ(sources(session->GetMappingsBelow("/A", false)), std::vector<std::string>{"/A/B"});
    // The trailing slash must make no difference to what counts as below.
    EXPECT_EQ(sources(session->GetMappingsBelow("/A/", true)), (std::vector<std::string>{"/A/B", "/A/C"}));
}

TEST(SessionMappings, BranchPrefixedMappingsGetARootAndTemplatesTheirBranch) {
    TcDatabase database;
    auto session =
        MakeSession(database.Folder(), {}, {Mapping("V1:/x", "$/P/v1/x"), Mapping("V2:/y", "$/P/v2/y")});
    // Has to run before the look-ups by branch. It sorts the prefixed mappings by branch and puts
    // a root mapping in front of the list.
    session->BuildBranchMappings();
    // Two given mappings plus the inserted root make three. The root's target is the deepest
    // folder that $/P/v1/x and $/P/v2/y have in common, which is $/P.
    ASSERT_EQ(session->Mappings().size(), 3u);
    EXPECT_EQ(session->Mappings()[0].Source, "/");
    EXPECT_EQ(session->Mappings()[0].Target, "$/P");
    EXPECT_FALSE(session->Mappings()[0].Cloak);
    // The branch prefix is gone from the source: V1:/x is found under V1 as /x.
    EXPECT_EQ(session->GetBranchMappings("V1").at(0).Source, "/x");
    EXPECT_EQ(session->GetMappedBranches(true), (std::vector<std::string>{"V1", "V2"}));
    EXPECT_TRUE(session->IsFolderMapped("/", "V1"));
    EXPECT_FALSE(session->IsFolderMapped("/x", "V1")) << "only a mapping strictly below counts";

    auto templated =
        MakeSession(database.Folder(), {},
                    {Mapping("main:/src", "$/P/main"), Mapping("*:/src", "$/P/{branch}/src")}, "t2");
    templated->BuildBranchMappings();
    EXPECT_EQ(templated->Mappings()[0].Source, "/") << "a root is inserted";
    EXPECT_EQ(templated->Mappings().size(), 2u) << "the template is taken out of the session's mappings";
    // No mapping names the branch feature, so the template serves it, with the branch name put in
    // place of {branch}.
    EXPECT_EQ(templated->GetBranchMappings("feature").at(0).Target, "$/P/feature/src");

    // The target has no {branch} in it, so different branches would end up in the same folder.
    // Building the mappings still succeeds; the error comes when a branch is looked up.
    auto broken = MakeSession(database.Folder(), {}, {Mapping("*:/src", "$/P/src")}, "t3");
    broken->BuildBranchMappings();
    EXPECT_THROW(broken->GetBranchMappings("feature"), toolkit::MigrationException);
    for (auto* s : {session.get(), templated.get(), broken.get()}) {
        s->CleanupSession();
    }
}

// The flag selects the side: true for the sources, false for the targets. Sources /src/a and
// /src/b/c meet at /src, and targets $/P/main/a and $/P/main/b meet at $/P/main.
TEST(SessionMappings, TheMappingRootIsTheCommonFolderOfASide) {
    TcDatabase database;
    auto session = MakeSession(database.Folder(), {},
                               {Mapping("/src/a", "$/P/main/a"), Mapping("/src/b/c", "$/P/main/b")});
    EXPECT_EQ(session->GetMappingRoot(false), "$/P/main");
    EXPECT_EQ(session->GetMappingRoot(true), "/src");
    // A single mapping is its own root, not the folder above it.
    auto single = MakeSession(database.Folder(), {}, {Mapping("/src/a", "$/P/a")}, "s2");
    EXPECT_EQ(single->GetMappingRoot(false), "$/P/a");
    // $/P and $/Q share nothing but the server root, so that is the answer and not an empty path.
    auto apart = MakeSession(database.Folder(), {}, {Mapping("/x", "$/P"), Mapping("/y", "$/Q")}, "s3");
    EXPECT_EQ(apart->GetMappingRoot(false), "$/");

    // Puts a mapping between the two roots found above at the front. It is cloaked, unlike the
    // root that BuildBranchMappings inserts, so it brings in no content of its own.
    session->InsertRootMapping();
    ASSERT_EQ(session->Mappings().size(), 3u);
    EXPECT_EQ(session->Mappings()[0].Source, "/src");
    EXPECT_EQ(session->Mappings()[0].Target, "$/P/main");
    EXPECT_TRUE(session->Mappings()[0].Cloak);
    session->InsertRootMapping();
    EXPECT_EQ(session->Mappings().size(), 3u) << "a second call finds the root mapping";
    for (auto* s : {session.get(), single.get(), apart.get()}) {
        s->CleanupSession();
    }
}

// --- workspace failures ---

class SessionFailures : public ::testing::Test {
protected:
    // Runs a session to its end before the test feeds it failures. The handler is connected before
    // the start, so passedOn would also hold messages of the run itself; tests that check it
    // without clearing it rely on the run raising none. The session has no target workspace.
    void SetUp() override {
        session = MakeSession(database.Folder(), {{"DropLongPaths", "true"}}, {Mapping("/src", "$/P")});
        connection = session->SessionMessage.Connect(
            [this](toolkit::VersionControlSession&, const toolkit::MigrationEventArgs& e) {
                passedOn.push_back(e.Description());
            });
        session->Synchronize(toolkit::SystemType::Source);
        session->WaitForThreads();
    }
    void TearDown() override { session->CleanupSession(); }

    // Builds the event for a failure reported without an exception. The server item is fixed, so
    // that a test can check that it arrives unchanged in what the session throws.
    tfs::ExceptionEventArgs Failure(std::string code, tfs::RequestType request,
                                    std::string message = "failed",
                                    tfs::SeverityType severity = tfs::SeverityType::Error) {
        tfs::Failure failure;
        failure.Code = std::move(code);
        failure.RequestType = request;
        failure.Message = std::move(message);
        failure.ServerItem = "$/P/a.txt";
        failure.Severity = severity;
        return tfs::ExceptionEventArgs{failure, nullptr};
    }
    // The log gathers the entries of the whole session, so one look at the end covers all the
    // failures fed in before.
    std::string Messages() { return core::ReadFile(session->MessageLog()->MessagesPath()); }

    TcDatabase database;
    std::unique_ptr<TcSession> session;
    toolkit::SignalConnection connection;
    std::vector<std::string> passedOn;
};

// Conflict stands for a thrown CommonVersionConflictException and PassedOn for a message raised
// through SessionMessage. Ignored means that neither happened.
enum class Outcome { Conflict, Ignored, PassedOn };

struct FailureCase {
    const char* Name;
    const char* Code;
    tfs::RequestType Request;
    const char* Message;
    Outcome Expected;
};

TEST_F(SessionFailures, NonFatalErrorsBecomeItemConflictsOrAreIgnoredOrPassedOn) {
    using R = tfs::RequestType;
    namespace C = tfs::FailureCodes;
    // Rows with a real code carry a message without meaning, so the code and the request decide;
    // rows with the code Other leave the decision to the message text. The request can change the
    // result: ItemNotFound is ignored for a delete, whose aim is already met, but passed on for an
    // edit.
    const FailureCase cases[] = {
        {"a version conflict", C::VersionConflict, R::Edit, "x", Outcome::Conflict},
        {"an item that exists", C::ItemExists, R::Add, "x", Outcome::Conflict},
        {"a too long path while dropping long paths", C::PathTooLong, R::Add, "x", Outcome::Conflict},
        {"a missing branch source", C::BranchSourceNotFound, R::Branch, "x", Outcome::Conflict},
        {"a delete of a missing item", C::ItemNotFound, R::Delete, "x", Outcome::Ignored},
        {"a label on a missing item", C::ItemNotFound, R::None, "x", Outcome::Ignored},
        {"an edit of a missing item", C::ItemNotFound, R::Edit, "x", Outcome::PassedOn},
        {"a change already pending", C::ChangeAlreadyPending, R::Edit, "x", Outcome::Conflict},
        {"a delete of a missing local file", C::LocalItemMissing, R::Delete, "x", Outcome::Ignored},
        {"a known conflict message", "Other", R::Edit, "The item $/P/a.txt already has a pending edit.",
         Outcome::Conflict},
        {"a message that names a conflict", "Other", R::Edit, "a conflict was found", Outcome::Conflict},
        {"a harmless answer", "Other", R::Edit, "$/P/a.txt is already up to date", Outcome::Ignored},
        {"anything else", "Other", R::Edit, "the disk is full", Outcome::PassedOn},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // The rows share one session, so messages of the previous row must go first.
        passedOn.clear();
        // Stays as it is when the call returns without throwing and without a message.
        Outcome outcome = Outcome::Ignored;
        try {
            session->NonFatalError(nullptr, Failure(row.Code, row.Request, row.Message));
            if (!passedOn.empty()) {
                outcome = Outcome::PassedOn;
            }
        } catch (const CommonVersionConflictException& e) {
            outcome = Outcome::Conflict;
            EXPECT_EQ(e.ServerItem(), "$/P/a.txt");
            // Guards the dereference in the next check.
            ASSERT_TRUE(e.EventArgs().Failure.has_value());
            EXPECT_EQ(e.EventArgs().Failure->Code, row.Code);
        } catch (const tfs::VersionControlException& e) {
            // Passed on: the framework's handling logs the failure and raises it, so the request
            // fails rather than losing the item.
            EXPECT_FALSE(passedOn.empty());
            outcome = passedOn.empty() ? Outcome::Ignored : Outcome::PassedOn;
            EXPECT_EQ(e.Code(), row.Code);
            EXPECT_EQ(e.ServerItem(), "$/P/a.txt");
        }
        EXPECT_EQ(outcome, row.Expected);
    }
    EXPECT_NE(Messages().find("could not be applied"), std::string::npos) << "the skipped label is logged";
    EXPECT_NE(Messages().find("DropLongPaths"), std::string::npos) << "the dropped path is logged";
}

// The same code and request raise a conflict in the table above; only the severity differs here.
// The warning must not reach the framework's messages either.
TEST_F(SessionFailures, WarningsAndExceptionsAreNotConflicts) {
    EXPECT_NO_THROW(
        session->NonFatalError(nullptr, Failure(tfs::FailureCodes::VersionConflict, tfs::RequestType::Edit,
                                                "x", tfs::SeverityType::Warning)));
    EXPECT_TRUE(passedOn.empty());
    tfs::ExceptionEventArgs thrown;
    // This event carries an exception and no failure. The exception has to come out with its own
    // type, not wrapped as a conflict.
    thrown.Exception = std::make_exception_ptr(tfs::ItemNotFoundException("gone"));
    EXPECT_THROW(session->NonFatalError(nullptr, thrown), tfs::ItemNotFoundException);
}

TEST_F(SessionFailures, LongPathsArePassedOnUnlessTheyAreDropped) {
    // A separate session is needed because the fixture's drops long paths. It has its own id and
    // its own handler, as the fixture's handler hears only the fixture's session.
    auto keeping = MakeSession(database.Folder(), {}, {Mapping("/src", "$/P")}, "keeping");
    std::vector<std::string> messages;
    auto c = keeping->SessionMessage.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::MigrationEventArgs& e) {
            messages.push_back(e.Description());
        });
    EXPECT_THROW(keeping->NonFatalError(
                     nullptr, Failure(tfs::FailureCodes::PathTooLong, tfs::RequestType::Add, "too long")),
                 tfs::VersionControlException)
        << "a path that is not dropped fails its request";
    EXPECT_EQ(messages.size(), 1u);
    keeping->CleanupSession();
}

// Passing on differs from NonFatalError here: the two unguarded calls must return after raising
// their message, as an exception would fail the test.
TEST_F(SessionFailures, ConflictsOfAKnownWordingAreRaisedAndOthersPassedOn) {
    tfs::ConflictEventArgs known{"The item $/P/a.txt changed in changeset 4 after its change was pended.",
                                 "$/P/a.txt"};
    EXPECT_THROW(session->Conflict(nullptr, known), tfs::VersionControlException);
    // Without a workspace to repair, a rename conflict goes to the framework's handling.
    tfs::ConflictEventArgs rename{
        "The item $/P/d/x.txt cannot be changed: a parent folder has a pending rename", "$/P/d/x.txt"};
    session->Conflict(nullptr, rename);
    tfs::ConflictEventArgs other{"something else", "$/P/b.txt"};
    session->Conflict(nullptr, other);
    // One message comes from the rename and one from the unknown wording. The known conflict was
    // thrown and added none.
    EXPECT_EQ(passedOn.size(), 2u);
}

// The wordings are matched as text. The first path contains a blank, so the item may not end at
// the first blank but only before the words that follow it.
TEST_F(SessionFailures, BothConflictWordingsAreAlwaysTriedWhicheverMatchedFirst) {
    std::string item;
    EXPECT_TRUE(session->TryGetConflictItem("The item $/P/a b.txt already has a pending delete.", item));
    EXPECT_EQ(item, "$/P/a b.txt");
    // The quotes are not part of the item, and the lower-case start must match too.
    EXPECT_TRUE(
        session->TryGetConflictItem("the item '$/P/c.txt' changed in changeset 12 after its change", item));
    EXPECT_EQ(item, "$/P/c.txt");
    EXPECT_TRUE(session->IsKnownConflictMessage(
        "The item $/P/d.txt has a pending Rename that a delete cannot join."));
    EXPECT_FALSE(session->IsKnownConflictMessage("The item $/P/d.txt does not exist."));

    // A fresh session meets the two wordings in the opposite order. Together the two sessions show
    // that a match of either one does not shut out the other later.
    auto other = MakeSession(database.Folder(), {}, {Mapping("/src", "$/P")}, "other");
    EXPECT_TRUE(other->TryGetConflictItem(
        "The item $/Q/x changed in changeset 1 after its change was pended.", item));
    EXPECT_TRUE(other->TryGetConflictItem("The item $/Q/y already has a pending add.", item));
    EXPECT_EQ(item, "$/Q/y");
    other->CleanupSession();
}

} // namespace
} // namespace vantrel::framework::testconverter
