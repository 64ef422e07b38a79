#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::toolkit {

namespace detail {

// One subscriber. Calls in flight are counted so that a disconnect can wait for them: once
// Disconnect returns, the callback runs no more and none is still running (except a call on
// the disconnecting thread itself, which would otherwise deadlock).
template <typename... Args> struct SignalSlot {
    std::function<void(Args...)> Callback;
    std::mutex Lock;
    std::condition_variable Idle;
    bool Connected = true;
    std::vector<std::thread::id> Callers;

    void Invoke(Args... args) {
        {
            std::lock_guard guard(Lock);
            if (!Connected) {
                return;
            }
            Callers.push_back(std::this_thread::get_id());
        }
        struct Leave {
            SignalSlot* Slot;
            ~Leave() {
                std::lock_guard guard(Slot->Lock);
                auto me = std::find(Slot->Callers.begin(), Slot->Callers.end(), std::this_thread::get_id());
                if (me != Slot->Callers.end()) {
                    Slot->Callers.erase(me);
                }
                Slot->Idle.notify_all();
            }
        } leave{this};
        Callback(args...);
    }

    void Disconnect() {
        std::unique_lock guard(Lock);
        Connected = false;
        const auto me = std::this_thread::get_id();
        Idle.wait(guard, [&] {
            return std::all_of(Callers.begin(), Callers.end(), [&](const auto& id) { return id == me; });
        });
    }
};

template <typename... Args> struct SignalState {
    std::mutex Lock;
    std::vector<std::shared_ptr<SignalSlot<Args...>>> Slots;
};

} // namespace detail

// A connection to a Signal. Owned by the subscriber: destroying it (or calling Disconnect)
// removes the callback and waits for calls in flight, so the subscriber can be destroyed
// right after it without a callback reaching freed memory.
class SignalConnection {
public:
    SignalConnection() = default;
    explicit SignalConnection(std::function<void()> disconnect) : m_disconnect(std::move(disconnect)) {}
    SignalConnection(SignalConnection&& other) noexcept
        : m_disconnect(std::exchange(other.m_disconnect, {})) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            m_disconnect = std::exchange(other.m_disconnect, {});
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { Disconnect(); }

    void Disconnect() {
        if (m_disconnect) {
            auto disconnect = std::exchange(m_disconnect, {});
            disconnect();
        }
    }
    bool IsConnected() const { return static_cast<bool>(m_disconnect); }

private:
    std::function<void()> m_disconnect;
};

// The one event type of the framework. Raise calls every connected callback on the raising
// thread, in connection order; a callback may connect or disconnect others while it runs.
// An exception from a callback propagates to the raiser after the callback's call is counted
// out, and the remaining callbacks are not called.
template <typename... Args> class Signal {
public:
    Signal() : m_state(std::make_shared<detail::SignalState<Args...>>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] SignalConnection Connect(std::function<void(Args...)> callback) {
        auto slot = std::make_shared<detail::SignalSlot<Args...>>();
        slot->Callback = std::move(callback);
        {
            std::lock_guard guard(m_state->Lock);
            m_state->Slots.push_back(slot);
        }
        std::weak_ptr<detail::SignalState<Args...>> weakState = m_state;
        return SignalConnection([weakState, slot] {
            slot->Disconnect();
            if (auto state = weakState.lock()) {
                std::lock_guard guard(state->Lock);
                auto& slots = state->Slots;
                slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
            }
        });
    }

    void Raise(Args... args) const {
        std::vector<std::shared_ptr<detail::SignalSlot<Args...>>> slots;
        {
            std::lock_guard guard(m_state->Lock);
            slots = m_state->Slots;
        }
        for (const auto& slot : slots) {
            slot->Invoke(args...);
        }
    }
    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

    bool HasSubscribers() const {
        std::lock_guard guard(m_state->Lock);
        return !m_state->Slots.empty();
    }

private:
    std::shared_ptr<detail::SignalState<Args...>> m_state;
};

} // namespace vantrel::toolkit
