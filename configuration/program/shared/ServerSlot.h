#pragma once

#include <memory>
#include <mutex>

namespace vantrel::setwright {

// A browser's server object, kept under a lock where Cancel reaches it from the window while a
// log-on runs on a loader thread. Dropping logs the object off outside the lock; so does the end
// of the slot.
template <class Server> class ServerSlot {
public:
    ServerSlot() = default;
    ~ServerSlot() { Drop(); }
    ServerSlot(const ServerSlot&) = delete;
    ServerSlot& operator=(const ServerSlot&) = delete;

    std::shared_ptr<Server> Current() const {
        std::lock_guard guard(m_lock);
        return m_server;
    }

    void Keep(std::shared_ptr<Server> server) {
        std::lock_guard guard(m_lock);
        m_server = std::move(server);
    }

    void Drop() {
        std::shared_ptr<Server> server;
        {
            std::lock_guard guard(m_lock);
            server.swap(m_server);
        }
        if (server) {
            try {
                server->Disconnect();
            } catch (const std::exception&) {
                // Logging off a server that is gone changes nothing.
            }
        }
    }

    // Disconnects the kept object, which stays kept: a log-on in progress ends.
    void Interrupt() {
        std::lock_guard guard(m_lock);
        if (m_server) {
            try {
                m_server->Disconnect();
            } catch (const std::exception&) {
            }
        }
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<Server> m_server;
};

} // namespace vantrel::setwright
