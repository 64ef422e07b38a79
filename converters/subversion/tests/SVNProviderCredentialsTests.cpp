// The endpoint's user and password as a server that asks for them sees them.

#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/Secrets.h"
#include "platform/core/UserPrompt.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel::converters::subversion {
namespace {

// One password-protected server serves the whole suite, while each test gets its own folder,
// session and configuration home, so nothing an endpoint stores there carries over to the next
// test.
class SVNProviderCredentialsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_repository = new test::TestRepository("endpoint.dump");
        // Written before the server starts, so that its first client already has to log in.
        s_repository->WriteServerConfiguration("alice = wonderland\n", "[/]\nalice = r\n");
        s_server = new test::SvnServe(*s_repository);
    }
    static void TearDownTestSuite() {
        // The server goes first because it serves files of the repository that is deleted next.
        delete s_server;
        delete s_repository;
    }
    void SetUp() override {
        // A host that cannot ask anybody: a refused password is not asked for again.
        core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
        const char* home = std::getenv("XDG_CONFIG_HOME");
        // The optional keeps "not set" apart from "set to nothing", which TearDown has to restore
        // differently. The text is copied because the pointer from getenv may become invalid at
        // the setenv that follows.
        m_savedConfigHome = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
    }
    void TearDown() override {
        if (m_savedConfigHome) {
            ::setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        // The prompt is installed for the whole process, so SetUp's headless one must not stay
        // behind for later tests.
        core::UserPrompt::Install(nullptr);
    }

    // Builds a session around an endpoint for the given login. The caller keeps the session for as
    // long as it uses the endpoint, which it reaches through Provider().
    std::unique_ptr<SVNVersionControlSession> Session(const std::string& user, const std::string& password) {
        auto provider = std::make_unique<SVNProvider>();
        provider->SetServer(s_server->Url());
        provider->SetUser(user);
        provider->SetPassword(password);
        provider->SetWorkingDirectory(folder.Path() + "/work");
        // No retries and no skipping: a refused login surfaces as an exception on the first
        // attempt, which the tests below depend on.
        provider->SetFileDownloadRetryCount(0);
        provider->SetSkipFileDownloadFailures(false);
        return test::MakeSession(folder.Path(), std::move(provider), {test::Mapping("/trunk", "$/P/trunk")});
    }

    static test::TestRepository* s_repository;
    static test::SvnServe* s_server;
    core::TemporaryFolder folder;
    std::optional<std::string> m_savedConfigHome;
};

test::TestRepository* SVNProviderCredentialsTest::s_repository = nullptr;
test::SvnServe* SVNProviderCredentialsTest::s_server = nullptr;

TEST_F(SVNProviderCredentialsTest, AStoredPasswordPlainOrProtectedOpensTheRepository) {
    // The same password as plain text and as ProtectSecret's output. Both must give the server the
    // plain one, since alice's entry holds nothing else.
    for (const std::string& password : {std::string("wonderland"), core::ProtectSecret("wonderland")}) {
        auto session = Session("alice", password);
        SVNProvider& endpoint = *session->Provider();
        std::string root;
        EXPECT_TRUE(endpoint.CheckServerIsRepositoryRoot(root)) << password;
        auto item = std::make_shared<SVNMigrationItem>(endpoint, "/trunk/a.txt", "2", "2", false);
        // The root check and the download are tested separately, so the password has to work for
        // both kinds of request.
        ASSERT_TRUE(endpoint.DownloadFile(folder.Path() + "/a.txt", "/trunk/a.txt", "2", item)) << password;
        EXPECT_EQ(core::ReadFile(folder.Path() + "/a.txt"), "revision two\n");
    }
}

TEST_F(SVNProviderCredentialsTest, AWrongPasswordEndsInAnErrorThatNamesTheServer) {
    auto session = Session("alice", "looking-glass");
    std::string root;
    try {
        session->Provider()->CheckServerIsRepositoryRoot(root);
        FAIL() << "the server refused the password";
    } catch (const toolkit::MigrationException& failure) {
        // The message must name the server, so a user knows which login failed, and must leave out
        // the rejected password, since messages end up in logs.
        EXPECT_NE(std::string(failure.what()).find(s_server->Url()), std::string::npos) << failure.what();
        EXPECT_EQ(std::string(failure.what()).find("looking-glass"), std::string::npos)
            << "no password in messages";
    }
    auto item = std::make_shared<SVNMigrationItem>(*session->Provider(), "/trunk/a.txt", "2", "2", false);
    // A second request on the same endpoint is refused as well: the earlier failure does not let a
    // download through or turn it into a quiet false.
    EXPECT_THROW(session->Provider()->DownloadFile(folder.Path() + "/a.txt", "/trunk/a.txt", "2", item),
                 toolkit::MigrationException);
}

TEST_F(SVNProviderCredentialsTest, AProtectedPasswordThatDoesNotDecryptIsAnErrorNeverAPassword) {
    auto session = Session("alice", "vp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    try {
        // Asking for the client is enough to need the password, so the error comes before the test
        // makes any request. Had the text been used as a literal password, a later refusal would
        // hide the real cause; the wording checked below tells the two apart.
        session->Provider()->Client();
        FAIL() << "the password cannot be decrypted";
    } catch (const toolkit::MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find("cannot be decrypted"), std::string::npos)
            << failure.what();
    }
}

} // namespace
} // namespace vantrel::converters::subversion
