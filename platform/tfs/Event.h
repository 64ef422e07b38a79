#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
// exception of its own). Disconnecting waits for calls of that handler in flight on other threads,
// so a subscriber may be destroyed right after; a handler may disconnect itself.
template <class Args> class Event {
public:
    using Handler = std::function<void(const Args&)>;

    Event() : m_state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] EventConnection Connect(Handler handler) {
        auto slot = std::make_shared<Slot>();
        slot->Function = std::move(handler);
        {
            std::lock_guard lock(m_state->Mutex);
            m_state->Slots.push_back(slot);
        }
        std::weak_ptr<State> weak = m_state;
        return EventConnection([weak, slot] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->Mutex);
                std::erase(state->Slots, slot);
            }
            std::unique_lock lock(slot->Mutex);
            slot->Removed = true;
            auto self = std::this_thread::get_id();
            slot->Idle.wait(lock, [&] {
                for (const auto& id : slot->Running)
                    if (id != self)
                        return false;
                return true;
            });
        });
    }

    bool HasHandlers() const {
        std::lock_guard lock(m_state->Mutex);
        return !m_state->Slots.empty();
    }

    void Raise(const Args& args) const {
        std::vector<std::shared_ptr<Slot>> slots;
        {
            std::lock_guard lock(m_state->Mutex);
            slots = m_state->Slots;
        }
        auto self = std::this_thread::get_id();
        for (const auto& slot : slots) {
            {
                std::lock_guard lock(slot->Mutex);
                if (slot->Removed)
                    continue;
                slot->Running.push_back(self);
            }
            struct Done {
                Slot& S;
                std::thread::id Id;
                ~Done() {
                    std::lock_guard lock(S.Mutex);
                    S.Running.erase(std::find(S.Running.begin(), S.Running.end(), Id));
                    S.Idle.notify_all();
                }
            } done{*slot, self};
            slot->Function(args);
        }
    }

private:
    struct Slot {
        Handler Function;
        std::mutex Mutex;
        std::condition_variable Idle;
        std::vector<std::thread::id> Running;
        bool Removed = false;
    };
    struct State {
        mutable std::mutex Mutex;
        std::vector<std::shared_ptr<Slot>> Slots;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vantrel::tfs
