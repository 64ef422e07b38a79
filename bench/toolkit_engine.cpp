// Migration engine overhead: N trivial change groups (one file edit each) migrated through the
// source-to-TFS engine, against the same N changesets applied directly to the collection store
// (write the file, pend the edit, check in with owner, comment and date). Each measurement runs
// in its own child process, so its peak memory is its own; the engine is also measured at N/10
// to show that memory does not grow with N: besides the peak resident size (which includes the
// SQLite page caches, up to 32 MB for the store), the heap in use outside SQLite is reported. The two sides
// run alternately, several rounds, and the best time of each is compared, which keeps a busy machine from
// deciding the ratio. Usage: toolkit_engine [groups] [rounds] [direct|engine] (defaults 10000 and 3;
// a side named runs alone, for a profiler).
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/Identity.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Files = 10;

// Wall and processor time of the measured section: on a shared machine the processor time is
// the steadier figure.
struct Timing {
    double Wall = -1;
    double Cpu = -1;
    // The part of Cpu spent in the kernel.
    double SystemCpu = 0;
    // Heap in use at the end of the measured section, less what SQLite holds (its caches).
    double HeapMegabytes = 0;
};

double HeapOutsideSqlite() {
    const auto info = ::mallinfo2();
    return (static_cast<double>(info.uordblks) - static_cast<double>(sqlite3_memory_used())) /
           (1024.0 * 1024.0);
}

double CpuNow() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Processor time spent in the kernel (system calls, page faults) so far.
double SystemCpuNow() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

class Stopwatch {
public:
    Stopwatch() : m_wall(Clock::now()), m_cpu(CpuNow()), m_systemCpu(SystemCpuNow()) {}
    Timing Stop() const {
        return {std::chrono::duration<double>(Clock::now() - m_wall).count(), CpuNow() - m_cpu,
                SystemCpuNow() - m_systemCpu, HeapOutsideSqlite()};
    }

private:
    Clock::time_point m_wall;
    double m_cpu;
    double m_systemCpu;
};
constexpr const char* SessionId = "bench";

std::string FilePath(int file) {
    return "$/Proj/f" + std::to_string(file) + ".txt";
}
std::string Content(int group) {
    return "content of change " + std::to_string(group) + "\n";
}
core::DateTime TimeOf(int group) {
    return core::DateTime::FromUtcParts(2010, 1, 1).AddSeconds(group);
}

// Plain writes on both sides: the file system's syncs would hide what is measured.
void WriteFile(const std::string& path, const std::string& content) {
    ::chmod(path.c_str(), 0644);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class BenchItem : public toolkit::IMigrationItem {
public:
    explicit BenchItem(std::string content) : m_content(std::move(content)) {}
    std::string DisplayName() const override { return "bench item"; }
    void Download(const std::string& localPath) override { WriteFile(localPath, m_content); }
    bool IsDirectory() const override { return false; }
    toolkit::VersionControlSession* Session() const override { return nullptr; }
    const std::string& Content() const { return m_content; }

private:
    std::string m_content;
};

class BenchItemSerializer : public toolkit::IMigrationItemSerializer {
public:
    std::shared_ptr<toolkit::IMigrationItem> LoadItem(const std::string& text,
                                                      toolkit::ChangeGroupingMananger&) override {
        return std::make_shared<BenchItem>(text);
    }
    std::string SerializeItem(const toolkit::IMigrationItem& item) override {
        return dynamic_cast<const BenchItem&>(item).Content();
    }
    bool CanSerialize(const toolkit::IMigrationItem& item) const override {
        return dynamic_cast<const BenchItem*>(&item) != nullptr;
    }
};

class BenchSession : public toolkit::VersionControlSession {
public:
    void NonFatalError(const void*, const tfs::ExceptionEventArgs& e) override {
        if (e.Failure && e.Failure->Severity == tfs::SeverityType::Error) {
            throw tfs::VersionControlException(e.Failure->Message, e.Failure->Code, e.Failure->ServerItem);
        }
    }
};

class BenchEngine : public toolkit::SourceToTfsMigrationEngine {
public:
    using SourceToTfsMigrationEngine::SourceToTfsMigrationEngine;
    tfs::WorkspaceCheckInParameters
    CreateCheckinParameters(toolkit::ChangeGrouping& group,
                            const std::vector<tfs::PendingChange>& changes) override {
        auto parameters = SourceToTfsMigrationEngine::CreateCheckinParameters(group, changes);
        parameters.CheckinDate = group.ChangeTimeUtc();
        return parameters;
    }
};

// A collection with $/Proj and its files added, and a workspace over $/Proj.
std::shared_ptr<tfs::TfsTeamProjectCollection> PrepareCollection(const std::string& folder,
                                                                 std::shared_ptr<tfs::Workspace>& workspace) {
    auto collection = tfs::TfsTeamProjectCollection::Create(folder + "/collection");
    collection->GetIdentityManagementService().AddIdentity("alice");
    auto& server = collection->GetVersionControlServer();
    server.CreateTeamProject("Proj");
    workspace = toolkit::TfsUtil::CreateWorkspace(server, toolkit::TfsUtil::WorkspaceName(SessionId),
                                                  folder + "/workspaces",
                                                  {{"", "$/Proj", false, toolkit::LineEndingType::Default}});
    for (int file = 0; file < Files; ++file) {
        WriteFile(workspace->GetLocalItemForServerItem(FilePath(file)), "first\n");
        workspace->PendAdd(FilePath(file));
    }
    workspace->CheckIn({}, "files");
    server.ResetCheckinDates(core::DateTime::FromUtcParts(2000, 1, 1));
    return collection;
}

Timing Direct(const std::string& folder, int groups) {
    std::shared_ptr<tfs::Workspace> workspace;
    auto collection = PrepareCollection(folder, workspace);
    const Stopwatch stopwatch;
    for (int group = 0; group < groups; ++group) {
        const auto path = FilePath(group % Files);
        WriteFile(workspace->GetLocalItemForServerItem(path), Content(group));
        workspace->PendEdit(path);
        tfs::WorkspaceCheckInParameters parameters;
        parameters.PendingChanges = workspace->GetPendingChanges();
        parameters.Comment = "change " + std::to_string(group);
        parameters.Author = "alice";
        parameters.CheckinDate = TimeOf(group);
        workspace->CheckIn(parameters);
    }
    return stopwatch.Stop();
}

Timing ThroughEngine(const std::string& folder, int groups) {
    std::shared_ptr<tfs::Workspace> workspace;
    auto collection = PrepareCollection(folder, workspace);
    toolkit::DatabaseSettings settings;
    settings.Name = "migration";
    settings.FilePath = folder + "/migration.db";
    auto database = std::make_shared<toolkit::DataAccessManager>(settings);
    database->CreateSchema(false);
    toolkit::DataAccessManager::SetCurrent(database);

    auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>(
        "bench", collection->Uri(), false, toolkit::TfsUtil::WorkspaceName(SessionId),
        folder + "/workspaces");
    target->SetCollection(collection);
    auto* targetEndpoint = target.get();
    toolkit::SessionSetup setup;
    setup.Id = SessionId;
    setup.Mappings = {{"", "$/Proj", false, toolkit::LineEndingType::Default}};
    setup.Target = std::move(target);
    setup.ConfigurationFolder = folder;
    BenchSession session;
    session.Configure(std::move(setup));
    toolkit::SqlChangeGroupingMananger manager(std::make_shared<BenchItemSerializer>(),
                                               std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
                                               &session, toolkit::MigrationDirection::SourceToTfs);
    // The analysis's work, not measured: the groups saved and promoted in chunks.
    std::vector<std::shared_ptr<toolkit::ChangeGrouping>> chunk;
    for (int group = 0; group < groups; ++group) {
        auto g = manager.Create("r" + std::to_string(group));
        g->SetOwner("alice");
        g->SetComment("change " + std::to_string(group));
        g->SetChangeTimeUtc(TimeOf(group));
        auto action = g->CreateAction(toolkit::ChangeAction::Edit, toolkit::ItemType::File);
        action->SetSourceItem(std::make_shared<BenchItem>(Content(group)));
        action->SetTargetTargetItem(
            std::make_shared<toolkit::TfsMigrationItem>(targetEndpoint, FilePath(group % Files), &session));
        g->AddAction(action);
        chunk.push_back(g);
        if (chunk.size() == 1000 || group + 1 == groups) {
            manager.SaveAndPromote(chunk, std::nullopt);
            chunk.clear();
        }
    }

    BenchEngine engine(session, manager);
    const Stopwatch stopwatch;
    engine.Run();
    const auto timing = stopwatch.Stop();
    if (engine.GroupsProcessed() != groups) {
        std::fprintf(stderr, "toolkit_engine: %d of %d groups migrated\n", engine.GroupsProcessed(), groups);
        std::exit(1);
    }
    toolkit::DataAccessManager::SetCurrent(nullptr);
    return timing;
}

struct Measurement {
    Timing Time;
    double PeakMegabytes = 0;
};

// Runs one measurement in a child process; its time comes back through a pipe, its peak
// resident memory from wait4.
Measurement InChild(Timing (*measure)(const std::string&, int), int groups) {
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Timing timing;
        {
            // Removed before the child exits: exit() runs no destructor of this frame.
            core::TemporaryFolder folder;
            try {
                timing = measure(folder.Path(), groups);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "toolkit_engine: %s\n", e.what());
            }
        }
        if (::write(channel[1], &timing, sizeof timing) != sizeof timing) {
            ::_exit(1);
        }
        ::close(channel[1]);
        std::exit(timing.Wall < 0 ? 1 : 0);
    }
    ::close(channel[1]);
    Measurement result;
    if (::read(channel[0], &result.Time, sizeof result.Time) != sizeof result.Time) {
        result.Time = {};
    }
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.Time.Wall < 0) {
        std::fprintf(stderr, "toolkit_engine: a measurement failed\n");
        std::exit(1);
    }
    result.PeakMegabytes = usage.ru_maxrss / 1024.0;
    return result;
}

// The best time and the highest peak over the rounds.
void Keep(Measurement& best, const Measurement& next) {
    if (best.Time.Wall < 0 || next.Time.Wall < best.Time.Wall) {
        best.Time.Wall = next.Time.Wall;
    }
    if (best.Time.Cpu < 0 || next.Time.Cpu < best.Time.Cpu) {
        best.Time.Cpu = next.Time.Cpu;
        best.Time.SystemCpu = next.Time.SystemCpu;
    }
    best.PeakMegabytes = std::max(best.PeakMegabytes, next.PeakMegabytes);
    best.Time.HeapMegabytes = std::max(best.Time.HeapMegabytes, next.Time.HeapMegabytes);
}

} // namespace

int main(int argc, char** argv) {
    const int groups = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string side = argc > 3 ? argv[3] : "";
    if (groups < 100 || rounds < 1 || (side != "" && side != "direct" && side != "engine")) {
        std::fprintf(stderr,
                     "toolkit_engine: give at least 100 change groups, one round, and direct, engine or "
                     "no side\n");
        return 2;
    }
    if (side != "") {
        // One side alone, for a profiler: nothing else runs in this process tree.
        Measurement alone;
        for (int round = 0; round < rounds; ++round) {
            Keep(alone, InChild(side == "direct" ? Direct : ThroughEngine, groups));
        }
        std::printf(
            "%s, %d groups, best of %d: %.3f s wall %.3f s cpu (%.3f s in the kernel), peak %.1f MB\n",
            side.c_str(), groups, rounds, alone.Time.Wall, alone.Time.Cpu, alone.Time.SystemCpu,
            alone.PeakMegabytes);
        return 0;
    }
    Measurement direct, engine, small;
    for (int round = 0; round < rounds; ++round) {
        Keep(direct, InChild(Direct, groups));
        Keep(engine, InChild(ThroughEngine, groups));
    }
    Keep(small, InChild(ThroughEngine, groups / 10));

    std::printf("migration of %d trivial change groups (one file edit each), best of %d rounds\n", groups,
                rounds);
    std::printf(
        "  direct to the store: %8.3f s wall %8.3f s cpu (%.3f kernel)  %6.0f changesets/s  peak %6.1f MB\n",
        direct.Time.Wall, direct.Time.Cpu, direct.Time.SystemCpu, groups / direct.Time.Wall,
        direct.PeakMegabytes);
    std::printf(
        "  through the engine:  %8.3f s wall %8.3f s cpu (%.3f kernel)  %6.0f groups/s      peak %6.1f MB\n",
        engine.Time.Wall, engine.Time.Cpu, engine.Time.SystemCpu, groups / engine.Time.Wall,
        engine.PeakMegabytes);
    std::printf("  ratio engine / direct: %.2f wall, %.2f cpu (goal: at most 1.3)\n",
                engine.Time.Wall / direct.Time.Wall, engine.Time.Cpu / direct.Time.Cpu);
    std::printf("  peak resident: engine %.1f MB at %d groups, %.1f MB at %d; direct %.1f MB at %d\n",
                small.PeakMegabytes, groups / 10, engine.PeakMegabytes, groups, direct.PeakMegabytes, groups);
    std::printf("  engine heap outside SQLite's page caches: %.2f MB at %d groups, %.2f MB at %d\n",
                small.Time.HeapMegabytes, groups / 10, engine.Time.HeapMegabytes, groups);
    return 0;
}
