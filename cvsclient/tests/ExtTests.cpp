#include "cvsclient/testing/CvsFixture.h"
#include "cvsclient/CVSClient.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"

#include <gtest/gtest.h>

namespace vantrel::cvs {
namespace {

using testing::ReadFile;

// An ssh stand-in: it puts a host-key question and a password question to $SSH_ASKPASS, as ssh
// does without a terminal, then runs the real `cvs server` locally.
std::string FakeSsh(const testing::ScriptFolder& scripts) {
    return "d=" + scripts.Path() +
           "\n"
           "echo \"$@\" > \"$d/ssh-arguments\"\n"
           "[ -z \"$DISPLAY\" ] || { echo 'DISPLAY is set' >&2; exit 255; }\n"
           "[ \"$SSH_ASKPASS_REQUIRE\" = force ] || { echo 'askpass not forced' >&2; exit 255; }\n"
           "yes=$(\"$SSH_ASKPASS\" \"Are you sure you want to continue connecting (yes/no/[fingerprint])? "
           "\")\n"
           "[ \"$yes\" = yes ] || { echo 'Host key verification failed.' >&2; exit 255; }\n"
           "pw=$(\"$SSH_ASKPASS\" \"anna@build.local's password: \") || { echo 'Permission denied' >&2; exit "
           "255; }\n"
           "[ \"$pw\" = 'letmein' ] || { echo 'Permission denied, please try again.' >&2; exit 255; }\n"
           "exec " +
           testing::CvsProgram() + " server\n";
}

class ExtTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_repository.Import("mod", {{"-x", "dash\n"}, {"a.txt", "one\n"}});
        m_client.SetCVSRoot(":ext:anna@build.local:" + m_repository.Root());
        m_client.SetWorkingDirectory(m_work.Path() + "/work");
        m_client.SetPasswordFile(m_work.Path() + "/config/passfile");
        m_client.SetSshProgram(m_scripts.Add("ssh", FakeSsh(m_scripts)));
    }

    testing::TestRepository m_repository;
    testing::ScriptFolder m_scripts;
    core::TemporaryFolder m_work;
    CVSClient m_client;
};

TEST_F(ExtTest, SshQuestionsAreAnsweredThroughThePrompt) {
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    m_client.SetPrompt(prompt);
    EXPECT_TRUE(m_client.Login()); // nothing to do for ext roots
    EXPECT_TRUE(prompt->Asked().empty());

    prompt->PushAnswer(core::PromptAnswer::Yes);
    prompt->PushCredentials(core::Credentials{"anna", "letmein", false});
    ASSERT_TRUE(m_client.CheckoutModule("mod")) << m_client.StderrText();
    EXPECT_EQ(ReadFile(m_work.Path() + "/work/mod/-x"), "dash\n");
    auto asked = prompt->Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Kind, core::PromptKind::YesNo);
    EXPECT_EQ(asked[1].Kind, core::PromptKind::Credentials);
    EXPECT_NE(asked[1].Text.find("anna@build.local's password"), std::string::npos);
    std::string arguments = ReadFile(m_scripts.Path() + "/ssh-arguments");
    EXPECT_NE(arguments.find("build.local"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("cvs server"), std::string::npos) << arguments;
}

TEST_F(ExtTest, HeadlessHostRefusesTheHostKeyAndTheCommandFails) {
    m_client.SetPrompt(std::make_shared<core::HeadlessUserPrompt>(false));
    EXPECT_FALSE(m_client.CheckoutModule("mod"));
    EXPECT_NE(m_client.StderrText().find("Host key verification failed"), std::string::npos)
        << m_client.StderrText();
}

TEST_F(ExtTest, CancelledPasswordFailsTheCommand) {
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    prompt->PushAnswer(core::PromptAnswer::Yes);
    prompt->PushCredentials(std::nullopt);
    m_client.SetPrompt(prompt);
    std::string version;
    EXPECT_FALSE(m_client.GetVersion(version));
    EXPECT_NE(m_client.StderrText().find("Permission denied"), std::string::npos) << m_client.StderrText();
}

} // namespace
} // namespace vantrel::cvs
