// Migration throughput of the TFS-to-TFS converter against applying the same history directly
// with the collection store's client, measured side by side in one run, for two lengths of history
// (default 2000 and 10000 changesets). A generated history (adds, edits, renames, deletes, a branch,
// merges back from it, labels; files of 1 to 64 KB) is applied to a source collection through the
// client (the yardstick), then migrated into a fresh target through the runner and the plug-in in
// two phases: the analysis alone (SkipMigration) and then the migration. Each step runs in its own
// child process, so its peak memory is its own; the peaks of the two lengths show whether memory
// grows with the history. The files each migrated file version creates (inodes the file system
// allocates) and the flushes are counted through the kernel's trace points when they can be read
// (as root, with tracefs mounted). Usage: runner_tfs_migration [changesets...] (each >= 100); needs
// the plug-in (target vantrel_tfs_converter) built into the build's lib/. With --keep the collections,
// the migration database and the configuration of each size stay in a folder the run names, so a
// profiler can run the same migration again.
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "runner/MigrationRunner.h"
#include "shared/GeneratedTfsHistory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <linux/perf_event.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

using namespace vantrel;
using Clock = std::chrono::steady_clock;
using namespace vantrel::bench::history;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A kernel event counted for this process and the threads it starts; -1 when it cannot be read.
class KernelCounter {
public:
    explicit KernelCounter(const std::string& event) {
        for (const char* root : {"/sys/kernel/tracing/events/", "/sys/kernel/debug/tracing/events/"}) {
            std::ifstream idFile(root + event + "/id");
            long id = -1;
            if (idFile >> id) {
                perf_event_attr attr{};
                attr.type = PERF_TYPE_TRACEPOINT;
                attr.size = sizeof attr;
                attr.config = static_cast<unsigned long long>(id);
                attr.inherit = 1;
                attr.disabled = 0;
                m_fd = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
                break;
            }
        }
    }
    ~KernelCounter() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    KernelCounter(const KernelCounter&) = delete;
    KernelCounter& operator=(const KernelCounter&) = delete;
    long long Value() const {
        long long value = -1;
        if (m_fd < 0 || ::read(m_fd, &value, sizeof value) != sizeof value)
            return -1;
        return value;
    }

private:
    int m_fd = -1;
};

// What one step in a child process measured.
struct Step {
    double Seconds = -1;
    long long Inodes = -1;
    long long Flushes = -1;
    int Versions = 0;
    double PeakMegabytes = 0;
    // Processor time (user and system) of the child: on a shared machine the steadier figure.
    double CpuSeconds = 0;
};

// Runs a step in a child process; its figures come back through a pipe, its peak resident memory
// from wait4.
template <class F> Step InChild(F&& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Step step;
        try {
            KernelCounter inodes("ext4/ext4_allocate_inode");
            KernelCounter fsyncs("syscalls/sys_enter_fsync");
            KernelCounter fdatasyncs("syscalls/sys_enter_fdatasync");
            const auto start = Clock::now();
            step.Versions = work();
            step.Seconds = Seconds(Clock::now() - start);
            step.Inodes = inodes.Value();
            const long long a = fsyncs.Value(), b = fdatasyncs.Value();
            step.Flushes = a < 0 || b < 0 ? -1 : a + b;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "runner_tfs_migration: %s\n", e.what());
        }
        if (::write(channel[1], &step, sizeof step) != sizeof step)
            ::_exit(1);
        ::_exit(step.Seconds < 0 ? 1 : 0);
    }
    ::close(channel[1]);
    Step step;
    if (::read(channel[0], &step, sizeof step) != sizeof step)
        step = {};
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || step.Seconds < 0) {
        std::fprintf(stderr, "runner_tfs_migration: a step failed\n");
        std::exit(1);
    }
    step.PeakMegabytes = usage.ru_maxrss / 1024.0;
    step.CpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
    return step;
}

int RunMigration(const std::string& folder, int changesets, bool skipMigration) {
    const std::string session = "bench" + std::to_string(changesets);
    const auto configuration =
        Configuration(folder, folder + "/source", folder + "/target", session, skipMigration);
    runner::MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    const int status = runner.RunConfiguration(configuration);
    if (status != runner::MigrationRunner::Succeeded) {
        std::fprintf(stderr, "the migration failed (status %d); its trace:\n%s\n", status,
                     core::ReadFile(folder + "/" + session + ".trace.log").c_str());
        std::exit(1);
    }
    toolkit::MigrationConfiguration::SetCurrent(nullptr);
    toolkit::DataAccessManager::SetCurrent(nullptr);
    return 0;
}

std::string PerVersion(long long count, int versions) {
    if (count < 0 || versions <= 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(count) / versions);
    return text;
}

// The peaks of one length of history, for the comparison of lengths.
struct Peaks {
    int Changesets = 0;
    double Analysis = 0;
    double Migration = 0;
};

Peaks Measure(int changesets, bool keep) {
    std::optional<core::TemporaryFolder> owned;
    std::string kept;
    if (keep) {
        char name[] = "/tmp/runner_tfs_migration-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        kept = name;
    } else {
        owned.emplace();
    }
    const std::string root = keep ? kept : owned->Path();
    struct {
        const std::string& m_path;
        const std::string& Path() const { return m_path; }
    } folder{root};
    const auto apply = InChild([&] {
        auto source = NewCollection(folder.Path() + "/source");
        return ApplyHistory(*source, folder.Path() + "/history", changesets);
    });
    NewCollection(folder.Path() + "/target");
    const auto analysis = InChild([&] { return RunMigration(folder.Path(), changesets, true); });
    const auto migration = InChild([&] { return RunMigration(folder.Path(), changesets, false); });
    const double total = analysis.Seconds + migration.Seconds;
    const double totalCpu = analysis.CpuSeconds + migration.CpuSeconds;
    std::printf("%d changesets, %d file versions:\n", changesets, apply.Versions);
    std::printf(
        "  direct apply %8.2f s  cpu %8.2f s  peak %6.1f MB  files created per version %s, flushes %s\n",
        apply.Seconds, apply.CpuSeconds, apply.PeakMegabytes,
        PerVersion(apply.Inodes, apply.Versions).c_str(), PerVersion(apply.Flushes, apply.Versions).c_str());
    std::printf("  analysis     %8.2f s  cpu %8.2f s  peak %6.1f MB\n", analysis.Seconds, analysis.CpuSeconds,
                analysis.PeakMegabytes);
    std::printf(
        "  migration    %8.2f s  cpu %8.2f s  peak %6.1f MB  files created per version %s, flushes %s\n",
        migration.Seconds, migration.CpuSeconds, migration.PeakMegabytes,
        PerVersion(migration.Inodes, apply.Versions).c_str(),
        PerVersion(migration.Flushes, apply.Versions).c_str());
    std::printf("  migration (analysis + migration) / direct apply: %.2f wall, %.2f cpu (goal: at most 2)\n",
                total / apply.Seconds, totalCpu / apply.CpuSeconds);
    std::printf(
        "  per changeset: migration %.2f ms wall, %.2f ms cpu; direct apply %.2f ms wall, %.2f ms cpu\n",
        1000 * total / changesets, 1000 * totalCpu / changesets, 1000 * apply.Seconds / changesets,
        1000 * apply.CpuSeconds / changesets);
    if (keep)
        std::printf("  kept in %s\n", root.c_str());
    std::fflush(stdout);
    return {changesets, analysis.PeakMegabytes, migration.PeakMegabytes};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep")
            keep = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {2000, 10000};
    for (int size : sizes)
        if (size < 100) {
            std::fprintf(stderr, "usage: runner_tfs_migration [--keep] [changesets >= 100]...\n");
            return 2;
        }
    const std::string lib =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/lib";
    setenv("VANTREL_PLUGIN_PATH", lib.c_str(), 0);
    std::vector<Peaks> peaks;
    for (int size : sizes)
        peaks.push_back(Measure(size, keep));
    // Memory must not grow with the history: each length's peaks against the first length's.
    for (std::size_t i = 1; i < peaks.size(); ++i)
        std::printf("peak at %d / peak at %d changesets: analysis %.2f, migration %.2f (goal: at most 1.1)\n",
                    peaks[i].Changesets, peaks[0].Changesets, peaks[i].Analysis / peaks[0].Analysis,
                    peaks[i].Migration / peaks[0].Migration);
    return 0;
}
