#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::svn::test {

// A TCP relay on 127.0.0.1 in front of a server, that can hold back the server's answers on
// the connections it accepts while stalling is on: a slow network on demand, so a test can
// make a download outlive its time-out and then let it finish late. Once maxLifetime has passed
// it closes every connection and refuses new ones (with a note on stderr), so a wedged test fails
// instead of blocking the run.
class StallingProxy {
public:
    static constexpr std::chrono::seconds DefaultMaxLifetime{300};
    explicit StallingProxy(int serverPort,
                           std::chrono::steady_clock::duration maxLifetime = DefaultMaxLifetime);
    ~StallingProxy();
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    int Port() const { return m_port; }
    // Connections accepted from now on hold the server's answers until Release.
    void StallNewConnections(bool stall) { m_stallNew = stall; }
    // Every connection, the open ones too, holds the server's next answers until Release: a
    // session that is already connected stalls in its next request.
    void StallEveryConnection() { m_stallAll = true; }
    // Lets every held connection go on.
    void Release();
    // How many connections the proxy has accepted so far.
    std::size_t Connections() {
        std::lock_guard lock(m_lock);
        return m_relays.size();
    }

private:
    void Accept();
    void Relay(int client, bool stalled);
    // Milliseconds left before the time limit, for poll; 0 once it has passed.
    int RemainingMilliseconds();

    int m_serverPort;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_expiredNoted{false};
    int m_listener = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};    // readable once the proxy stops
    int m_release[2] = {-1, -1}; // readable once held connections may go on
    std::atomic<bool> m_stallNew{false};
    std::atomic<bool> m_stallAll{false};
    std::atomic<bool> m_released{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<std::thread> m_relays;
};

} // namespace vantrel::svn::test
