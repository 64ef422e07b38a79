#include "platform/toolkit/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vantrel::toolkit;

TEST(Signal, CallsInOrderAndStopsAfterDisconnect) {
    Signal<int> signal;
    std::vector<int> seen;
    auto first = signal.Connect([&](int v) { seen.push_back(v); });
    {
        auto second = signal.Connect([&](int v) { seen.push_back(v * 10); });
        signal.Raise(1);
    }
    signal.Raise(2);
    first.Disconnect();
    signal.Raise(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_FALSE(signal.HasSubscribers());
}

// The owner of a connection is destroyed while another thread raises: the destructor waits
// for the call in flight, so the callback never touches a destroyed owner.
TEST(Signal, DisconnectWaitsForCallsInFlight) {
    Signal<> signal;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ownerAlive{true};
    std::atomic<bool> touchedDeadOwner{false};

    auto connection = std::make_unique<SignalConnection>(signal.Connect([&] {
        inside = true;
        while (!release) {
            std::this_thread::yield();
        }
        if (!ownerAlive) {
            touchedDeadOwner = true;
        }
    }));
    std::thread raiser([&] { signal.Raise(); });
    while (!inside) {
        std::this_thread::yield();
    }
    std::thread owner([&] {
        connection.reset(); // blocks until the callback returns
        ownerAlive = false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ownerAlive) << "disconnect returned while the callback still ran";
    release = true;
    raiser.join();
    owner.join();
    EXPECT_FALSE(touchedDeadOwner);
}

TEST(Signal, CallbackMayDisconnectItselfAndOutliveTheSignal) {
    SignalConnection self;
    int calls = 0;
    {
        Signal<> signal;
        self = signal.Connect([&] {
            ++calls;
            self.Disconnect(); // on the raising thread: must not deadlock
        });
        signal.Raise();
        signal.Raise();
    }
    EXPECT_EQ(calls, 1);
    self.Disconnect(); // the signal is gone: nothing to do
}
