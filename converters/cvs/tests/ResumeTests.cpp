// A run that prepares the sandbox and fetches the log, killed at any point and run again, gives
// the uninterrupted run's log and changeset identifiers; the identifiers do not depend on the
// time zone of the process.

#include "ModuleFixture.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSProvider.h"
#include "cvsclient/testing/TestChildProcess.h"
#include "platform/core/Files.h"
#include "platform/core/testing/ScopedZone.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace vantrel::converters::cvs {
namespace {

using core::testing::ScopedZone;
using vantrel::cvs::testing::ChildrenOf;
using vantrel::cvs::testing::ReadProcessStatus;
using vantrel::cvs::testing::TestChildProcess;

constexpr const char* FolderVariable = "VANTREL_CVS_RESUME_FOLDER";
constexpr const char* RootVariable = "VANTREL_CVS_RESUME_ROOT";
// Far beyond what a run takes even on a loaded machine; only a hang reaches it.
constexpr std::chrono::seconds RunBound{300};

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
    if (!folder || !root)
        GTEST_SKIP() << "runs only as the child process of the resume test";
    vantrel::cvs::testing::EndWithTheStartingTest();
    RunOnce(root, folder);
}

bool HasEnded(long pid) {
    const char state = ReadProcessStatus(pid).State;
    return state == 'Z' || state == 0;
}

// Kills a run at once, but ends the cvs it started (in sessions of their own) with SIGTERM and
// waits for them: a cvs killed outright can leave its lock in the shared repository, and every
// later cvs there then waits for it for good. So a killed run leaves no cvs behind that writes on
// or locks. SIGSTOP only lands when the run next executes, and a spawn already under way would
// add a child after the scan: the scan waits until the run is stopped. Should anything here fail,
// the run's guard still kills and reaps it.
void KillWithChildren(TestChildProcess& run) {
    ::kill(run.Pid(), SIGSTOP);
    if (!run.WaitStopped(RunBound)) {
        if (!run.Wait(std::chrono::seconds(0)))
            ADD_FAILURE() << "the run did not stop on SIGSTOP";
        return; // it ended on its own first, and its children with it
    }
    std::vector<long> children;
    for (const long child : ChildrenOf(run.Pid())) {
        ::kill(static_cast<pid_t>(-child), SIGTERM);
        ::kill(static_cast<pid_t>(child), SIGTERM);
        children.push_back(child);
    }
    // The stopped run does not reap them: each stays a zombie, its files closed, until it goes.
    for (const long child : children) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!HasEnded(child) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!HasEnded(child)) {
            ADD_FAILURE() << "process " << child << " did not end on SIGTERM";
            ::kill(static_cast<pid_t>(-child), SIGKILL);
            ::kill(static_cast<pid_t>(child), SIGKILL);
        }
    }
    run.Kill();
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

std::unique_ptr<TestChildProcess> StartRun(const std::string& root, const std::string& folder,
                                           const std::string& output) {
    return std::make_unique<TestChildProcess>(
        "CvsResumeChild.PreparesTheSandboxAndFetchesTheLog",
        std::map<std::string, std::string>{{FolderVariable, folder}, {RootVariable, root}}, output);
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
        core::TemporaryFolder output;
        const int delay = std::uniform_int_distribution<int>(0, 1500)(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        {
            const auto run = StartRun(root, folder.Path(), output.Path() + "/killed.txt");
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            KillWithChildren(*run);
        }
        EXPECT_EQ(LocksIn(test::ModuleFixture::Get().Repository.Root()), std::vector<std::string>());
        // What a killed run leaves is either nothing or the whole result.
        if (vantrel::cvs::testing::Exists(folder.Path() + "/cvs.log")) {
            EXPECT_EQ(core::ReadFile(folder.Path() + "/cvs.log"), log);
        }
        if (vantrel::cvs::testing::Exists(folder.Path() + "/ids.txt")) {
            EXPECT_EQ(core::ReadFile(folder.Path() + "/ids.txt"), ids);
        }

        const auto run = StartRun(root, folder.Path(), output.Path() + "/again.txt");
        const std::optional<int> status = run->Wait(RunBound);
        ASSERT_TRUE(status) << "the run again did not end:\n" << run->Output();
        ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << run->Output();
        EXPECT_EQ(core::ReadFile(folder.Path() + "/cvs.log"), log);
        EXPECT_EQ(core::ReadFile(folder.Path() + "/ids.txt"), ids);
    }
}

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
