// Subversion migration against its yardsticks, measured side by side in one run on the same
// generated repositories (default 2000 and 10000 revisions, over file:// on /dev/shm when it is
// there): the analysis alone (SkipMigration) against `svn log -v` of the repository, the whole
// migration (analysis and check-ins into a fresh collection) against `svnadmin dump` of it, the
// revisions migrated per minute, and the peak memory of each vantrel-run process, whose sizes show
// whether memory grows with the history; "own MB" is that peak less the target store's page cache
// (its database up to the cache's fixed bound), which fills as the history grows whatever the
// converter holds. Then the peak of a migration whose history holds one
// large file (default 1024 MB), which must stay far below the file's size. The generated history
// holds a tag every 100 revisions (tag folder /tags, so they become labels; now and then one is
// changed after its creation) and externals definitions edited over time (translated files).
//
// The analysis and `svn log -v` are measured in turns, --rounds times (default 5), and their medians
// compared, since one pair on a busy machine can be off by a third either way.
//
// Usage: runner_svn_migration [--big MB] [--analysis-only] [--rounds N] [--keep FOLDER] [revisions...];
// needs vantrel-run and the plug-in built (--big 0 leaves the large file out; --keep leaves the
// repositories and the runs' folders, configuration, trace and databases in FOLDER, to profile a
// run again with the same input).
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

std::string BuildFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw core::Error("cannot find the benchmark's own file");
    std::string self(path, static_cast<std::size_t>(length));
    self = self.substr(0, self.rfind('/')); // bench/
    return self.substr(0, self.rfind('/'));
}

struct Measured {
    double Seconds = 0;
    double PeakMegabytes = 0;
    int Status = -1;
    // The target store's SQLite page cache at the end of a migration: its pages fill it up to its
    // fixed bound, so it grows with the history until then whatever the converter does.
    double StoreCacheMegabytes = 0;
};

// Runs a program with its output to `log` (or /dev/null); time and peak resident memory.
Measured Spawn(const std::vector<std::string>& arguments, const std::string& log = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (auto& argument : copy)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw core::Error("cannot start " + arguments[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Measured measured;
    measured.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    measured.PeakMegabytes = usage.ru_maxrss / 1024.0;
    measured.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measured;
}

std::string Program(const char* name) {
    auto path = core::FindExecutable(name);
    if (!path)
        throw core::Error(std::string(name) + " is not installed");
    return *path;
}

void Load(const std::string& repository, const std::string& dump) {
    if (Spawn({Program("svnadmin"), "create", repository}).Status != 0)
        throw core::Error("svnadmin create failed");
    core::ProcessOptions options;
    options.Arguments = {
        "/bin/sh",           "-c",       "exec \"$0\" load --quiet --no-flush-to-disk \"$1\" < \"$2\"",
        Program("svnadmin"), repository, dump};
    if (!core::RunProcess(options).Succeeded())
        throw core::Error("svnadmin load failed");
}

std::string Configuration(const std::string& folder, const std::string& repository, bool skipMigration) {
    const std::string target = folder + "/target";
    auto collection = tfs::TfsTeamProjectCollection::Create(target);
    std::string identities;
    for (const char* author : {"alice", "bob", "carol", "dave", "erin"})
        identities += std::string("identity CORP\\") + author + " \"" + author + "\"\n";
    tfs::FixtureScript(*collection).Apply(identities + "project Bench\nreset-dates 2009-12-31T00:00:00Z\n");
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration><Settings>"
           "<Setting Key=\"RunningMode\" Value=\"Source\" /></Settings><Providers>"
           "<Provider Id=\"Svn\"><Type>vantrel_converter_subversion:SVNProviderFactory</Type></Provider>"
           "</Providers><TfsServers><Server Name=\"target\"><Uri>"
        << tfs::TfsTeamProjectCollection::FolderToUri(target)
        << "</Uri></Server></TfsServers><Database Provider=\"sqlite\"><Name>migration</Name></Database>"
           "<VC><Sessions><Session Id=\"bench\" Provider=\"Svn\"><Settings>"
           "<Setting Key=\"SessionContinuationWarning\" Value=\"false\" />"
           "<Setting Key=\"UnattendedMode\" Value=\"true\" />"
           "<Setting Key=\"BackDateTimestamps\" Value=\"true\" />"
           "<Setting Key=\"TagFolders\" Value=\"/tags\" />"
           "<Setting Key=\"ExternalsHandler\" Value=\"MapToFileAndTranslateInfo\" />"
           "<Setting Key=\"SkipMigration\" Value=\""
        << (skipMigration ? "true" : "false")
        << "\" /></Settings><Mappings><Mapping Source=\"/trunk\" Target=\"$/Bench/trunk\" />"
           "<Mapping Source=\"/branches\" Target=\"$/Bench/branches\" /></Mappings>"
           "<Source><SVN><WorkingDirectory>"
        << folder << "/work</WorkingDirectory><DownloadCacheDirectory>" << folder
        << "/cache</DownloadCacheDirectory><Server>file://" << repository
        << "</Server></SVN></Source><Target Server=\"target\"><Workspace>bench-ws</Workspace><WorkspaceRoot>"
        << folder << "/ws</WorkspaceRoot></Target></Session></Sessions></VC></Migration>\n";
    const std::string path = folder + "/migration.xml";
    core::WriteFileAtomically(path, xml.str(), 0600);
    return path;
}

// A folder of the run: removed at the end unless the runs are kept.
struct RunFolder {
    RunFolder(const std::string& parent, bool keep) : Temporary(parent) {
        if (keep) {
            // A folder of its own beside the temporary one, which goes.
            static int count = 0;
            Kept = parent + "/run" + std::to_string(++count);
            core::CreateDirectories(Kept);
        }
    }
    const std::string& Path() const { return Kept.empty() ? Temporary.Path() : Kept; }
    core::TemporaryFolder Temporary;
    std::string Kept;
};

bool KeepRuns = false;

Measured Migrate(const std::string& parent, const std::string& repository, bool skipMigration) {
    RunFolder folder(parent, KeepRuns);
    const std::string configuration = Configuration(folder.Path(), repository, skipMigration);
    Measured measured =
        Spawn({BuildFolder() + "/bin/vantrel-run", "--quiet", configuration}, folder.Path() + "/run.log");
    if (measured.Status != 0) {
        std::fprintf(stderr, "vantrel-run failed (status %d):\n%s\n", measured.Status,
                     core::ReadFile(folder.Path() + "/run.log").c_str());
        std::exit(1);
    }
    std::error_code error;
    const auto store = std::filesystem::file_size(folder.Path() + "/target/collection.db", error);
    const double bound = tfs::TfsTeamProjectCollection::DefaultPageCacheKibibytes / 1024.0;
    measured.StoreCacheMegabytes = error ? 0 : std::min(store / 1048576.0, bound);
    return measured;
}

// A short history and then one revision adding a file of `megabytes`, written without holding it.
void WriteBigDump(const std::string& path, int megabytes) {
    std::string head = svn::test::GenerateHistory(20);
    svn::test::DumpWriter tail;
    tail.Revision(21, "alice", svn::test::DumpWriter::DateOf(21), "Add a large file");
    std::string header = tail.Text().substr(tail.Text().find("Revision-number"));
    const std::size_t size = std::size_t(megabytes) << 20;
    std::ofstream out(path, std::ios::binary);
    out << head << header << "Node-path: trunk/large.bin\nNode-kind: file\nNode-action: add\n"
        << "Prop-content-length: 10\nText-content-length: " << size << "\nContent-length: " << size + 10
        << "\n\nPROPS-END\n";
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + (i * 7919) % 26);
    for (int m = 0; m < megabytes; ++m) {
        block[0] = static_cast<char>('A' + m % 26);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out << "\n\n";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<int> sizes;
        int big = 1024;
        bool analysisOnly = false;
        int rounds = 5;
        std::string keep;
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--big" && i + 1 < argc)
                big = std::atoi(argv[++i]);
            else if (std::string(argv[i]) == "--analysis-only")
                analysisOnly = true;
            else if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
                rounds = std::max(1, std::atoi(argv[++i]));
            else if (std::string(argv[i]) == "--keep" && i + 1 < argc)
                keep = argv[++i];
            else
                sizes.push_back(std::atoi(argv[i]));
        }
        if (sizes.empty())
            sizes = {2000, 10000};
        std::string parent = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
        if (!keep.empty()) {
            core::CreateDirectories(keep);
            parent = keep;
            KeepRuns = true;
        }
        setenv("VANTREL_PLUGIN_PATH", (BuildFolder() + "/lib").c_str(), 1);
        std::printf("%8s %10s %10s %6s %10s %10s %6s %10s %12s %10s %10s\n", "revs", "analysis", "svn log",
                    "ratio", "migration", "dump", "ratio", "revs/min", "analysis MB", "peak MB", "own MB");
        for (const int revisions : sizes) {
            RunFolder folder(parent, KeepRuns);
            const std::string dump = folder.Path() + "/history.dump";
            { std::ofstream(dump, std::ios::binary) << svn::test::GenerateHistory(revisions); }
            const std::string repository = folder.Path() + "/repo";
            Load(repository, dump);
            const std::string url = "file://" + repository;
            std::vector<double> logTimes, analysisTimes;
            Measured analysis;
            for (int round = 0; round < rounds; ++round) {
                logTimes.push_back(Spawn({Program("svn"), "log", "-v", "--non-interactive", url}).Seconds);
                const Measured analysed = Migrate(folder.Path(), repository, true);
                analysisTimes.push_back(analysed.Seconds);
                analysis.PeakMegabytes = std::max(analysis.PeakMegabytes, analysed.PeakMegabytes);
            }
            Measured log;
            log.Seconds = Median(logTimes);
            analysis.Seconds = Median(analysisTimes);
            const Measured dumped = Spawn({Program("svnadmin"), "dump", "--quiet", repository});
            const Measured whole = analysisOnly ? analysis : Migrate(folder.Path(), repository, false);
            std::printf("%8d %9.2fs %9.2fs %6.2f %9.2fs %9.2fs %6.2f %10.0f %12.1f %10.1f %10.1f\n",
                        revisions, analysis.Seconds, log.Seconds, analysis.Seconds / log.Seconds,
                        whole.Seconds, dumped.Seconds, whole.Seconds / dumped.Seconds,
                        revisions / (whole.Seconds / 60.0), analysis.PeakMegabytes, whole.PeakMegabytes,
                        whole.PeakMegabytes - whole.StoreCacheMegabytes);
            std::fflush(stdout);
        }
        if (big > 0) {
            RunFolder folder(parent, KeepRuns);
            const std::string dump = folder.Path() + "/big.dump";
            WriteBigDump(dump, big);
            const std::string repository = folder.Path() + "/repo";
            Load(repository, dump);
            ::unlink(dump.c_str());
            const Measured whole = Migrate(folder.Path(), repository, false);
            std::printf("one %d MB file: migration %.2fs, peak %.1f MB (%.0f%% of the file)\n", big,
                        whole.Seconds, whole.PeakMegabytes, 100.0 * whole.PeakMegabytes / big);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "runner_svn_migration: %s\n", failure.what());
        return 1;
    }
    return 0;
}
