/*
 * Exercises one long-lived session against a real svn server, with the local file transport as a
 * comparison. A session is opened on a URL, and the paths given to its calls are then taken
 * relative to that URL until Reparent moves it. The expected revisions, paths and authors come
 * from the loaded dump, so a change to the dump means changing the numbers here. Repository and
 * server are shared by the suite and alice has read access only, so the tests do not depend on
 * their order.
 */
#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnRemoteSession.h"
#include "platform/svn/SvnUrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vantrel;
using namespace vantrel::svn;

namespace {

class SvnRemoteSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_repository = std::make_unique<test::TestRepository>("history.dump");
        s_repository->WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
        s_server = std::make_unique<test::SvnServer>(*s_repository);
    }
    static void TearDownTestSuite() {
        // The server still serves from the repository, so it has to stop before the repository is
        // removed.
        s_server.reset();
        s_repository.reset();
    }
    static std::string Url(const std::string& path = "") { return JoinUrl(s_server->Url(), path); }
    static SvnRemoteSession Opened(const std::string& path = "") {
        SvnRemoteSession session(MakeClientOptions("alice", "secret"));
        session.Open(Url(path));
        return session;
    }
    static std::vector<std::string> Paths(const std::vector<ListEntry>& entries) {
        std::vector<std::string> paths;
        for (const ListEntry& entry : entries)
            paths.push_back(entry.Path);
        // The tests compare sets of paths, so sorting keeps them independent of the order in which
        // a listing arrives.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    static inline std::unique_ptr<test::TestRepository> s_repository;
    static inline std::unique_ptr<test::SvnServer> s_server;
};

} // namespace

TEST_F(SvnRemoteSessionTest, OpensAnywhereInsideAndKnowsTheRoot) {
    SvnRemoteSession session(MakeClientOptions("alice", "secret"));
    EXPECT_FALSE(session.IsOpen());
    // The added slash shows that Open canonicalises its argument: SessionUrl gives the address
    // back without it.
    session.Open(Url("trunk/guide") + "/");
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(session.SessionUrl(), Url("trunk/guide"));
    EXPECT_EQ(session.RepositoryRoot(), Url());
    EXPECT_EQ(session.RepositoryUuid(), "6f1c0f4e-0c8d-4b8a-9d3e-2a1b3c4d5e6f");
    EXPECT_EQ(session.GetLatestRevision(), 8);

    session.Reparent(session.RepositoryRoot());
    EXPECT_EQ(session.SessionUrl(), Url());
    // Resolved against the root, since the session was just moved there; from trunk/guide the same
    // text would name another path. The next line shows that a leading slash is accepted too, and
    // that the branch present in revision 4 is gone by 7.
    EXPECT_EQ(session.CheckPath("branches/b1", Revision::Number(4)), NodeKind::Directory);
    EXPECT_EQ(session.CheckPath("/branches/b1", Revision::Number(7)), NodeKind::None);
    // A session can move only within its own repository; another server is refused as a bad
    // argument.
    EXPECT_THROW(session.Reparent("svn://127.0.0.1:1/elsewhere"), SvnArgumentException);
    session.Close();
    EXPECT_THROW(session.GetLatestRevision(), SvnArgumentException);
}

TEST_F(SvnRemoteSessionTest, ListsFoldersRelativeToTheSessionUrl) {
    SvnRemoteSession session = Opened();
    std::vector<ListEntry> top = session.GetList("", Revision::Head(), Depth::Immediates);
    // An Immediates listing holds the listed folder as well as its children. Here that folder is
    // the session URL itself, so its relative path is empty.
    EXPECT_EQ(Paths(top), (std::vector<std::string>{"", "branches", "tags", "trunk"}));
    for (const ListEntry& entry : top)
        EXPECT_EQ(entry.Kind, NodeKind::Directory) << entry.Path;

    std::vector<ListEntry> trunk = session.GetList("trunk", Revision::Number(5), Depth::Immediates);
    // Each path is relative to the session URL, not to the listed folder, hence the "trunk/"
    // prefix on the children and plain "trunk" for the folder.
    EXPECT_EQ(Paths(trunk),
              (std::vector<std::string>{"trunk", "trunk/a.txt", "trunk/guide", "trunk/kw.txt", "trunk/link",
                                        "trunk/\xC3\x9Cn\xC3\xAF"
                                        "code \xC3\x9F.txt"}));
    auto guide =
        std::find_if(trunk.begin(), trunk.end(), [](const ListEntry& e) { return e.Path == "trunk/guide"; });
    ASSERT_NE(guide, trunk.end());
    EXPECT_EQ(guide->Kind, NodeKind::Directory);
    EXPECT_EQ(guide->RepositoryPath, "/trunk/guide");
    EXPECT_EQ(guide->Url, Url("trunk/guide"));

    // The local transport answers in the same form.
    SvnRemoteSession local;
    local.Open(s_repository->FileUrl());
    EXPECT_EQ(Paths(local.GetList("trunk", Revision::Number(5), Depth::Immediates)), Paths(trunk));

    // With the base moved to branches, the child is "b1" rather than "branches/b1".
    session.Reparent(Url("branches"));
    EXPECT_EQ(Paths(session.GetList("", Revision::Number(4), Depth::Immediates)),
              (std::vector<std::string>{"", "b1"}));
    EXPECT_THROW(session.GetList("b1", Revision::Number(8), Depth::Immediates), SvnNotFoundException);
}

TEST_F(SvnRemoteSessionTest, ReadsLogsOfRelativePaths) {
    SvnRemoteSession session = Opened();
    LogOptions options;
    options.ChangedPaths = true;
    // The range runs from the newest revision down to 1, so the entries arrive newest first and
    // log[0] is revision 5.
    std::vector<LogEntry> log =
        session.GetLog({"trunk/guide"}, {Revision::Head(), Revision::Number(1)}, options);
    std::vector<RevisionNumber> revisions;
    for (const LogEntry& entry : log)
        revisions.push_back(entry.Revision);
    EXPECT_EQ(revisions, (std::vector<RevisionNumber>{5, 2, 1})); // follows the copy from the docs folder
    EXPECT_EQ(log[0].ChangedPaths.at(1).CopyFromPath, "/trunk/docs");
    EXPECT_EQ(log[0].Author, "alice");

    LogOptions newest;
    newest.Limit = 1;
    // An empty list requests no revision properties, and ChangedPaths is left at its default, so
    // the entry is checked for its number and for having no changed paths.
    newest.RevisionProperties = {};
    std::vector<LogEntry> head = session.GetLog({""}, {Revision::Head(), Revision::Head()}, newest);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].Revision, 8);
    EXPECT_TRUE(head[0].ChangedPaths.empty());
}

TEST_F(SvnRemoteSessionTest, AUrlWithoutRepositoryIsARepositoryFailure) {
    SvnRemoteSession session(MakeClientOptions("alice", "secret"));
    std::string missing = s_server->Url();
    // Replaces the five characters of the last "/repo", keeping host and port, so that the server
    // is reached but has no such repository.
    missing.replace(missing.rfind("/repo"), 5, "/missing");
    EXPECT_THROW(session.Open(missing), SvnRepositoryIOException);
    EXPECT_FALSE(session.IsOpen());
}

TEST_F(SvnRemoteSessionTest, TheBrowserCredentialRuleNeverResendsARefusedPassword) {
    auto source = std::make_shared<RepeatingCredentialSource>("alice", "wrong");
    SvnClientOptions options;
    options.Credentials = source;
    SvnRemoteSession session(options);
    EXPECT_THROW(session.Open(Url()), SvnAuthenticationException);
    EXPECT_THROW(session.Open(Url()), SvnAuthenticationException);
    // Two opens failed, yet the source was asked for its password once: the second open did not
    // send the refused one again.
    EXPECT_EQ(source->AnswersGiven(), 1);
    source->SetCredentials("alice", "secret");
    // Corrected credentials must work at once and keep working. Repeated opens with the same
    // accepted password must not be mistaken for resending a refused one.
    for (int open = 0; open < 12; ++open) {
        session.Close();
        session.Open(Url());
        EXPECT_TRUE(session.IsOpen()) << open;
    }
}
