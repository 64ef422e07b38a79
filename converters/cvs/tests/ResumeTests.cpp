// A run that prepares the sandbox and fetches the log, killed at any point and run again, gives
// the uninterrupted run's log and changeset identifiers; the identifiers do not depend on the
// time zone of the process.

#include "ModuleFixture.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSProvider.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel::converters::cvs {
namespace {

constexpr const char* FolderVariable = "VANTREL_CVS_RESUME_FOLDER";
constexpr const char* RootVariable = "VANTREL_CVS_RESUME_ROOT";
constexpr const char* ParentVariable = "VANTREL_CVS_RESUME_PARENT";

std::string Identifiers(const std::string& log) {
    CVSAnalysisProvider store;
    store.UseCommitIdForConsolidation = true;
    store.ParseLogFile(log);
    store.Consolidate();
    std::string text;
    for (const auto& changeset : store.ConsolidatedChangesets)
        text += changeset->ChangesetIdentifier() + "\n";
    return text;
}

// What one run does: sandbox, log, parse, and the identifiers written atomically.
void RunOnce(const std::string& root, const std::string& folder) {
    CVSProvider provider;
    provider.SetCVSRoot(root);
    provider.SetModule(test::ModuleFixture::Module);
    provider.SetWorkingDirectory(folder + "/work");
    provider.Client().SetPasswordFile(folder + "/passfile");
    provider.FetchLog(folder + "/cvs.log", "", "", false);
    core::WriteFileAtomically(folder + "/ids.txt", Identifiers(folder + "/cvs.log"));
}

// The body of the child process; skipped when the program runs as itself.
TEST(CvsResumeChild, PreparesTheSandboxAndFetchesTheLog) {
    const char* folder = std::getenv(FolderVariable);
    const char* root = std::getenv(RootVariable);
    const char* parent = std::getenv(ParentVariable);
    if (!folder || !root || !parent)
        GTEST_SKIP() << "runs only as the child process of the resume test";
    // A test that dies while this run is stopped would leave it stopped for good, holding the
    // test runner's output pipe open: die with the test instead.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != parent)
        std::_Exit(1);
    RunOnce(root, folder);
}

// The state letter and parent of a process from /proc/<pid>/stat; state 0 when it is gone.
struct ProcessState {
    char State = 0;
    long Parent = 0;
};

ProcessState ReadState(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return {};
    std::istringstream fields(stat.substr(close + 2));
    ProcessState state;
    fields >> state.State >> state.Parent;
    return state;
}

bool HasEnded(const std::string& pid) {
    const char state = ReadState(pid).State;
    return state == 'Z' || state == 0;
}

// Kills a run at once, but ends the cvs it started (in sessions of their own) with SIGTERM and
// waits for them: a cvs killed outright can leave its lock in the shared repository, and every
// later cvs there then waits for it for good. So a killed run leaves no cvs behind that writes on
// or locks. SIGSTOP only lands when the run next executes, and a spawn already under way would
// add a child after the scan: the scan waits until the run is stopped.
void KillWithChildren(pid_t pid) {
    ::kill(pid, SIGSTOP);
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status))
        return; // it ended on its own first, and its children with it
    std::vector<std::string> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            if (ReadState(entry->d_name).Parent != pid)
                continue;
            const long child = std::stol(entry->d_name);
            ::kill(static_cast<pid_t>(-child), SIGTERM);
            ::kill(static_cast<pid_t>(child), SIGTERM);
            children.emplace_back(entry->d_name);
        }
        ::closedir(proc);
    }
    // The stopped run does not reap them: each stays a zombie, its files closed, until it goes.
    for (const std::string& child : children) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!HasEnded(child) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!HasEnded(child)) {
            ADD_FAILURE() << "process " << child << " did not end on SIGTERM";
            ::kill(static_cast<pid_t>(-std::stol(child)), SIGKILL);
            ::kill(static_cast<pid_t>(std::stol(child)), SIGKILL);
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The cvs locks (#cvs.lock, #cvs.rfl.*, ...) left anywhere in a repository.
std::vector<std::string> LocksIn(const std::string& repository) {
    std::vector<std::string> locks;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(repository, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().starts_with("#cvs."))
            locks.push_back(it->path().string());
    return locks;
}

pid_t StartChild(const std::string& root, const std::string& folder) {
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CvsResumeChild.PreparesTheSandboxAndFetchesTheLog";
    std::vector<std::string> environment = {std::string(FolderVariable) + "=" + folder,
                                            std::string(RootVariable) + "=" + root,
                                            std::string(ParentVariable) + "=" + std::to_string(::getpid())};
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

TEST(ResumeTest, ARunKilledAnywhereAndRunAgainGivesTheSameLogAndIdentifiers) {
    const std::string root = ":local:" + test::ModuleFixture::Get().Repository.Root();
    core::TemporaryFolder reference;
    RunOnce(root, reference.Path());
    const std::string log = core::ReadFile(reference.Path() + "/cvs.log");
    const std::string ids = core::ReadFile(reference.Path() + "/ids.txt");
    ASSERT_FALSE(ids.empty());

    std::mt19937 random(20261231);
    for (int attempt = 0; attempt < 6; ++attempt) {
        core::TemporaryFolder folder;
        const int delay = std::uniform_int_distribution<int>(0, 1500)(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        pid_t pid = StartChild(root, folder.Path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        KillWithChildren(pid);
        EXPECT_EQ(LocksIn(test::ModuleFixture::Get().Repository.Root()), std::vector<std::string>());
        // What a killed run leaves is either nothing or the whole result.
        if (vantrel::cvs::testing::Exists(folder.Path() + "/cvs.log"))
            EXPECT_EQ(core::ReadFile(folder.Path() + "/cvs.log"), log);
        if (vantrel::cvs::testing::Exists(folder.Path() + "/ids.txt"))
            EXPECT_EQ(core::ReadFile(folder.Path() + "/ids.txt"), ids);

        pid = StartChild(root, folder.Path());
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(core::ReadFile(folder.Path() + "/cvs.log"), log);
        EXPECT_EQ(core::ReadFile(folder.Path() + "/ids.txt"), ids);
    }
}

class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(ResumeTest, IdentifiersDoNotDependOnTheTimeZone) {
    const std::string root = ":local:" + test::ModuleFixture::Get().Repository.Root();
    core::TemporaryFolder folder;
    RunOnce(root, folder.Path());
    const std::string log = folder.Path() + "/cvs.log";
    std::string utc;
    {
        ScopedZone zone("UTC");
        utc = Identifiers(log);
    }
    for (const char* name : {"America/New_York", "Europe/Berlin", "Australia/Lord_Howe"}) {
        ScopedZone zone(name);
        EXPECT_EQ(Identifiers(log), utc) << name;
    }
}

} // namespace
} // namespace vantrel::converters::cvs
