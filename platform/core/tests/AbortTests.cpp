/*
 * Checks that one abort request is seen alike by polling code, blocking waits and poll loops. An
 * AbortToken is tested through its flag, its exception, its timed wait and its descriptor, first
 * on one thread and then with a second thread that aborts while the first is blocked. Reset must
 * bring all four back together.
 */
#include "platform/core/Abort.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <thread>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;

// A timeout of 0 makes poll return at once, so this samples the descriptor without waiting and
// without reading anything from it.
bool EventFdReadable(const AbortToken& token) {
    pollfd entry{token.EventFd(), POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(AbortTokenTest, FreshTokenIsNotAbortedAndWaitRunsOut) {
    AbortToken token;
    EXPECT_FALSE(token.IsAborted());
    EXPECT_NO_THROW(token.ThrowIfAborted());
    EXPECT_FALSE(token.WaitFor(1ms));
    EXPECT_FALSE(EventFdReadable(token));
}

TEST(AbortTokenTest, AbortIsSeenByEveryForm) {
    AbortToken token;
    token.Abort();
    EXPECT_TRUE(token.IsAborted());
    EXPECT_THROW(token.ThrowIfAborted(), AbortedError);
    // An already aborted token must not wait at all; an hour would hang the test if it did.
    EXPECT_TRUE(token.WaitFor(std::chrono::hours(1)));
    EXPECT_TRUE(EventFdReadable(token));
    // The event stays readable for every later poller.
    EXPECT_TRUE(EventFdReadable(token));
}

TEST(AbortTokenTest, AbortFromAnotherThreadEndsALongWait) {
    AbortToken token;
    std::thread aborter([&] {
        std::this_thread::sleep_for(20ms);
        token.Abort();
    });
    // Without the wake-up this wait would last an hour.
    EXPECT_TRUE(token.WaitFor(std::chrono::hours(1)));
    aborter.join();
}

TEST(AbortTokenTest, AbortWakesAPollLoopOnTheEventFd) {
    AbortToken token;
    std::thread aborter([&] {
        std::this_thread::sleep_for(20ms);
        token.Abort();
    });
    pollfd entry{token.EventFd(), POLLIN, 0};
    // poll gives 1 on a wake-up and 0 on a timeout, so a lost wake-up fails after a minute instead
    // of hanging.
    EXPECT_EQ(poll(&entry, 1, 60'000), 1);
    EXPECT_TRUE(entry.revents & POLLIN);
    aborter.join();
}

TEST(AbortTokenTest, ResetAfterRepeatedAbortsClearsEverything) {
    AbortToken token;
    token.Abort();
    token.Abort();
    token.Abort();
    // One Reset has to undo all three aborts; the token must then work for a new one.
    token.Reset();
    EXPECT_FALSE(token.IsAborted());
    EXPECT_NO_THROW(token.ThrowIfAborted());
    EXPECT_FALSE(EventFdReadable(token));
    EXPECT_FALSE(token.WaitFor(1ms));

    token.Abort();
    EXPECT_TRUE(token.IsAborted());
    EXPECT_TRUE(EventFdReadable(token));
}

} // namespace
} // namespace vantrel::core
