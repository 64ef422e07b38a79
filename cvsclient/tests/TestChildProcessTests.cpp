// The tests that start this program again as a child (kill-and-resume, parent death) stop and
// kill it mid-run: a child left behind, stopped, once held the test runner's output open and hung
// the whole run. Whatever ends the starting test, the child goes with it and never holds our
// streams.

#include "cvsclient/testing/TestChildProcess.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace vantrel::cvs::testing {
namespace {

constexpr const char* MarkVariable = "VANTREL_TEST_CHILD_MARK";

// The body of the child; skipped when the program runs as itself.
TEST(TestChildProcessChild, WritesAndWaits) {
    const char* mark = std::getenv(MarkVariable);
    if (!mark)
        GTEST_SKIP() << "runs only as the child process of the test child tests";
    EndWithTheStartingTest();
    std::fprintf(stdout, "out %s\n", mark);
    std::fprintf(stderr, "err %s\n", mark);
    std::fflush(nullptr);
    // Until killed; bounded so that nothing waits for good.
    for (int i = 0; i < 3000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool Lists(const std::vector<long>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

bool IsGoneAndReaped(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(TestChildProcess, AChildStoppedByATestThatFailsIsKilledAndReaped) {
    core::TemporaryFolder folder;
    pid_t pid = 0;
    try {
        TestChildProcess child("TestChildProcessChild.WritesAndWaits", {{MarkVariable, "stopped"}},
                               folder.Path() + "/child.txt");
        pid = child.Pid();
        ::kill(pid, SIGSTOP);
        ASSERT_TRUE(child.WaitStopped(std::chrono::seconds(60)));
        const ProcessStatus status = ReadProcessStatus(pid);
        EXPECT_EQ(status.State, 'T');
        EXPECT_EQ(status.Parent, ::getpid());
        EXPECT_TRUE(Lists(ChildrenOf(::getpid()), pid));
        throw std::runtime_error("the test failed here");
    } catch (const std::runtime_error&) {
    }
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(IsGoneAndReaped(pid));
    EXPECT_EQ(ReadProcessStatus(pid).State, 0);
    EXPECT_FALSE(Lists(ChildrenOf(::getpid()), pid));
}

TEST(TestChildProcess, TheChildWritesToItsFileNeverToOurStreams) {
    core::TemporaryFolder folder;
    const std::string output = folder.Path() + "/child.txt";
    TestChildProcess child("TestChildProcessChild.WritesAndWaits", {{MarkVariable, "streams"}}, output);
    // Both streams reach the file (it waits after writing them).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child.Output().find("err streams") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(child.Output().find("out streams"), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("err streams"), std::string::npos) << child.Output();
    const std::string fd = "/proc/" + std::to_string(child.Pid()) + "/fd/";
    EXPECT_EQ(std::filesystem::read_symlink(fd + "0").string(), "/dev/null");
    EXPECT_EQ(std::filesystem::read_symlink(fd + "1").string(), output);
    EXPECT_EQ(std::filesystem::read_symlink(fd + "2").string(), output);
    // Still running: a bounded wait says so rather than blocking.
    EXPECT_FALSE(child.Wait(std::chrono::seconds(0)));
    child.Kill();
    const auto status = child.Wait(std::chrono::seconds(0));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

} // namespace
} // namespace vantrel::cvs::testing
