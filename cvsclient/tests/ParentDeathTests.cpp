// A cvs whose starter is killed outright ends with it and removes its own locks: left running, it
// would go on writing in a working folder the next run clears, and a cvs killed later leaves its
// read lock behind, which blocks every committer.

#include "cvsclient/CVSClient.h"
#include "cvsclient/testing/CvsFixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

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
    RunStalling(root, work, what);
}

pid_t StartStarter(const std::string& root, const std::string& work, const std::string& thread) {
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CvsStarterChild.RunsACommandThatStalls";
    std::vector<std::string> environment = {std::string(RootVariable) + "=" + root,
                                            std::string(WorkVariable) + "=" + work,
                                            std::string(CaseVariable) + "=" + thread};
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The child of `parent` whose command name is `name`, or 0.
pid_t ChildNamed(pid_t parent, const std::string& name) {
    pid_t found = 0;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
            const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const auto open = stat.find('(');
            const auto close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
                continue;
            std::istringstream fields(stat.substr(close + 2));
            char state = 0;
            long ppid = 0;
            fields >> state >> ppid;
            if (ppid == parent && stat.substr(open + 1, close - open - 1) == name)
                found = static_cast<pid_t>(std::stol(entry->d_name));
        }
        ::closedir(proc);
    }
    return found;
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

    const pid_t starter = StartStarter(repository.Root(), work.Path(), GetParam());
    ASSERT_GT(starter, 0);
    pid_t cvs = 0;
    const bool stalled = WaitFor([&] {
        cvs = ChildNamed(starter, "cvs");
        return cvs != 0 && !LocksIn(repository.Root()).empty();
    });
    ::kill(starter, SIGKILL);
    ::waitpid(starter, nullptr, 0);
    ASSERT_TRUE(stalled) << "the cvs never reached the stalling file";

    const bool gone = WaitFor([&] { return testing::ProcessIsGone(cvs); });
    if (!gone) {
        ::kill(-cvs, SIGKILL);
        ::kill(cvs, SIGKILL);
    }
    EXPECT_TRUE(gone) << "cvs " << cvs << " outlived the process that started it";
    EXPECT_EQ(LocksIn(repository.Root()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Commands, ParentDeathTest, ::testing::Values("main", "worker"),
                         [](const auto& info) { return std::string(info.param) + "Thread"; });

} // namespace
} // namespace vantrel::cvs
