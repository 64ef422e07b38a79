#pragma once

#include "platform/core/Files.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vantrel::cvs::detail {

// The client's end of the askpass helper's channel: a Unix socket in a private 0700 folder,
// served by one thread while a cvs command runs. Each connection brings one question (the text
// ssh shows) and gets one answer from `answerer`, or none. Connections from another user are
// dropped unanswered. The socket and its folder are removed when the channel goes.
//
// A question left without an answer (Cancel) first ends the asker's whole process group (the
// cvs command with its ssh): told "no answer", OpenSSH would send an empty password and ask
// again, up to its prompt limit, which can lock the account.
class AskpassChannel {
public:
    using Answerer = std::function<std::optional<std::string>(const std::string& question)>;

    explicit AskpassChannel(Answerer answerer);
    ~AskpassChannel();
    AskpassChannel(const AskpassChannel&) = delete;
    AskpassChannel& operator=(const AskpassChannel&) = delete;

    const std::string& SocketPath() const { return m_socketPath; }
    int QuestionsAnswered() const { return m_answered.load(); }
    // Questions left without an answer, whose command was ended for it.
    int QuestionsCancelled() const { return m_cancelled.load(); }

private:
    void Serve();
    void AnswerOne(int connection);

    Answerer m_answerer;
    core::TemporaryFolder m_folder;
    std::string m_socketPath;
    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_cancelled{0};
    std::thread m_thread;
};

} // namespace vantrel::cvs::detail
