// A cvs whose starter is killed outright ends with it and removes its own locks: left running, it
// would go on writing in a working folder the next run clears, and a cvs killed later leaves its
// read lock behind, which blocks every committer.

#include "cvsclient/CVSClient.h"
#include "cvsclient/testing/CvsFixture.h"
#include "cvsclient/testing/TestChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

namespace vantrel::cvs {
namespace {

constexpr const char* RootVariable = "VANTREL_CVS_STARTER_ROOT";
constexpr const char* WorkVariable = "VANTREL_CVS_STARTER_WORK";
constexpr const char* CaseVariable = "VANTREL_CVS_STARTER_CASE";

// What the starter runs: a checkout that stalls in cvs on the module's FIFO `,v` file while cvs
// holds the module folder's read lock, started on the main thread or, as concurrent downloads
// do, on a worker thread while the main thread waits.
void RunStalling(const std::string& root, const std::string& work, const std::string& thread) {
    CVSClient client;
    client.SetCVSRoot(":local:" + root);
    client.SetWorkingDirectory(work);
    client.SetPasswordFile(work + "/passfile");
    client.SetInactivityTimeout(std::chrono::hours(1));
    if (thread == "main") {
        client.CheckoutModule("mod");
    } else {
        std::thread worker([&] { client.CheckoutModule("mod"); });
        worker.join();
    }
}

// The body of the starter process; skipped when the program runs as itself.
TEST(CvsStarterChild, RunsACommandThatStalls) {
    const char* root = std::getenv(RootVariable);
    const char* work = std::getenv(WorkVariable);
    const char* what = std::getenv(CaseVariable);
    if (!root || !work || !what)
        GTEST_SKIP() << "runs only as the starter process of the parent-death test";
    testing::EndWithTheStartingTest();
    RunStalling(root, work, what);
}

// The child of `parent` whose command name is `name`, or 0.
pid_t ChildNamed(pid_t parent, const std::string& name) {
    for (const long child : testing::ChildrenOf(parent))
        if (testing::ReadProcessStatus(child).Name == name)
            return static_cast<pid_t>(child);
    return 0;
}

// The cvs locks (#cvs.lock, #cvs.rfl.*, ...) anywhere in a repository.
std::vector<std::string> LocksIn(const std::string& repository) {
    std::vector<std::string> locks;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(repository))
        if (entry.path().filename().string().starts_with("#cvs."))
            locks.push_back(entry.path().string());
    return locks;
}

// Waits, with a generous bound and no time assertion, until `done` holds.
template <typename Condition> bool WaitFor(Condition done) {
    for (int i = 0; i < 1200; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

class ParentDeathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ParentDeathTest, ACvsEndsWithTheProcessThatStartedItAndLeavesNoLock) {
    testing::TestRepository repository;
    repository.Import("mod", {{"a.txt", "a\n"}});
    // Reading a FIFO blocks until a writer comes: cvs stalls there with its read lock held.
    const std::string fifo = repository.Root() + "/mod/b.txt,v";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    core::TemporaryFolder work;
    core::TemporaryFolder output;

    testing::TestChildProcess starter(
        "CvsStarterChild.RunsACommandThatStalls",
        {{RootVariable, repository.Root()}, {WorkVariable, work.Path()}, {CaseVariable, GetParam()}},
        output.Path() + "/starter.txt");
    pid_t cvs = 0;
    const bool stalled = WaitFor([&] {
        cvs = ChildNamed(starter.Pid(), "cvs");
        return cvs != 0 && !LocksIn(repository.Root()).empty();
    });
    starter.Kill();

    // Whatever the outcome, no cvs is left stalled on the FIFO.
    const bool gone = cvs == 0 || WaitFor([&] { return testing::ProcessIsGone(cvs); });
    if (!gone) {
        ::kill(-cvs, SIGKILL);
        ::kill(cvs, SIGKILL);
    }
    ASSERT_TRUE(stalled) << "the cvs never reached the stalling file:\n" << starter.Output();
    EXPECT_TRUE(gone) << "cvs " << cvs << " outlived the process that started it";
    EXPECT_EQ(LocksIn(repository.Root()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Commands, ParentDeathTest, ::testing::Values("main", "worker"),
                         [](const auto& info) { return std::string(info.param) + "Thread"; });

} // namespace
} // namespace vantrel::cvs
