/*
 * Relays TCP connections from a loopback port to a server on another one and can hold back the
 * server's answers. An acceptor thread starts one relay thread per connection, and each relay
 * polls both sockets together with two pipes. A byte in the stop pipe ends the threads, one in the
 * release pipe ends the holding; neither is ever read, so the pipe stays readable and wakes every
 * thread that polls it. A deadline set at construction limits how long connections last.
 */
#include "platform/svn/testing/StallingProxy.h"

#include "platform/core/Error.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::svn::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Copies what is readable on from to to; false at end of stream or on error.
bool Pump(int from, int to) {
    char buffer[16384];
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    for (ssize_t done = 0; done < n;) {
        ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace

StallingProxy::StallingProxy(int serverPort, std::chrono::steady_clock::duration maxLifetime)
    : m_serverPort(serverPort), m_deadline(std::chrono::steady_clock::now() + maxLifetime) {
    if (::pipe2(m_stop, O_CLOEXEC) != 0 || ::pipe2(m_release, O_CLOEXEC) != 0)
        throw core::Error("Cannot create the proxy's pipes");
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, which getsockname then reads back for m_port.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw core::Error("Cannot listen for the proxy");
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

StallingProxy::~StallingProxy() {
    // The order matters: the acceptor is joined before the relays, so m_relays can no longer grow
    // while it is walked, and the descriptors are closed once no thread polls them.
    Release();
    (void)!::write(m_stop[1], "x", 1);
    m_acceptor.join();
    for (std::thread& relay : m_relays)
        relay.join();
    for (int fd : {m_listener, m_stop[0], m_stop[1], m_release[0], m_release[1]})
        ::close(fd);
}

void StallingProxy::Release() {
    // The flag is set before the byte is written, so a relay woken by the pipe already finds the
    // holding over. The exchange lets just one call write.
    if (!m_released.exchange(true))
        (void)!::write(m_release[1], "x", 1);
}

int StallingProxy::RemainingMilliseconds() {
    using namespace std::chrono;
    // Capped at a minute, which also keeps the cast to int in range: with 150 seconds left a poll
    // waits up to 60, then the loop asks again. Less than a millisecond left counts as expired.
    const auto left = duration_cast<milliseconds>(m_deadline - steady_clock::now()).count();
    if (left > 0)
        return static_cast<int>(std::min<long long>(left, 60'000));
    if (!m_expiredNoted.exchange(true))
        std::fprintf(stderr, "the relay on port %d outlived its time limit: closing its connections\n",
                     m_port);
    return 0;
}

void StallingProxy::Accept() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (RemainingMilliseconds() == 0) { // past the time limit: refused
            ::close(client);
            continue;
        }
        // Read once per connection: a later change of m_stallNew does not reach this relay.
        bool stalled = m_stallNew.load();
        std::lock_guard lock(m_lock);
        m_relays.emplace_back([this, client, stalled] { Relay(client, stalled); });
    }
}

void StallingProxy::Relay(int client, bool stalled) {
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(m_serverPort);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    for (;;) {
        // While holding, the server's slot gets -1, which poll ignores, so answers stay unread
        // while the client's requests still go through. The release pipe is watched just then;
        // afterwards its unread byte would make every poll return at once.
        bool holding = (stalled || m_stallAll.load()) && !m_released.load();
        pollfd fds[4] = {{client, POLLIN, 0},
                         {holding ? -1 : server, POLLIN, 0},
                         {m_stop[0], POLLIN, 0},
                         {holding ? m_release[0] : -1, POLLIN, 0}};
        const int wait = RemainingMilliseconds();
        if (wait == 0)
            break;
        const int ready = ::poll(fds, 4, wait);
        if (ready < 0)
            continue;
        if (ready == 0)
            continue; // the time limit is checked above
        if (fds[2].revents)
            break;
        if (fds[0].revents && !Pump(client, server))
            break;
        if (fds[1].revents && !Pump(server, client))
            break;
    }
    ::close(server);
    ::close(client);
}

} // namespace vantrel::svn::test
