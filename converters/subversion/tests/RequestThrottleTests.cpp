// The sliding-window pace of repository requests.

#include "converters/subversion/RequestThrottle.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "platform/core/Abort.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel::converters::subversion {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct ManualClock {
    RequestThrottle::Clock::time_point Now{RequestThrottle::Clock::duration(1000000)};
    // The function returned keeps a pointer to this clock, so the clock must outlive the throttle
    // and stay where it is. The tests declare the clock first, which destroys it last.
    RequestThrottle::Now Function() {
        return [this] { return Now; };
    }
};

// With a limit of 3 only two requests start at once: the one that would bring the count to 3
// already waits. As the token is aborted beforehand, that wait shows up as an exception instead of
// a 30 second pause.
TEST(RequestThrottleTest, ABurstStartsAtOnceUntilTheRequestThatFillsTheWindow) {
    ManualClock clock;
    RequestThrottle throttle(30s, 3, clock.Function());
    core::AbortToken aborted;
    aborted.Abort(); // a request that had to wait would end with an abort
    throttle.Pass(&aborted);
    throttle.Pass(&aborted);
    EXPECT_EQ(throttle.Queued(), 2u);
    EXPECT_THROW(throttle.Pass(&aborted), toolkit::MigrationAbortedException)
        << "the third request within one window waits";
}

// Requests start at 0 and 10 seconds. At 30 the first is exactly 30 seconds old and no longer
// counts, so the new one passes and two remain, from 10 and 30. At 31 both are still inside the
// window and the next request has to wait.
TEST(RequestThrottleTest, ARequestOnceTheOldestIsAWindowOldStartsAtOnce) {
    ManualClock clock;
    RequestThrottle throttle(30s, 3, clock.Function());
    core::AbortToken aborted;
    aborted.Abort();
    throttle.Pass(&aborted);
    clock.Now += 10s;
    throttle.Pass(&aborted);
    clock.Now += 20s; // the first request is now exactly one window old
    EXPECT_NO_THROW(throttle.Pass(&aborted));
    EXPECT_EQ(throttle.Queued(), 2u) << "the first request left the window";
    clock.Now += 1s;
    EXPECT_THROW(throttle.Pass(&aborted), toolkit::MigrationAbortedException)
        << "the second request is only 21 seconds old";
}

// Uses the real clock, as no clock function is passed. With a limit of 2 the second request
// already waits.
TEST(RequestThrottleTest, AWaitEndsAsSoonAsTheSessionIsAborted) {
    RequestThrottle throttle(std::chrono::hours(1), 2);
    core::AbortToken abort;
    throttle.Pass(&abort);
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        abort.Abort();
    });
    // Without the abort this request would wait an hour.
    EXPECT_THROW(throttle.Pass(&abort), toolkit::MigrationAbortedException);
    // The thread uses the local token and must be joined before either goes out of scope;
    // destroying a joinable std::thread ends the process. EXPECT_THROW lets the test reach this
    // line even when the check fails.
    stopper.join();
}

class EndpointThrottleTest : public ::testing::Test {
protected:
    core::TemporaryFolder folder;
};

// The upper-case scheme checks that a local address is recognised whatever its case. The loop
// makes ten requests more than the limit, so it would stall if they were paced.
TEST_F(EndpointThrottleTest, ALocalRepositoryIsNeverPacedAndAnAbortedSessionStartsNoRequest) {
    auto provider = std::make_unique<SVNProvider>();
    provider->SetServer("FILE:///srv/repo");
    // Taken before the pointer is moved away; the session owns the provider from then on, so
    // endpoint is good only while session lives.
    SVNProvider* endpoint = provider.get();
    auto session = test::MakeSession(folder.Path(), std::move(provider));
    for (std::size_t i = 0; i < SVNProvider::ThrottleLimit + 10; ++i) {
        endpoint->ThrottleRequest();
    }
    // The same endpoint now has a remote address. Its first request would have to wait if the
    // local ones had been counted in the window.
    endpoint->SetServer("svn://127.0.0.1/repo");
    endpoint->ThrottleRequest();
    session->Abort();
    // A throttle with room lets a request pass even on an aborted token, as the tests above show,
    // so the endpoint has to refuse an aborted session without relying on a wait.
    EXPECT_THROW(endpoint->ThrottleRequest(), toolkit::MigrationAbortedException);
}

// Text and negative numbers fall back to 30 seconds just like a missing key. The valid row also
// covers a comment line and spaces around the equals sign.
TEST_F(EndpointThrottleTest, TheWindowComesFromTheMachineSettingsOrIsThirtySeconds) {
    struct Row {
        const char* What;
        const char* Content; // null: no file
        std::chrono::seconds Window;
    };
    const Row rows[] = {
        {"no settings file", nullptr, 30s},
        {"no such key", "Other.Key=5\n", 30s},
        {"a number of seconds", "# pace\nSubversion.ThrottleWindowSeconds = 12\n", 12s},
        {"not a number", "Subversion.ThrottleWindowSeconds=soon\n", 30s},
        {"a negative number", "Subversion.ThrottleWindowSeconds=-4\n", 30s},
    };
    const std::string path = folder.Path() + "/machine.conf";
    ::setenv("VANTREL_MACHINE_SETTINGS", path.c_str(), 1);
    // The file is removed at the start of each row, so no row reads the settings of the one
    // before.
    for (const Row& row : rows) {
        ::unlink(path.c_str());
        if (row.Content) {
            core::WriteFileAtomically(path, row.Content);
        }
        // A new provider is made once the file is in place, so the row's own content decides its
        // window.
        EXPECT_EQ(SVNProvider().ThrottleWindow(), row.Window) << row.What;
    }
    ::unsetenv("VANTREL_MACHINE_SETTINGS");
}

} // namespace
} // namespace vantrel::converters::subversion
