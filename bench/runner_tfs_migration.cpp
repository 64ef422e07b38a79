// Migration throughput of the TFS-to-TFS converter against applying the same history directly
// with the collection store's client (a fixture script), measured side by side in one run: a generated
// history of N changesets (10 files each, a few renames and branches) is applied to a source collection (the
// yardstick), then migrated into a fresh target through the runner and the plug-in. The peak memory of the
// process is reported too: run it for two lengths (1000 and 5000) to see whether it grows with the history.
// One size per process, so the two runs share nothing. Usage: runner_tfs_migration [changesets] (default
// 5000); needs the plug-in (target vantrel_tfs_converter) built into the build's lib/.
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "runner/MigrationRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int FilesPerChangeset = 10;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::shared_ptr<tfs::TfsTeamProjectCollection> NewCollection(const std::string& folder) {
    auto collection = tfs::TfsTeamProjectCollection::Create(folder);
    auto& server = collection->GetVersionControlServer();
    collection->GetIdentityManagementService().AddIdentity("bench");
    server.CreateTeamProject("Bench");
    server.ResetCheckinDates(core::DateTime::FromUtcParts(2000, 1, 1));
    return collection;
}

// A fixture script of the history: every changeset touches 10 files (adds at first and every
// tenth changeset, edits otherwise), every 25th renames a file, every 1000th branches the main
// folder.
std::string History(int changesets) {
    std::ostringstream script;
    int files = 0;
    for (int c = 0; c < changesets; ++c) {
        if (c % 1000 == 999) {
            script << "branch $/Bench/main $/Bench/b" << c << "\n";
        } else if (c < 10 || c % 10 == 0) {
            for (int f = 0; f < FilesPerChangeset; ++f, ++files) {
                script << "add $/Bench/main/d" << files % 20 << "/f" << files << ".txt \"file " << files
                       << "\\n\"\n";
            }
        } else {
            for (int f = 0; f < FilesPerChangeset; ++f) {
                const int n = (c * 7 + f * 13) % files;
                if (n % 25 != 3) { // files that a rename may have moved are left alone
                    script << "edit $/Bench/main/d" << n % 20 << "/f" << n << ".txt \"edit " << c
                           << "\\n\"\n";
                }
            }
            if (c % 25 == 0) {
                const int n = 3 + 25 * ((c / 25) % (files / 25));
                script << "rename $/Bench/main/d" << n % 20 << "/f" << n << ".txt $/Bench/main/d" << n % 20
                       << "/f" << n << ".txt.r" << c << "\n";
            }
        }
        script << "checkin owner=bench date="
               << core::DateTime::FromUtcParts(2001, 1, 1).AddSeconds(c * 60).ToIsoString() << " \"change "
               << c << "\"\n";
    }
    return script.str();
}

// The yardstick: the script applied directly through the store's client.
double ApplyHistory(tfs::TfsTeamProjectCollection& collection, const std::string& script) {
    const auto start = Clock::now();
    tfs::FixtureScript(collection).ApplyFile(script);
    return Seconds(Clock::now() - start);
}

std::string Configuration(const std::string& folder, const std::string& source, const std::string& target,
                          const std::string& session) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration><Settings>"
           "<Setting Key=\"RunningMode\" Value=\"Source\" /></Settings><Providers><Provider Id=\"Tfs\">"
           "<Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider></Providers><TfsServers>"
        << "<Server Name=\"source\"><Uri>" << tfs::TfsTeamProjectCollection::FolderToUri(source)
        << "</Uri></Server>"
        << "<Server Name=\"target\"><Uri>" << tfs::TfsTeamProjectCollection::FolderToUri(target)
        << "</Uri></Server>"
        << "</TfsServers><Database Provider=\"sqlite\"><Name>migration</Name></Database><VC><Sessions>"
           "<Session Id=\""
        << session
        << "\" Provider=\"Tfs\"><Settings>"
           "<Setting Key=\"SessionContinuationWarning\" Value=\"false\" />"
           "<Setting Key=\"UnattendedMode\" Value=\"true\" /><Setting Key=\"BackDateTimestamps\" "
           "Value=\"true\" />"
           // The store caps a recursive history query by change rows, not changesets, so pages of
           // 10-file changesets come back short; one query takes the whole history.
           "<Setting Key=\"HistoryPageSize\" Value=\"0\" />"
           "</Settings><Mappings><Mapping Source=\"$/Bench\" Target=\"$/Bench\" /></Mappings>"
        << "<Source server=\"source\"><WorkingDirectory>" << folder
        << "/work</WorkingDirectory><DownloadCacheDirectory>" << folder
        << "/cache</DownloadCacheDirectory></Source>"
        << "<Target Server=\"target\"><Workspace>bench-ws</Workspace><WorkspaceRoot>" << folder
        << "/ws</WorkspaceRoot></Target></Session></Sessions></VC></Migration>\n";
    const std::string path = folder + "/migration.xml";
    core::WriteFileAtomically(path, xml.str(), 0600);
    return path;
}

struct Result {
    int Changesets = 0;
    double Apply = 0;
    double Migrate = 0;
    long PeakAfter = 0;
};

Result Measure(int changesets) {
    core::TemporaryFolder folder;
    Result result;
    {
        auto source = NewCollection(folder.Path() + "/source");
        const std::string script = folder.Path() + "/history.tfs";
        core::WriteFileAtomically(script, History(changesets));
        result.Apply = ApplyHistory(*source, script);
        result.Changesets = source->GetVersionControlServer().GetLatestChangesetId() - 2;
    }
    NewCollection(folder.Path() + "/target");
    const auto configuration = Configuration(folder.Path(), folder.Path() + "/source",
                                             folder.Path() + "/target", "bench" + std::to_string(changesets));
    const auto start = Clock::now();
    {
        runner::MigrationRunner runner;
        runner.SetPollIntervalSeconds(1);
        const int status = runner.RunConfiguration(configuration);
        if (status != runner::MigrationRunner::Succeeded) {
            std::fprintf(
                stderr, "the migration failed (status %d); its trace:\n%s\n", status,
                core::ReadFile(folder.Path() + "/bench" + std::to_string(changesets) + ".trace.log").c_str());
            std::exit(1);
        }
    }
    result.Migrate = Seconds(Clock::now() - start);
    toolkit::MigrationConfiguration::SetCurrent(nullptr);
    toolkit::DataAccessManager::SetCurrent(nullptr);
    result.PeakAfter = PeakKilobytes();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const int changesets = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (changesets < 20) {
        std::fprintf(stderr, "usage: runner_tfs_migration [changesets >= 20]\n");
        return 2;
    }
    const std::string lib =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/lib";
    setenv("VANTREL_PLUGIN_PATH", lib.c_str(), 0);

    const Result r = Measure(changesets);
    std::printf(
        "%d changesets: direct apply %.2f s (%.1f changesets/s), migration %.2f s (%.1f changesets/s), "
        "migration/apply time ratio %.2f, peak RSS %ld KiB\n",
        r.Changesets, r.Apply, r.Changesets / r.Apply, r.Migrate, r.Changesets / r.Migrate,
        r.Migrate / r.Apply, r.PeakAfter);
    return 0;
}
