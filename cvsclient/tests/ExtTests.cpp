/*
 * Runs CVSClient commands over an ext root with a shell script in the place of ssh. The script
 * asks its questions through the askpass helper, the client passes them to the prompt a test has
 * set, and after the right answers the script becomes a real `cvs server` on the fixture's
 * repository. The tests differ in their prompt: one that answers, one without a user, one that
 * cancels, and one that stays open during an abort.
 */
#include "cvsclient/CVSClient.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace vantrel::cvs {
namespace {

using testing::ReadFile;

// An ssh stand-in: it puts a host-key question and a password question to $SSH_ASKPASS, as ssh
// does without a terminal, then runs the real `cvs server` locally.
std::string FakeSsh(const testing::ScriptFolder& scripts) {
    // The script leaves its traces in its own folder for the tests to read: ssh-arguments holds
    // the command line, and empty-passwords gets a line each time the helper fails and the script
    // lives on. It ends with 255, ssh's own error code, when DISPLAY is set, askpass is not
    // forced, or an answer is wrong. The final exec lets the server take over the script's input
    // and output, which are the client's connection.
    return "d=" + scripts.Path() +
           "\n"
           "echo \"$@\" > \"$d/ssh-arguments\"\n"
           "[ -z \"$DISPLAY\" ] || { echo 'DISPLAY is set' >&2; exit 255; }\n"
           "[ \"$SSH_ASKPASS_REQUIRE\" = force ] || { echo 'askpass not forced' >&2; exit 255; }\n"
           "yes=$(\"$SSH_ASKPASS\" \"Are you sure you want to continue connecting (yes/no/[fingerprint])? "
           "\")\n"
           "[ \"$yes\" = yes ] || { echo 'Host key verification failed.' >&2; exit 255; }\n"
           // As OpenSSH does: a helper that gives no answer counts as an empty password, sent, and
           // the question comes again, up to three times.
           "for try in 1 2 3; do\n"
           "  if pw=$(\"$SSH_ASKPASS\" \"anna@build.local's password: \"); then break; fi\n"
           "  echo sent >> \"$d/empty-passwords\"\n"
           "done\n"
           "[ \"$pw\" = 'letmein' ] || { echo 'Permission denied, please try again.' >&2; exit 255; }\n"
           "exec " +
           testing::CvsProgram() + " server\n";
}

class ExtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name "-x" looks like an option, so checking it out shows that such a file name
        // survives the whole way.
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

    // The answers are queued in the order the script asks: the host key first, then the password.
    prompt->PushAnswer(core::PromptAnswer::Yes);
    prompt->PushCredentials(core::Credentials{"anna", "letmein", false});
    ASSERT_TRUE(m_client.CheckoutModule("mod")) << m_client.StderrText();
    EXPECT_EQ(ReadFile(m_work.Path() + "/work/mod/-x"), "dash\n");
    auto asked = prompt->Asked();
    // Stops the test here on a wrong count, as the lines below index both entries.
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
    // The script itself prints this line, so a declined host key must reach it as an answer and
    // leave it running, unlike the cancelled password in the next test.
    EXPECT_NE(m_client.StderrText().find("Host key verification failed"), std::string::npos)
        << m_client.StderrText();
}

TEST_F(ExtTest, CancelledPasswordEndsTheCommandBeforeSshSendsAnEmptyOne) {
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    prompt->PushAnswer(core::PromptAnswer::Yes);
    // One cancel for each of the script's three tries, so a command that wrongly went on would
    // find further cancels waiting. The expected count of 2 is the host-key question and a single
    // password question.
    prompt->PushCredentials(std::nullopt);
    prompt->PushCredentials(std::nullopt);
    prompt->PushCredentials(std::nullopt);
    m_client.SetPrompt(prompt);
    std::string version;
    EXPECT_FALSE(m_client.GetVersion(version));
    EXPECT_FALSE(testing::Exists(m_scripts.Path() + "/empty-passwords"))
        << "ssh was left to send empty passwords: " << ReadFile(m_scripts.Path() + "/empty-passwords");
    EXPECT_EQ(prompt->Asked().size(), 2u) << "the password is asked once";
    EXPECT_NE(m_client.StderrText().find("password question was cancelled"), std::string::npos)
        << m_client.StderrText();
}

// A prompt that stays open until the test lets it answer, as a dialog nobody attends does.
class OpenDialogPrompt : public core::HeadlessUserPrompt {
public:
    OpenDialogPrompt() : HeadlessUserPrompt(false) {}
    core::PromptAnswer AskYesNo(const std::string&, const std::string&) override {
        return core::PromptAnswer::Yes;
    }
    std::optional<core::Credentials> AskCredentials(const core::CredentialRequest&) override {
        std::unique_lock lock(m_lock);
        m_asked = true;
        m_changed.notify_all();
        // Both waits test a flag under the lock, so it does not matter which side comes first: a
        // Release before the question lets it return at once. The two sides share one condition
        // variable, hence notify_all.
        m_changed.wait(lock, [this] { return m_released; });
        return core::Credentials{"anna", "letmein", false};
    }
    void WaitUntilAsked() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_asked; });
    }
    void Release() {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_released = false;
};

TEST_F(ExtTest, AnAbortEndsTheCommandWhileItsPasswordDialogIsStillOpen) {
    auto prompt = std::make_shared<OpenDialogPrompt>();
    auto abort = std::make_shared<core::AbortToken>();
    m_client.SetPrompt(prompt);
    m_client.SetAbortToken(abort);
    // The command needs a thread of its own because it blocks in the prompt while the test aborts
    // it. It gives true only for AbortedError; a normal return, even of a failed command, gives
    // false.
    auto command = std::async(std::launch::async, [this] {
        std::string version;
        try {
            m_client.GetVersion(version);
        } catch (const core::AbortedError&) {
            return true;
        }
        return false;
    });
    // Without this the abort could arrive before the password question, and the test would not
    // cover an open dialog.
    prompt->WaitUntilAsked();
    abort->Abort();
    // A hang guard, not a measure: the command must end while the dialog stays open.
    const bool ended = command.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Must come before the ASSERT, which leaves the test on failure: the future's destructor waits
    // for the command, and with the dialog still held that could last for ever. `ended` is taken
    // earlier, so the release cannot influence it.
    prompt->Release();
    ASSERT_TRUE(ended) << "the stop waited for the dialog";
    EXPECT_TRUE(command.get()) << "the command ends as stopped";
}

} // namespace
} // namespace vantrel::cvs
