// The CVS converter's analysis and download paths against the cvs command line, in one run on one
// generated module (bench/cvs_generate_module.py writes its ,v files directly):
//  - log, parse and consolidation (the endpoint's `cvs log` into a file, the parser, commit-id and
//    window consolidation) against `cvs -f rlog` of the module into a file; goal at most 2x. The
//    sandbox checkout, which cvs makes wait for the clock, is reported apart.
//  - PerformDownload of 2,000 revisions against the same `cvs checkout -p` commands run directly;
//    goal at most 1.2x. Both sides run in alternating blocks.
//  - the engine's analysis from the log command to the final changeset list (log, parse, vendor
//    trunk, change kinds, consolidation, the passes) against the same rlog; goal at most 2x. The
//    saving of the change groups (the rest of the engine's run, in one commit batch as vantrel-run
//    runs it) is reported apart.
//  - the whole migration through vantrel-run into a fresh collection, everything counted; goal at
//    least 10,000 commits a minute, also printed as a ratio to the rlog time.
//  - peak memory at 2,500 and 10,000 commits, one size per child process: the log alone (streamed
//    to its file, so flat whatever its size), the parsed and consolidated history, and the
//    engine's whole analysis.
//
// Usage: cvs_converter [commits] [rounds] [migrated commits, default: commits]
//        cvs_converter --compare OTHER_BUILD_FOLDER [commits] [rounds] [KEY=VALUE]
//          (the whole migration only, the other build's and this one's alternating; KEY=VALUE is one
//          more session setting of the other build's runs, so a build can be its own yardstick)

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSMigrationItemSerializer.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/Text.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"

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

// A CVS session over the module (the trunk and every branch mapped) with a migration database of
// its own, and its analysis engine.
class EngineRig {
public:
    class Session : public converters::cvs::CVSVersionControlSession {
    public:
        using CVSVersionControlSession::InitializeSession;
    };

    EngineRig(const std::string& repository, const std::string& folder) {
        toolkit::DatabaseSettings database;
        database.Name = "migration";
        database.FilePath = folder + "/migration.db";
        m_database = std::make_shared<toolkit::DataAccessManager>(database);
        m_database->CreateSchema();
        toolkit::DataAccessManager::SetCurrent(m_database);
        auto provider = MakeProvider(repository, folder + "/engine-work");
        toolkit::SessionSetup setup;
        setup.Id = "bench";
        setup.ProviderId = "CVS";
        setup.Settings.SetValue("UseCommitIdForConsolidation", "true");
        setup.Settings.SetValue("SkipCVSInitialize", "true");
        toolkit::VersionControlMapping trunk;
        trunk.Source = "/";
        trunk.Target = "$/Sample/trunk";
        toolkit::VersionControlMapping branches;
        branches.Source = "*:/";
        branches.Target = "$/Sample/branches/{branch}";
        setup.Mappings = {trunk, branches};
        setup.Source = std::move(provider);
        setup.ConfigurationFolder = folder;
        m_session = std::make_unique<Session>();
        m_session->Configure(std::move(setup));
        m_session->InitializeSession();
        m_manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<converters::cvs::CVSMigrationItemSerializer>(),
            std::make_shared<toolkit::TfsMigrationItemSerialzier>(), m_session.get(),
            toolkit::MigrationDirection::SourceToTfs);
        Engine = std::make_shared<converters::cvs::CVSAnalysisEngine>(*m_session, *m_manager);
        Engine->SetMessageLog(m_session->MessageLog());
    }
    ~EngineRig() {
        Engine.reset();
        m_session->CleanupSession();
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }
    CVSProvider& Provider() { return *m_session->Provider(); }

    // The analysis as Run does it, up to the final changeset list; its changeset count.
    std::size_t Analyse(const std::string& log) {
        Provider().FetchLog(log, "", "", false);
        auto& store = Engine->ResetStore();
        store.UseCommitIdForConsolidation = true;
        store.ParseLogFile(log);
        Engine->ApplyVendorTrunk(store.ParsedChangesets);
        Engine->ComputeChangeKinds(store.ParsedChangesets);
        store.Consolidate();
        return Engine->AnalyseHistory(store.ConsolidatedChangesets, store.Branches, store.Tags).size();
    }

    // The engine's whole run as vantrel-run's analysis thread makes it: inside one commit batch of
    // the migration database, committed at its end.
    void Run() {
        toolkit::DataAccessManager::CommitBatch batch(*m_database);
        Engine->Run();
        batch.Commit();
    }

    std::shared_ptr<converters::cvs::CVSAnalysisEngine> Engine;

private:
    std::shared_ptr<toolkit::DataAccessManager> m_database;
    std::unique_ptr<Session> m_session;
    std::shared_ptr<toolkit::SqlChangeGroupingMananger> m_manager;
};

// vantrel-run over a fresh collection and a configuration of one session of the module; the
// seconds it took, everything counted.
std::string OwnBuild() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

// The collection `build` migrates into, made by that build's own store tool: a store refuses a
// collection of a newer schema than its own, so an older build compared with this one needs a
// collection of its own making.
void CreateCollection(const std::string& build, const std::string& collection, const std::string& script) {
    const std::string tool = build + "/bin/tfsstore";
    if (::access(tool.c_str(), X_OK) != 0)
        throw core::Error("the build " + build + " has no " + tool +
                          " to create its target collection with; build it there first (cmake --build " +
                          build + " --target tfsstore)");
    const std::string scriptFile = collection + ".fixture";
    core::WriteFileAtomically(scriptFile, script);
    for (const char* step : {"create", "apply"}) {
        core::ProcessOptions options;
        options.Arguments = {tool, step, collection};
        if (std::string_view(step) == "apply")
            options.Arguments.push_back(scriptFile);
        Check(core::RunProcess(options), tool + " " + step);
    }
}

// `build`: the build folder whose vantrel-run and plug-ins migrate (default: this program's).
// `extraSetting` ("Key=Value", optional) is one more session setting.
double MigrateThroughRunner(const std::string& repository, const std::string& folder,
                            const std::string& build = OwnBuild(), const std::string& extraSetting = {}) {
    std::string extra;
    if (const auto equals = extraSetting.find('='); equals != std::string::npos)
        extra = "<Setting Key=\"" + extraSetting.substr(0, equals) + "\" Value=\"" +
                extraSetting.substr(equals + 1) + "\" />";
    setenv("VANTREL_PLUGIN_PATH", (build + "/lib").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    const std::string collection = folder + "/target";
    CreateCollection(build, collection,
                     "identity CORP\\ann \"Ann\"\nidentity CORP\\bob \"Bob\"\n"
                     "identity CORP\\carol \"Carol\"\nidentity CORP\\dave \"Dave\"\n"
                     "identity CORP\\erin \"Erin\"\nproject Sample\nreset-dates 2009-12-31T00:00:00Z\n");
    const std::string configuration = folder + "/migration.xml";
    core::WriteFileAtomically(
        configuration,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration><Settings><Setting Key=\"RunningMode\" "
        "Value=\"Source\" /></Settings><Providers><Provider Id=\"Cvs\"><Type>vantrel_converter_cvs:"
        "CVSProviderFactory</Type></Provider></Providers><TfsServers><Server Name=\"target\"><Uri>" +
            tfs::TfsTeamProjectCollection::FolderToUri(collection) +
            "</Uri></Server></TfsServers><Database Provider=\"sqlite\"><Name>migration</Name></Database>"
            "<VC><Sessions><Session Id=\"cvs\" Provider=\"Cvs\"><Settings>"
            "<Setting Key=\"SessionContinuationWarning\" Value=\"false\" />"
            "<Setting Key=\"UnattendedMode\" Value=\"true\" />"
            "<Setting Key=\"BackDateTimestamps\" Value=\"true\" />"
            "<Setting Key=\"UseCommitIdForConsolidation\" Value=\"true\" />" +
            extra +
            "</Settings><Mappings><Mapping Source=\"/\" Target=\"$/Sample/trunk\" />"
            "<Mapping Source=\"*:/\" Target=\"$/Sample/branches/{branch}\" /></Mappings>"
            "<Source><CVS><CVSROOT>:local:" +
            repository + "</CVSROOT><Module>" + Module + "</Module><WorkingDirectory>" + folder +
            "/work</WorkingDirectory><DownloadCacheDirectory>" + folder +
            "/cache</DownloadCacheDirectory></CVS></Source><Target "
            "Server=\"target\"><Workspace>bench</Workspace>"
            "<WorkspaceRoot>" +
            folder + "/ws</WorkspaceRoot></Target></Session></Sessions></VC></Migration>\n");
    core::ProcessOptions options;
    options.Arguments = {build + "/bin/vantrel-run", "--quiet", configuration};
    options.WorkingDirectory = folder;
    const auto start = Clock::now();
    const core::ProcessResult result = core::RunProcess(options);
    const double seconds = Seconds(Clock::now() - start);
    Check(result, "vantrel-run");
    return seconds;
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
    if (what == "engine") {
        EngineRig rig(repository, folder.Path());
        rig.Provider().Connect();
        revisions = rig.Analyse(folder.Path() + "/cvs.log");
    }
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

// The whole migration of one module by another build and by this one, alternating, each into a
// fresh collection: the other build is the yardstick of a change measured on a loaded machine.
int CompareBuilds(const std::string& otherBuild, int commits, int rounds, const std::string& otherSetting) {
    core::TemporaryFolder folder;
    const std::string repository = Generate(folder.Path(), commits);
    std::vector<double> other, own;
    for (int round = 0; round < rounds; ++round) {
        for (const bool isOther : {true, false}) {
            core::TemporaryFolder migration;
            const double seconds =
                MigrateThroughRunner(repository, migration.Path(), isOther ? otherBuild : OwnBuild(),
                                     isOther ? otherSetting : std::string());
            (isOther ? other : own).push_back(seconds);
            // Where the time went, as the session's trace says: the engine's performance report and
            // (where the build has it) what was fetched ahead.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(migration.Path())) {
                if (!entry.path().string().ends_with(".trace.log"))
                    continue;
                bool report = false;
                for (const std::string& line : core::Split(core::ReadFile(entry.path().string()), '\n')) {
                    if (line.starts_with("20"))
                        report = line.find("Performance of session") != std::string::npos;
                    if (report || line.find("Fetched ahead") != std::string::npos)
                        std::printf("  %s\n", line.c_str());
                }
            }
            std::printf("round %d, %s: %.1f s, %.0f commits a minute\n", round + 1,
                        isOther ? "other build" : "this build", seconds, 60.0 * commits / seconds);
            std::fflush(stdout);
        }
    }
    std::printf("whole migration of %d commits, median of %d: other build %.1f s (%.0f a minute), this build "
                "%.1f s (%.0f a minute), this build %.2fx as fast\n",
                commits, rounds, Median(other), 60.0 * commits / Median(other), Median(own),
                60.0 * commits / Median(own), Median(other) / Median(own));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory")
        return MeasureMemory(argv[2], std::atoi(argv[3]));
    if (argc >= 3 && std::string(argv[1]) == "--compare") {
        try {
            return CompareBuilds(argv[2], argc > 3 ? std::atoi(argv[3]) : 10000,
                                 argc > 4 ? std::atoi(argv[4]) : 3, argc > 5 ? argv[5] : "");
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "cvs_converter --compare: %s\n", failure.what());
            return 1;
        }
    }
    const int commits = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int migrated = argc > 3 ? std::atoi(argv[3]) : commits;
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

    // The engine's analysis to the final list against rlog, alternating; then a whole run of the
    // engine (the same analysis and the saving of every change group).
    std::vector<double> engine, engineRlog;
    std::size_t analysed = 0;
    double wholeRun = 0;
    {
        EngineRig rig(repository, folder.Path());
        rig.Provider().Connect();
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            RunDirect({Cvs(), "-f", "-d", repository, "rlog", Module}, folder.Path() + "/rlog.txt");
            engineRlog.push_back(Seconds(Clock::now() - start));
            start = Clock::now();
            analysed = rig.Analyse(folder.Path() + "/engine.log");
            engine.push_back(Seconds(Clock::now() - start));
        }
        const auto start = Clock::now();
        rig.Run();
        wholeRun = Seconds(Clock::now() - start);
    }
    std::printf(
        "engine analysis to the final list: %.3f s (median of %d), cvs rlog: %.3f s, ratio %.2f (goal <= "
        "2.0); %zu changesets; saving the change groups (apart): %.3f s\n",
        Median(engine), rounds, Median(engineRlog), Median(engine) / Median(engineRlog), analysed,
        std::max(0.0, wholeRun - Median(engine)));

    // The whole migration through vantrel-run into a fresh collection.
    {
        core::TemporaryFolder migration;
        const std::string migratedRepository =
            migrated == commits ? repository : Generate(migration.Path(), migrated);
        RunDirect({Cvs(), "-f", "-d", migratedRepository, "rlog", Module}, migration.Path() + "/rlog.txt");
        auto start = Clock::now();
        RunDirect({Cvs(), "-f", "-d", migratedRepository, "rlog", Module}, migration.Path() + "/rlog.txt");
        const double rlogSeconds = Seconds(Clock::now() - start);
        const double seconds = MigrateThroughRunner(migratedRepository, migration.Path());
        std::printf(
            "whole migration through vantrel-run of %d commits: %.1f s, %.0f commits a minute (goal >= "
            "10,000), %.1fx the rlog time (%.3f s)\n",
            migrated, seconds, 60.0 * migrated / seconds, seconds / rlogSeconds, rlogSeconds);
    }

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
    for (const char* what : {"log", "analysis", "engine"}) {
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
