// The session: mapping roots, the serialisers and engines it makes, the mapping look-up for
// Subversion paths, and the TFS workspace failures it passes over.

#include "converters/subversion/SVNMappingHelper.h"
#include "converters/subversion/SVNMigrationItemSerializer.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "converters/subversion/detail/IgnoredFailurePatterns.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "framework/CommonVersionConflictException.h"
#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel::converters::subversion {
namespace {

// Opens the protected members the framework calls.
class OpenSession : public SVNVersionControlSession {
public:
    using SVNVersionControlSession::CreateBackwardAnalysisEngine;
    using SVNVersionControlSession::CreateBackwardMigrationEngine;
    using SVNVersionControlSession::CreateForwardAnalysisEngine;
    using SVNVersionControlSession::CreateForwardMigrationEngine;
    using SVNVersionControlSession::CreateSourceSerializer;
    using SVNVersionControlSession::CreateTargetSerializer;
    using SVNVersionControlSession::InitializeSession;

    using SVNVersionControlSession::ValidateMappingRoot;
};

// A session of some other converter.
class OtherSession : public toolkit::VersionControlSession {};

// Configures a session but does not initialise it, so the mappings stay exactly as given until a
// test calls InitializeSession itself. The source is a default-made provider; the tests here never
// point it at a repository.
std::unique_ptr<OpenSession> MakeOpenSession(const std::string& folder,
                                             std::vector<toolkit::VersionControlMapping> mappings) {
    auto session = std::make_unique<OpenSession>();
    toolkit::SessionSetup setup;
    // Messages() builds the name of the log file from this same id, so the two have to change
    // together.
    setup.Id = "svn1";
    setup.Mappings = std::move(mappings);
    setup.Source = std::make_unique<SVNProvider>();
    setup.ConfigurationFolder = folder;
    session->Configure(std::move(setup));
    return session;
}

// Builds the event for a failure that carries no exception. The defaults describe an error about a
// change already pending, so most callers vary only the wording; code and severity are there for
// the cases that must take another path through NonFatalError.
tfs::ExceptionEventArgs Failure(std::string message,
                                std::string code = tfs::FailureCodes::ChangeAlreadyPending,
                                tfs::SeverityType severity = tfs::SeverityType::Error) {
    tfs::Failure failure;
    failure.Code = std::move(code);
    failure.Severity = severity;
    failure.Message = std::move(message);
    failure.ServerItem = "$/P/a.txt";
    failure.RequestType = tfs::RequestType::Edit;
    // The null exception marks this as a plain failure; an event with an exception set is raised
    // again instead, as the last case of the failure test shows.
    return tfs::ExceptionEventArgs{failure, nullptr};
}

class SVNVersionControlSessionTest : public ::testing::Test {
protected:
    // Gives the whole text of the session's message log. A log that cannot be read, for instance
    // because nothing has been written yet, counts as empty text, so a test fails on its own
    // expectation and not on a read error.
    std::string Messages() const {
        const std::string path = folder.Path() + "/" + core::FileSafeName("svn1") + ".messages.xml";
        try {
            return core::ReadFile(path);
        } catch (const core::Error&) {
            return {};
        }
    }
    // GoogleTest builds a new fixture object for each test, so each one gets a folder and a
    // message log of its own.
    core::TemporaryFolder folder;
};

TEST_F(SVNVersionControlSessionTest, EmptyMappingRootsGetTheDefaultsAndOthersComeBackUnchanged) {
    auto session = MakeOpenSession(folder.Path(), {test::Mapping("/trunk", "$/P")});
    // The optional keeps a root that is not set apart from one that is set but empty; both have to
    // end at the same default.
    struct Row {
        const char* What;
        std::optional<std::string> Root;
        bool SourceSide;
        const char* Expected;
    };
    // The two sides differ in the length they accept. A source root is replaced only when it is
    // missing or empty, so the single character "/" stays, while a target root needs at least two
    // characters, so "$" becomes "$/".
    const Row rows[] = {
        {"no source root", std::nullopt, true, "/"},
        {"an empty source root", std::string(), true, "/"},
        {"a source root", std::string("/trunk"), true, "/trunk"},
        {"a one-character source root", std::string("/"), true, "/"},
        {"no target root", std::nullopt, false, "$/"},
        {"an empty target root", std::string(), false, "$/"},
        {"a one-character target root", std::string("$"), false, "$/"},
        {"a two-character target root", std::string("$/"), false, "$/"},
        {"a target root", std::string("$/P"), false, "$/P"},
    };
    for (const Row& row : rows) {
        // All rows share this one expectation, so the row's description is what tells in a failure
        // which input was wrong.
        EXPECT_EQ(session->ValidateMappingRoot(row.Root, row.SourceSide), row.Expected) << row.What;
    }
    EXPECT_EQ(session->ConverterName(), "Vantrel Subversion converter");
}

TEST_F(SVNVersionControlSessionTest, StartingPutsACloakedRootMappingFirst) {
    // The deepest folder above both sources is /proj, which neither mapping names. Starting the
    // session has to add it, cloaked, at index 0, so two mappings become three and the configured
    // ones begin at index 1.
    auto session = MakeOpenSession(folder.Path(), {test::Mapping("/proj/trunk", "$/P/trunk"),
                                                   test::Mapping("/proj/branches/b", "$/P/b")});
    session->InitializeSession();
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(session->Mappings().size(), 3u);
    EXPECT_EQ(session->Mappings()[0].Source, "/proj");
    EXPECT_TRUE(session->Mappings()[0].Cloak);
    EXPECT_EQ(session->Mappings()[1].Source, "/proj/trunk");
    session->CleanupSession();
}

TEST_F(SVNVersionControlSessionTest, TheSessionMakesTheSubversionSerialiserAndNoBackwardEngines) {
    auto session = MakeOpenSession(folder.Path(), {test::Mapping("/trunk", "$/P")});
    // The cast gives null both for a null serialiser and for one of another type, so one check
    // covers both.
    EXPECT_NE(std::dynamic_pointer_cast<SVNMigrationItemSerializer>(session->CreateSourceSerializer()),
              nullptr);
    EXPECT_NE(
        std::dynamic_pointer_cast<toolkit::TfsMigrationItemSerialzier>(session->CreateTargetSerializer()),
        nullptr);
    // The null results are how the session says that it has no way back from TFS to Subversion.
    EXPECT_EQ(session->CreateBackwardAnalysisEngine(nullptr), nullptr);
    EXPECT_EQ(session->CreateBackwardMigrationEngine(nullptr), nullptr);
}

TEST_F(SVNVersionControlSessionTest, TheMappingOfAPathComesOnlyFromASubversionSession) {
    auto session = MakeOpenSession(folder.Path(), {test::Mapping("/trunk", "$/P/trunk"),
                                                   test::Mapping("/trunk/junk", "$/P/trunk/junk", true)});
    // The file lies below /trunk only. The result is the mapping itself, so its target is the
    // mapped folder and not the path of the file in it.
    const auto mapping = SVNMappingHelper::FindMapping("/trunk/src/a.c", session.get());
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->Target, "$/P/trunk");
    // This path lies below both mappings. The deeper one decides, and as it is cloaked the answer
    // is no mapping at all; the look-up must not fall back to /trunk.
    EXPECT_FALSE(SVNMappingHelper::FindMapping("/trunk/junk/x", session.get()))
        << "the deepest mapping is cloaked";
    // A bare prefix comparison would accept this path, since it starts with the letters of /trunk;
    // the match has to end at a path separator.
    EXPECT_FALSE(SVNMappingHelper::FindMapping("/trunkx", session.get())) << "a sibling is not below";

    EXPECT_THROW(SVNMappingHelper::FindMapping("", session.get()), std::invalid_argument);
    EXPECT_THROW(SVNMappingHelper::FindMapping("/trunk", nullptr), std::invalid_argument);
    OtherSession other;
    toolkit::SessionSetup setup;
    setup.Id = "cvs1";
    // This mapping would match the path asked for below, so the exception can only come from the
    // kind of session.
    setup.Mappings = {test::Mapping("/trunk", "$/P/trunk")};
    other.Configure(std::move(setup));
    // Written out instead of using EXPECT_THROW because the message is checked too: it has to name
    // the id of the session that was passed.
    try {
        SVNMappingHelper::FindMapping("/trunk", &other);
        FAIL() << "a session of another converter";
    } catch (const std::invalid_argument& failure) {
        EXPECT_NE(std::string(failure.what()).find("cvs1"), std::string::npos) << failure.what();
    }
}

TEST(IgnoredFailurePatternsTest, OnlyTheWholeWordingOfAChangeAlreadyPendingMatches) {
    struct Row {
        const char* What;
        const char* Message;
        bool Ignored;
    };
    // Only a pending edit or delete is passed over, and only when the message is nothing but that
    // sentence. The rows with a final line break and with a second line matter because in many
    // regular expression dialects an end anchor also matches before a line break.
    const Row rows[] = {
        {"an edit pended twice", "The item $/P/trunk/a.txt already has a pending edit.", true},
        {"a delete pended twice", "The item $/P/trunk/d\u00e9j\u00e0 vu already has a pending delete.", true},
        {"in other letter case", "the item $/P/A.TXT ALREADY HAS A PENDING EDIT.", true},
        {"a pending add", "The item $/P/a.txt already has a pending add.", false},
        {"text before the wording", "Error: The item $/P/a.txt already has a pending edit.", false},
        {"text after the wording", "The item $/P/a.txt already has a pending edit. Undo it first.", false},
        {"a line after the wording", "The item $/P/a.txt already has a pending edit.\nAnd more", false},
        {"a final line break", "The item $/P/a.txt already has a pending edit.\n", false},
        {"no server path", "The item a.txt already has a pending edit.", false},
        {"a path with a colon", "The item $/P/a: b already has a pending edit.", false},
        {"a wording inside a path", "The item $/P/x already has a pending edit.y has a pending rename.",
         false},
        {"nothing", "", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(detail::MatchIgnoredFailure(row.Message).has_value(), row.Ignored) << row.What;
    }
    // Checks the patterns themselves, so a new one without both anchors fails here even if no row
    // above happens to show it.
    for (const std::string& pattern : detail::IgnoredFailurePatterns()) {
        EXPECT_TRUE(pattern.starts_with("^") && pattern.ends_with("$")) << pattern;
    }
}

TEST_F(SVNVersionControlSessionTest,
       AMatchedFailureIsLoggedAsAWarningAndPassedOverAndOthersReachTheFramework) {
    auto session = MakeOpenSession(folder.Path(), {test::Mapping("/trunk", "$/P")});

    EXPECT_NO_THROW(
        session->NonFatalError(nullptr, Failure("The item $/P/a.txt already has a pending edit.")));
    // Taken after the one failure that is logged. The comparison further down uses this copy to
    // show that the later calls added nothing.
    const std::string messages = Messages();
    EXPECT_NE(messages.find("<type>Warning</type>"), std::string::npos) << messages;
    EXPECT_NE(messages.find("The item $/P/a.txt already has a pending edit."), std::string::npos) << messages;

    // The same code with another wording gets the framework's handling: an item conflict.
    EXPECT_THROW(session->NonFatalError(nullptr, Failure("The item $/P/a.txt already has a pending add.")),
                 framework::CommonVersionConflictException);
    // Here the known wording stands inside a longer message, so a search for it anywhere in the
    // text would wrongly pass the failure over.
    EXPECT_THROW(session->NonFatalError(
                     nullptr, Failure("Error: The item $/P/a.txt already has a pending edit. Later.")),
                 framework::CommonVersionConflictException);

    // A warning ends once traced, whatever it says.
    EXPECT_NO_THROW(session->NonFatalError(
        nullptr, Failure("anything at all", tfs::FailureCodes::VersionConflict, tfs::SeverityType::Warning)));
    EXPECT_EQ(Messages(), messages) << "neither a warning nor a framework conflict is logged here";

    // A failure that carries an exception raises it again.
    tfs::ExceptionEventArgs thrown;
    // The exception is stored with its concrete type, so raising it again gives
    // ItemNotFoundException and not just a base class.
    thrown.Exception = std::make_exception_ptr(tfs::ItemNotFoundException("The item $/P/b does not exist."));
    EXPECT_THROW(session->NonFatalError(nullptr, thrown), tfs::ItemNotFoundException);
}

} // namespace
} // namespace vantrel::converters::subversion
