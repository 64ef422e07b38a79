/*
 * Checks the lifetime rules of Event: a handler is called while its connection lives, and
 * Disconnect waits for a call under way on another thread.
 */
#include "platform/tfs/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantrel::tfs {
namespace {

TEST(Event, HandlersRunInOrderAndADestroyedConnectionIsNotCalled) {
    Event<int> event;
    std::vector<int> calls;
    auto a = event.Connect([&](const int& v) { calls.push_back(v); });
    {
        // b ends with the block, so the second Raise reaches a alone: 1 and 10 first, then 2
        // without a 20.
        auto b = event.Connect([&](const int& v) { calls.push_back(v * 10); });
        event.Raise(1);
    }
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<int>{1, 10, 2}));
    a.Disconnect();
    EXPECT_FALSE(event.HasHandlers());
}

TEST(Event, DisconnectWaitsForACallInFlightAndAHandlerMayDisconnectItself) {
    Event<int> event;
    std::atomic<bool> inside{false}, finished{false};
    auto connection = event.Connect([&](const int&) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    std::thread raiser([&] { event.Raise(1); });
    // Waits until the handler is running, as an earlier Disconnect would have no call to wait for.
    while (!inside)
        std::this_thread::yield();
    connection.Disconnect();
    EXPECT_TRUE(finished); // the subscriber could now be destroyed safely
    raiser.join();

    EventConnection self;
    int count = 0;
    self = event.Connect([&](const int&) {
        ++count;
        // Must not wait for the call it is part of, or it would never return.
        self.Disconnect();
    });
    event.Raise(1);
    event.Raise(2);
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace vantrel::tfs
