/*
 * Serves the questions of the askpass helper over a Unix socket while a command runs. The
 * constructor sets up the folder, socket and stop pipe and then starts one thread, which handles
 * connections one after another until the destructor writes to the pipe. For each connection,
 * AnswerOne checks the peer, reads the question, calls the answerer and either sends the answer or
 * ends the asking command. The answerer therefore runs on the channel's thread, not on the one
 * that created the channel.
 */
#include "cvsclient/detail/AskpassChannel.h"

#include "cvsclient/detail/QuestionMessage.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantrel::cvs::detail {
namespace {

// A socket path must fit sockaddr_un; a long $TMPDIR falls back to /tmp.
std::string SocketParent() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        // Values must be absolute and at most 59 bytes long, which leaves room in sun_path (108
        // bytes on Linux) for the folder name and "/s". The constructor checks the final length
        // again.
        if (value && *value == '/' && std::strlen(value) < 60)
            return value;
    }
    return "/tmp";
}

[[noreturn]] void Fail(const std::string& what) {
    throw core::Error("Cannot set up the ssh password channel: " + what + ": " + std::strerror(errno));
}

} // namespace

AskpassChannel::AskpassChannel(Answerer answerer)
    : m_answerer(std::move(answerer)), m_folder(SocketParent(), "vantrel-askpass-") {
    m_socketPath = m_folder.Path() + "/s";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_socketPath.size() >= sizeof(address.sun_path))
        throw core::Error("Cannot set up the ssh password channel: the path \"" + m_socketPath +
                          "\" is too long");
    std::strcpy(address.sun_path, m_socketPath.c_str());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        Fail("socket");
    // A constructor that throws gets no destructor call, so each failure from here on has to close
    // what is already open.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 4) != 0) {
        ::close(m_listener);
        Fail("bind " + m_socketPath);
    }
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        ::close(m_listener);
        Fail("pipe");
    }
    // Started last: the thread uses the listener and the pipe at once, and a throw after this
    // point would destroy a joinable std::thread, which ends the program.
    m_thread = std::thread([this] { Serve(); });
}

// The order matters: wake the thread, join it, and only then close the descriptors it polls. The
// join waits for a question in progress, so this can block until the answerer returns. The socket
// is unlinked before m_folder, a member, is destroyed.
AskpassChannel::~AskpassChannel() {
    char byte = 1;
    (void)!::write(m_stopPipe[1], &byte, 1);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    ::unlink(m_socketPath.c_str());
}

void AskpassChannel::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the listener, so no waiting connection is taken up once the channel is
        // stopping.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // A failed exchange costs just its own connection; an exception that left the thread would
        // end the program.
        try {
            AnswerOne(connection);
        } catch (const std::exception& e) {
            core::TraceWarning(std::string("CVS ssh password channel: ") + e.what());
        }
        ::close(connection);
    }
}

void AskpassChannel::AnswerOne(int connection) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The kernel supplies these credentials, not the peer. If they cannot be read, the connection
    // is refused as well, and peer.pid is needed further down.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        core::TraceWarning("CVS ssh password channel: a connection from another user was refused");
        return;
    }
    // A helper that never finishes its question must not hold the channel for ever.
    timeval timeout{30, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string question = ReadQuestion(connection);
    // Without an answerer, each question counts as cancelled.
    std::optional<std::string> answer = m_answerer ? m_answerer(question) : std::nullopt;
    if (!answer) {
        // The helper belongs to the command's process group (cvs leads it, ssh runs the helper);
        // never our own group.
        const pid_t group = ::getpgid(peer.pid);
        // getpgid gives -1 if the helper is already gone, and a group of 1 would turn the call
        // into kill(-1), which signals every process we are allowed to signal.
        if (group > 1 && group != ::getpgrp()) {
            ::kill(-group, SIGKILL);
            ++m_cancelled;
            core::TraceWarning(
                "CVS ssh password channel: the question was cancelled; its command was ended so "
                "that ssh sends no empty password");
            return; // nobody is left to read the answer
        }
    }
    // An empty answer gets here when there was no group to end; the helper then exits 1.
    WriteAll(connection, EncodeAnswer(answer));
    ++m_answered;
}

} // namespace vantrel::cvs::detail
