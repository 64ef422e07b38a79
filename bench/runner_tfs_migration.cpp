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
#include "shared/ChildStep.h"
#include "shared/GeneratedTfsHistory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <linux/perf_event.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

using namespace vantrel;
using namespace vantrel::bench::history;

namespace {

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

// What a step's files cost: the files (inodes) it made and its flushes; -1 where they cannot be read.
struct FileCounts {
    long long Inodes = -1;
    long long Flushes = -1;
};

// Runs `work` in a child process, counting the files it creates and its flushes.
template <class F> bench::ChildStepWith<FileCounts> Counted(const char* what, F&& work) {
    return bench::InChildWith<FileCounts>(what, [&](FileCounts& counts) {
        KernelCounter inodes("ext4/ext4_allocate_inode");
        KernelCounter fsyncs("syscalls/sys_enter_fsync");
        KernelCounter fdatasyncs("syscalls/sys_enter_fdatasync");
        const int result = work();
        counts.Inodes = inodes.Value();
        const long long a = fsyncs.Value(), b = fdatasyncs.Value();
        counts.Flushes = a < 0 || b < 0 ? -1 : a + b;
        return result;
    });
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
    const auto apply = Counted("runner_tfs_migration: applying the history", [&] {
        auto source = NewCollection(folder.Path() + "/source");
        return ApplyHistory(*source, folder.Path() + "/history", changesets);
    });
    NewCollection(folder.Path() + "/target");
    const auto analysis = bench::InChild("runner_tfs_migration: the analysis",
                                         [&] { return RunMigration(folder.Path(), changesets, true); });
    const auto migration = Counted("runner_tfs_migration: the migration",
                                   [&] { return RunMigration(folder.Path(), changesets, false); });
    const double total = analysis.Seconds + migration.Seconds;
    const double totalCpu = analysis.CpuSeconds + migration.CpuSeconds;
    std::printf("%d changesets, %d file versions:\n", changesets, apply.Result);
    std::printf(
        "  direct apply %8.2f s  cpu %8.2f s  peak %6.1f MB  files created per version %s, flushes %s\n",
        apply.Seconds, apply.CpuSeconds, apply.PeakMegabytes,
        PerVersion(apply.Extra.Inodes, apply.Result).c_str(),
        PerVersion(apply.Extra.Flushes, apply.Result).c_str());
    std::printf("  analysis     %8.2f s  cpu %8.2f s  peak %6.1f MB\n", analysis.Seconds, analysis.CpuSeconds,
                analysis.PeakMegabytes);
    std::printf(
        "  migration    %8.2f s  cpu %8.2f s  peak %6.1f MB  files created per version %s, flushes %s\n",
        migration.Seconds, migration.CpuSeconds, migration.PeakMegabytes,
        PerVersion(migration.Extra.Inodes, apply.Result).c_str(),
        PerVersion(migration.Extra.Flushes, apply.Result).c_str());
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
