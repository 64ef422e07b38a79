#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::tfs {

// A connection to an event handler; the handler is removed when the connection is destroyed or
// Disconnect is called, so a subscriber cannot be called after it is gone.
class EventConnection {
public:
    EventConnection() = default;
    explicit EventConnection(std::function<void()> disconnect) : m_disconnect(std::move(disconnect)) {}
    ~EventConnection() { Disconnect(); }
    EventConnection(EventConnection&& other) noexcept : m_disconnect(std::move(other.m_disconnect)) {
        other.m_disconnect = nullptr;
    }
    EventConnection& operator=(EventConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            m_disconnect = std::move(other.m_disconnect);
            other.m_disconnect = nullptr;
        }
        return *this;
    }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;
    void Disconnect() {
        if (m_disconnect) {
            auto d = std::move(m_disconnect);
            m_disconnect = nullptr;
            d();
        }
    }

private:
    std::function<void()> m_disconnect;
};

// A list of handlers raised in the order they connected. A handler may throw: the exception leaves
// Raise and the handlers after it are not called (that is how a subscriber turns a failure into an
// exception of its own).
template <class Args> class Event {
public:
    using Handler = std::function<void(const Args&)>;

    Event() : m_state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] EventConnection Connect(Handler handler) {
        auto entry = std::make_shared<Handler>(std::move(handler));
        {
            std::lock_guard lock(m_state->Mutex);
            m_state->Handlers.push_back(entry);
        }
        std::weak_ptr<State> weak = m_state;
        return EventConnection([weak, raw = entry.get()] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->Mutex);
                std::erase_if(state->Handlers, [raw](const auto& h) { return h.get() == raw; });
            }
        });
    }

    bool HasHandlers() const {
        std::lock_guard lock(m_state->Mutex);
        return !m_state->Handlers.empty();
    }

    void Raise(const Args& args) const {
        std::vector<std::shared_ptr<Handler>> handlers;
        {
            std::lock_guard lock(m_state->Mutex);
            handlers = m_state->Handlers;
        }
        for (const auto& handler : handlers)
            (*handler)(args);
    }

private:
    struct State {
        mutable std::mutex Mutex;
        std::vector<std::shared_ptr<Handler>> Handlers;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vantrel::tfs
