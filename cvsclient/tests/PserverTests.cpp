/*
 * Logs in to a real pserver, or to a port where nobody listens, and checks when the client asks
 * for a password, what it stores and what it can fetch afterwards. SetUp fills a repository,
 * starts a listener on it and then gives the client its root, folders and prompt. The scripted
 * prompt hands out queued answers and records each question, so a test can check that nothing was
 * asked as well as what was answered.
 */
#include "cvsclient/testing/CvsFixture.h"
#include "cvsclient/CVSClient.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs {
namespace {

using testing::ReadFile;

// A real pserver on 127.0.0.1 serving a small module to user "anna".
class PserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_repository.Import("mod", {{"-x", "dash\n"}, {"sp ace.txt", "spaced\n"}, {"a.txt", "one\n"}});
        m_repository.Commit("mod", "a.txt", "one\ntwo\n", "second");
        m_server = std::make_unique<testing::PserverListener>(m_repository, "anna", "open sesame");
        m_prompt = std::make_shared<core::ScriptedUserPrompt>();
        // The root comes from the listener, which therefore has to exist first.
        m_client.SetCVSRoot(m_server->RootFor("anna"));
        m_client.SetWorkingDirectory(m_work.Path() + "/work");
        m_client.SetPasswordFile(PassFile());
        m_client.SetPrompt(m_prompt);
    }

    // The fixture creates none of these folders, so the client has to make them for the password
    // file.
    std::string PassFile() const { return m_work.Path() + "/config/vantrel/cvs/passfile"; }

    // Members are destroyed in reverse order: the client goes first, then the listener, and the
    // repository that it serves goes last.
    testing::TestRepository m_repository;
    std::unique_ptr<testing::PserverListener> m_server;
    std::shared_ptr<core::ScriptedUserPrompt> m_prompt;
    core::TemporaryFolder m_work;
    CVSClient m_client;
};

TEST_F(PserverTest, LogInAsksOnceThenFetchesThroughTheServer) {
    m_prompt->PushCredentials(core::Credentials{"anna", "open sesame", false});
    ASSERT_TRUE(m_client.Login()) << m_client.StderrText();
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(m_prompt->Asked().size(), 1u);
    EXPECT_EQ(m_prompt->Asked()[0].Kind, core::PromptKind::Credentials);

    struct stat info {};
    ASSERT_EQ(::stat(PassFile().c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also holds; only the owner may read or write
    // the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_work.Path() + "/config/vantrel/cvs").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFile(PassFile()).find("open sesame"), std::string::npos); // cvs scrambles it

    // Logged in: the probe succeeds and nothing is asked again.
    ASSERT_TRUE(m_client.Login());
    // The count is still 1, so the second Login used the stored password.
    EXPECT_EQ(m_prompt->Asked().size(), 1u);
    std::string version;
    ASSERT_TRUE(m_client.GetVersion(version));
    EXPECT_NE(version.find("Client:"), std::string::npos);
    // The server's line appears only if the connection was accepted, so this shows more than a
    // working local program.
    EXPECT_NE(version.find("Server:"), std::string::npos);

    ASSERT_TRUE(m_client.CheckoutModule("mod")) << m_client.StderrText();
    bool timedOut = false;
    ASSERT_TRUE(m_client.UpdateFile("mod", "-x", "1.1", false, "", 60, timedOut)) << m_client.StderrText();
    EXPECT_EQ(ReadFile(m_work.Path() + "/work/mod/-x"), "dash\n");
    ASSERT_TRUE(m_client.UpdateFile("mod", "sp ace.txt", "1.1.1.1", false, "o", 60, timedOut));
    EXPECT_EQ(ReadFile(m_work.Path() + "/work/mod/sp ace.txt"), "spaced\n");
    // The newest revision of a.txt has two lines; getting one line shows that the requested
    // revision was used.
    ASSERT_TRUE(m_client.UpdateFile("mod", "a.txt", "1.1", false, "", 60, timedOut));
    EXPECT_EQ(ReadFile(m_work.Path() + "/work/mod/a.txt"), "one\n");
    ASSERT_TRUE(m_client.ListFiles("mod", {"-x", "sp ace.txt"})) << m_client.StderrText();
    // Neither file was changed after the import, so its current revision is still the vendor one.
    EXPECT_NE(m_client.CombinedText().find("-x/1.1.1.1"), std::string::npos);
    EXPECT_NE(m_client.CombinedText().find("sp ace.txt/1.1.1.1"), std::string::npos);
    std::string log = m_work.Path() + "/mod.log";
    ASSERT_TRUE(m_client.LogToFile("mod", log, "UTF-8", "UTF-8"));
    EXPECT_NE(ReadFile(log).find("Working file: -x"), std::string::npos);
}

TEST_F(PserverTest, WrongPasswordFailsWithTheServersAnswer) {
    m_prompt->PushCredentials(core::Credentials{"anna", "guess", false});
    // A single guess is queued, and the server's refusal ends the login.
    EXPECT_FALSE(m_client.Login());
    EXPECT_NE(m_client.StderrText().find("authorization failed"), std::string::npos) << m_client.StderrText();
    std::string version;
    // With no valid password stored, later commands fail too and leave the result empty.
    EXPECT_FALSE(m_client.GetVersion(version));
    EXPECT_TRUE(version.empty());
}

TEST_F(PserverTest, CancelledPromptFailsWithoutSendingAPassword) {
    // An empty optional stands for a user who cancels.
    m_prompt->PushCredentials(std::nullopt);
    EXPECT_FALSE(m_client.Login());
    EXPECT_NE(m_client.StderrText().find("cancelled"), std::string::npos) << m_client.StderrText();
    EXPECT_EQ(ReadFile(PassFile()), ""); // cvs login never ran
    // The queued answer was used up, so Login failed because of the cancel and not before it
    // asked.
    EXPECT_EQ(m_prompt->Remaining(), 0u);

    // A headless host answers Cancel.
    m_client.SetPrompt(std::make_shared<core::HeadlessUserPrompt>(false));
    EXPECT_FALSE(m_client.Login());
    EXPECT_NE(m_client.StderrText().find("cancelled"), std::string::npos) << m_client.StderrText();
}

TEST_F(PserverTest, PasswordInTheRootLogsInWithoutAsking) {
    // The root is put together by hand to place the password, which contains a space, between user
    // and host.
    m_client.SetCVSRoot(":pserver:anna:open sesame@127.0.0.1:" + std::to_string(m_server->Port()) +
                        m_repository.Root());
    ASSERT_TRUE(m_client.Login()) << m_client.StderrText();
    // No answer was queued and no question was recorded, so the root alone was enough.
    EXPECT_TRUE(m_prompt->Asked().empty());
    std::string version;
    EXPECT_TRUE(m_client.GetVersion(version));
}

// Needs neither a repository nor a listener, so it does without the fixture.
TEST(PserverLoginTest, UnreachableServerFailsWithoutAskingForAPassword) {
    // A port that was free a moment ago: nothing listens there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0 and the system picks a free one at bind; getsockname then
    // tells which, and closing the socket leaves that port without a listener.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);

    core::TemporaryFolder work;
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    CVSClient client;
    // The port is stored in network byte order and must be converted before it is printed.
    client.SetCVSRoot(":pserver:anna@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/srv/cvs");
    client.SetWorkingDirectory(work.Path());
    client.SetPasswordFile(work.Path() + "/passfile");
    client.SetPrompt(prompt);
    EXPECT_FALSE(client.Login());
    // A password cannot help when there is no connection, so this failure must not lead to a
    // question as a refused login does.
    EXPECT_TRUE(prompt->Asked().empty());
    EXPECT_FALSE(client.StderrText().empty());
}

} // namespace
} // namespace vantrel::cvs
