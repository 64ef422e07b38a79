/*
 * Checks the messages that carry an ssh question to the client and its answer back, first as bytes
 * over a socket pair, then through the real helper program. AskpassChannel owns the socket and
 * calls the given function for each question; RunHelper plays ssh by starting the helper with that
 * socket's path in its environment.
 */
#include "cvsclient/detail/AskpassChannel.h"
#include "cvsclient/detail/ChildEnvironment.h"
#include "cvsclient/detail/QuestionMessage.h"
#include "cvsclient/detail/SandboxPaths.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs::detail {
namespace {

TEST(QuestionMessageTest, AnswersCarryLengthPlusOneAndATerminator) {
    // Each message is a four-byte type, a four-byte big-endian length, the text and a NUL. An
    // answer's length is one more than its text, so "pw" has 3 and no answer has 0, which keeps an
    // empty password (1) apart from a refusal. A question carries its plain length, 9 here; its
    // 18th byte is the literal's own NUL. The explicit sizes are needed because the strings hold
    // NUL bytes.
    EXPECT_EQ(EncodeAnswer(std::string("pw")), std::string("\0\0\0\x01\0\0\0\0\x03pw\0", 12));
    EXPECT_EQ(EncodeAnswer(std::nullopt), std::string("\0\0\0\x01\0\0\0\0\0", 9));
    EXPECT_EQ(EncodeQuestion("Password:"), std::string("\0\0\0\x01\0\0\0\0\x09Password:", 18));

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Everything is written before anything is read, on one thread; this works because the few
    // bytes fit in the socket's buffer.
    WriteAll(pair[0], EncodeQuestion("user@host's password: "));
    WriteAll(pair[0], EncodeAnswer(std::string("")));
    WriteAll(pair[0], EncodeAnswer(std::nullopt));
    WriteAll(pair[0], std::string("\0\0\0\x02\0", 5));
    EXPECT_EQ(ReadQuestion(pair[1]), "user@host's password: ");
    EXPECT_EQ(ReadAnswer(pair[1]), std::optional<std::string>(""));
    EXPECT_EQ(ReadAnswer(pair[1]), std::nullopt);
    EXPECT_THROW(ReadAnswer(pair[1]), core::Error); // unknown message type
    ::close(pair[0]);
    EXPECT_THROW(ReadQuestion(pair[1]), core::Error); // closed in the middle
    ::close(pair[1]);
}

core::ProcessResult RunHelper(const std::string& socket, const std::string& question) {
    core::ProcessOptions options;
    options.Arguments = {std::string(VANTREL_BINARY_DIR) + "/bin/vantrel-cvs-askpass", question};
    options.Environment[AskpassSocketVariable] = socket;
    // Bounds a helper that would otherwise wait on the socket for ever.
    options.Timeout = std::chrono::seconds(30);
    return core::RunProcess(options);
}

TEST(AskpassChannelTest, HelperForwardsSshQuestionsToTheClient) {
    // Declared before the channel, whose function holds it by reference, so that it is destroyed
    // after the channel.
    std::vector<std::string> asked;
    AskpassChannel channel([&](const std::string& question) -> std::optional<std::string> {
        asked.push_back(question);
        if (question.find("password") != std::string::npos)
            return std::string("s3cret");
        return std::nullopt;
    });
    struct stat info {};
    // The path is cut at its last '/' to check the folder holding the socket: only its owner may
    // enter it.
    ASSERT_EQ(::stat(channel.SocketPath().substr(0, channel.SocketPath().rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto answered = RunHelper(channel.SocketPath(), "anna@host's password: ");
    EXPECT_EQ(answered.ExitCode, 0);
    EXPECT_EQ(answered.Stdout, "s3cret\n");
    // No answer ends the asker's process group (here the helper's own), so no ssh behind it can go
    // on and send an empty password.
    auto refused = RunHelper(channel.SocketPath(), "Are you sure you want to continue connecting (yes/no)? ");
    EXPECT_EQ(refused.Signal, SIGKILL);
    EXPECT_EQ(refused.Stdout, "");
    EXPECT_EQ(asked, (std::vector<std::string>{"anna@host's password: ",
                                               "Are you sure you want to continue connecting (yes/no)? "}));
    EXPECT_EQ(channel.QuestionsAnswered(), 1);
    EXPECT_EQ(channel.QuestionsCancelled(), 1);
}

TEST(AskpassChannelTest, HelperWithoutAClientRefuses) {
    // With no channel to ask, the helper exits with 1 by itself; it is not killed as after a
    // refused question. The empty output matters as ssh would take any text there as the password.
    auto result = RunHelper("/nonexistent/socket", "password: ");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_NE(DefaultAskpassProgram().find("/bin/vantrel-cvs-askpass"), std::string::npos);
}

} // namespace
} // namespace vantrel::cvs::detail
