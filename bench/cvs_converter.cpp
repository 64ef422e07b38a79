// The CVS converter's analysis and download paths against the cvs command line, in one run on one
// generated module (bench/cvs_generate_module.py writes its ,v files directly):
//  - log, parse and consolidation (the endpoint's `cvs log` into a file, the parser, commit-id and
//    window consolidation) against `cvs -f rlog` of the module into a file; goal at most 2x. The
//    sandbox checkout, which cvs makes wait for the clock, is reported apart.
//  - PerformDownload of 2,000 revisions against the same `cvs checkout -p` commands run directly;
//    goal at most 1.2x. Both sides run in alternating blocks.
//  - peak memory at 2,500 and 10,000 commits, one size per child process: the log alone (streamed
//    to its file, so flat whatever its size) and the whole analysis (the parsed history itself).
//
// Usage: cvs_converter [commits] [rounds]

#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

using namespace vantrel;
using Clock = std::chrono::steady_clock;
using converters::cvs::CVSAnalysisProvider;
using converters::cvs::CVSMigrationItem;
using converters::cvs::CVSProvider;

namespace {

constexpr const char* Module = "big";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Check(const core::ProcessResult& result, const std::string& what) {
    if (!result.Succeeded())
        throw core::Error(what + " failed: " + result.Combined);
}

std::string Cvs() {
    return core::FindExecutable("cvs").value_or("/usr/bin/cvs");
}

// The module of `commits` commits in `folder`/repo, made by the generator script.
std::string Generate(const std::string& folder, int commits) {
    const std::string repository = folder + "/repo";
    core::ProcessOptions options;
    options.Arguments = {core::FindExecutable("python3").value_or("/usr/bin/python3"),
                         VANTREL_SOURCE_DIR "/bench/cvs_generate_module.py",
                         repository,
                         Module,
                         std::to_string(commits),
                         "20261231"};
    const core::ProcessResult result = core::RunProcess(options);
    Check(result, "the generator");
    std::printf("generated %s", result.Stdout.c_str());
    return repository;
}

std::unique_ptr<CVSProvider> MakeProvider(const std::string& repository, const std::string& work) {
    auto provider = std::make_unique<CVSProvider>();
    provider->SetCVSRoot(":local:" + repository);
    provider->SetModule(Module);
    provider->SetWorkingDirectory(work);
    provider->Client().SetPasswordFile(work + ".passfile");
    return provider;
}

// The high-water mark of this process's own memory (VmHWM; ru_maxrss would also count what a
// spawned child shared with its parent before its exec).
std::size_t PeakKilobytes() {
    const std::string status = core::ReadFile("/proc/self/status");
    const auto at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + 6, nullptr, 10);
}

// Runs cvs straight from posix_spawn with its standard output in `output`, as a shell would.
void RunDirect(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (auto& argument : copy)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw core::Error("cvs " + arguments[3] + " failed");
}

// One child's measurement: the log only, or the whole analysis; prints the peak in kB.
int MeasureMemory(const std::string& what, int commits) {
    core::TemporaryFolder folder;
    const std::string repository = Generate(folder.Path(), commits);
    auto owner = MakeProvider(repository, folder.Path() + "/work");
    CVSProvider& provider = *owner;
    provider.FetchLog(folder.Path() + "/cvs.log", "", "", false);
    std::size_t revisions = 0;
    if (what == "analysis") {
        CVSAnalysisProvider store;
        store.UseCommitIdForConsolidation = true;
        store.ParseLogFile(folder.Path() + "/cvs.log");
        store.Consolidate();
        for (const auto& [path, fileRevisions] : store.FileRevisions)
            revisions += fileRevisions.size();
    }
    struct stat info {};
    ::stat((folder.Path() + "/cvs.log").c_str(), &info);
    std::printf("peak %zu kB log %lld bytes revisions %zu\n", PeakKilobytes(),
                static_cast<long long>(info.st_size), revisions);
    return 0;
}

struct ChildPeak {
    std::size_t Kilobytes = 0;
    long long LogBytes = 0;
};

ChildPeak RunMemoryChild(const std::string& what, int commits) {
    core::ProcessOptions options;
    options.Arguments = {std::filesystem::read_symlink("/proc/self/exe").string(), "--memory", what,
                         std::to_string(commits)};
    const core::ProcessResult result = core::RunProcess(options);
    Check(result, "the memory child");
    ChildPeak peak;
    const auto at = result.Stdout.find("peak ");
    if (at != std::string::npos)
        std::sscanf(result.Stdout.c_str() + at, "peak %zu kB log %lld", &peak.Kilobytes, &peak.LogBytes);
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory")
        return MeasureMemory(argv[2], std::atoi(argv[3]));
    const int commits = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    core::TemporaryFolder folder;
    const std::string repository = Generate(folder.Path(), commits);

    // The sandbox, apart: cvs waits for the clock after writing working files.
    auto owner = MakeProvider(repository, folder.Path() + "/work");
    CVSProvider& provider = *owner;
    const auto checkoutStart = Clock::now();
    provider.Connect();
    const double checkout = Seconds(Clock::now() - checkoutStart);

    // Log, parse and consolidation against rlog, alternating.
    std::vector<double> ours, rlog;
    std::size_t parsed = 0, consolidated = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        RunDirect({Cvs(), "-f", "-d", repository, "rlog", Module}, folder.Path() + "/rlog.txt");
        rlog.push_back(Seconds(Clock::now() - start));

        start = Clock::now();
        provider.FetchLog(folder.Path() + "/cvs.log", "", "", false);
        CVSAnalysisProvider store;
        store.UseCommitIdForConsolidation = true;
        store.ParseLogFile(folder.Path() + "/cvs.log");
        store.Consolidate();
        ours.push_back(Seconds(Clock::now() - start));
        parsed = 0;
        for (const auto& [path, revisions] : store.FileRevisions)
            parsed += revisions.size();
        consolidated = store.ConsolidatedChangesets.size();
    }
    std::printf("sandbox checkout (apart): %.2f s\n", checkout);
    std::printf("log+parse+consolidate: %.3f s (median of %d), cvs rlog: %.3f s, ratio %.2f (goal <= 2.0); "
                "%zu revisions into %zu changesets\n",
                Median(ours), rounds, Median(rlog), Median(ours) / Median(rlog), parsed, consolidated);

    // 2,000 revisions: PerformDownload against the same checkout -p commands run directly.
    CVSAnalysisProvider store;
    store.ParseLogFile(folder.Path() + "/cvs.log");
    std::vector<std::shared_ptr<converters::cvs::CVSHistoryItem>> items;
    for (const auto& [path, revisions] : store.FileRevisions)
        for (const auto& item : revisions)
            if (!item->IsDead())
                items.push_back(item);
    std::mt19937 random(7);
    std::shuffle(items.begin(), items.end(), random);
    items.resize(std::min<std::size_t>(items.size(), 2000));
    const std::string target = folder.Path() + "/download";
    double oursDownload = 0, direct = 0;
    const std::size_t block = 200;
    for (std::size_t first = 0; first < items.size(); first += block) {
        const std::size_t last = std::min(items.size(), first + block);
        auto start = Clock::now();
        for (std::size_t i = first; i < last; ++i) {
            RunDirect({Cvs(), "-f", "-d", repository, "checkout", "-p", "-r", items[i]->Revision(), "--",
                       std::string(Module) + items[i]->Name()},
                      target);
        }
        direct += Seconds(Clock::now() - start);
        start = Clock::now();
        for (std::size_t i = first; i < last; ++i) {
            CVSMigrationItem item(provider, items[i]->Name(), items[i]->Revision(), "", false);
            item.SetLineEndings(items[i]->LineEndings);
            if (!provider.PerformDownload(target, items[i]->Name(), items[i]->Revision(), &item))
                throw core::Error("PerformDownload failed for " + items[i]->ToString());
        }
        oursDownload += Seconds(Clock::now() - start);
    }
    std::printf("PerformDownload of %zu revisions: %.3f s (%.2f ms each), cvs checkout -p directly: %.3f s, "
                "ratio %.2f (goal <= 1.2)\n",
                items.size(), oursDownload, 1000 * oursDownload / items.size(), direct,
                oursDownload / direct);

    // Peak memory, one size per process.
    for (const char* what : {"log", "analysis"}) {
        const ChildPeak small = RunMemoryChild(what, 2500);
        const ChildPeak large = RunMemoryChild(what, 10000);
        std::printf(
            "peak memory, %s: %zu kB at 2,500 commits (log %lld bytes), %zu kB at 10,000 commits (log "
            "%lld bytes), ratio %.2f\n",
            what, small.Kilobytes, small.LogBytes, large.Kilobytes, large.LogBytes,
            static_cast<double>(large.Kilobytes) / static_cast<double>(small.Kilobytes));
    }
    return 0;
}
