// The StarTeam converter's migration cost, in two parts measured side by side in one run, since
// these machines are noisy:
// - migration: a generated store (a root and a branching child view, files in folders, edits,
//   moves, shares, deletes, view labels) migrated through the runner and the plug-in into a fresh
//   TFS collection store, its analysis (SkipMigration) and then its migration, against the
//   TFS-to-TFS converter migrating a TFS history of the same shape (a changeset per revision, a
//   rename per move, a branch per share, deletes, labels; the child branched item by item and
//   the parent's changes the floating child shows, as the StarTeam analysis gives them) the same
//   way. Every step runs in a child process of its own, so its peak memory is its own. Goal: at
//   most 2x.
// - check-outs: every file revision of a generated store downloaded through the endpoint's
//   DownloadFile (view and item found by name and id, checked out straight into the local path),
//   against the stand-in's own bare CheckoutByVersion of the same revisions on handles found
//   beforehand. Goal: at most 1.5x.
// Usage: runner_starteam_migration [migration|checkouts] [revisions...] [--rounds N] [--keep] (both parts;
// sizes 2000 and 10000 for the migration, 10000 for the check-outs; 3 rounds). Needs the plug-ins
// built into the build's lib/.
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "platform/core/Files.h"
#include "platform/starteam/FixtureScript.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "runner/MigrationRunner.h"
#include "shared/ChildStep.h"
#include "shared/GeneratedTfsHistory.h"
#include "shared/StarTeamShapedTfsHistory.h"
#include "shared/Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vantrel;
using bench::Median;
using Clock = std::chrono::steady_clock;
namespace st = vantrel::starteam;
using converters::starteam::StarTeamMigrationItem;
using converters::starteam::StarTeamProvider;

namespace {

constexpr int Files = 500;
constexpr int Folders = 20;
constexpr const char* ServerName = "bench-server";
constexpr int Port = 49201;

std::string FilePath(int file) {
    return "d" + std::to_string(file % Folders) + "/f" + std::to_string(file) + ".txt";
}

// One view; 500 files in 20 folders, then edits of growing size until `revisions` revisions.
void Generate(const std::string& folder, int revisions) {
    auto b = st::StoreBuilder::Create(folder);
    b.Begin();
    b.AddUser({"bench", "Bench User", "pw", true});
    const int main = b.AddProject("Bench");
    int made = 1;
    for (int d = 0; d < Folders; ++d, ++made)
        b.Mkdir(main, "d" + std::to_string(d));
    for (int f = 0; f < Files && made < revisions; ++f, ++made)
        b.Add(main, FilePath(f), "file " + std::to_string(f) + "\n");
    for (int step = 0; made < revisions; ++step, ++made)
        b.Edit(main, FilePath(step % Files),
               std::string(64 + step % 4096, static_cast<char>('a' + step % 26)));
    b.Commit();
}

struct Revision {
    std::string Path;
    int ItemId;
    int ViewVersion;
    std::string DotNotation;
    std::shared_ptr<st::File> Handle;
};

std::vector<Revision> AllRevisions(st::Server& server) {
    std::vector<Revision> revisions;
    const st::Type fileType = server.TypeForName(st::TypeNames::FILE);
    const st::View view = *server.Projects().FindByName("Bench")->Views().FindByName("Bench");
    for (const st::Folder& folder : view.RootFolder().SubFolders())
        for (const st::Item& item : folder.GetItems(fileType))
            for (const st::Item& revision : item.History())
                revisions.push_back({"/" + folder.Name() + "/" + item.Name(), item.ItemID(),
                                     revision.ViewVersion(), revision.DotNotation(),
                                     std::make_shared<st::File>(item)});
    return revisions;
}

// Check-outs through the endpoint against the bare CheckoutByVersion.
void MeasureCheckouts(int revisions, int rounds) {
    core::TemporaryFolder folder({}, "starteam-migration-bench-");
    const std::string registry = folder.Path() + "/registry";
    ::setenv("VANTREL_STARTEAM_REGISTRY", registry.c_str(), 1);
    const std::string store = folder.Path() + "/store";
    auto begin = Clock::now();
    Generate(store, revisions);
    st::RegisterServer({ServerName, Port, store, st::Unreachable::No, 0}, registry);
    std::printf("runner_starteam_migration: generated a store of %d revisions in %.2f s\n", revisions,
                std::chrono::duration<double>(Clock::now() - begin).count());

    StarTeamProvider endpoint;
    endpoint.SetServer(ServerName);
    endpoint.SetProject("Bench");
    endpoint.SetUser("bench");
    endpoint.SetPassword("pw");
    endpoint.SetWorkingDirectory(folder.Path() + "/work");
    const std::vector<Revision> all = AllRevisions(endpoint.GetServer());
    std::vector<std::shared_ptr<StarTeamMigrationItem>> items;
    for (const Revision& revision : all)
        items.push_back(std::make_shared<StarTeamMigrationItem>(
            endpoint, "Bench", revision.Path, revision.DotNotation, core::DateTime::MinValue(), "bench",
            revision.ItemId, revision.ViewVersion, false));

    std::vector<double> throughEndpoint, bare;
    for (int round = 0; round < rounds; ++round) {
        const std::string out = folder.Path() + "/out" + std::to_string(round);
        const auto viaEndpoint = [&] {
            const auto t = Clock::now();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (!endpoint.DownloadFile(out + "/e/" + std::to_string(i), all[i].Path, all[i].DotNotation,
                                           items[i])) {
                    std::fprintf(stderr, "download of %s version %d failed\n", all[i].Path.c_str(),
                                 all[i].ViewVersion);
                    std::exit(1);
                }
            throughEndpoint.push_back(std::chrono::duration<double>(Clock::now() - t).count());
        };
        const auto bareCheckouts = [&] {
            const auto t = Clock::now();
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i].Handle->CheckoutByVersion(out + "/b/" + std::to_string(i), all[i].ViewVersion, 3, true,
                                                 false, false);
            bare.push_back(std::chrono::duration<double>(Clock::now() - t).count());
        };
        // Each goes first every other round: the file system's write-back of the one before
        // slows whichever follows.
        if (round % 2 == 0) {
            viaEndpoint();
            bareCheckouts();
        } else {
            bareCheckouts();
            viaEndpoint();
        }
    }
    const double e = Median(throughEndpoint), b = Median(bare);
    std::printf(
        "  %zu check-outs  endpoint %7.3f s  bare CheckoutByVersion %7.3f s  ratio %.2f (goal <= 1.50)\n",
        all.size(), e, b, e / b);
}

// --- the migration against the TFS-to-TFS migration of the same shape ---

std::string StarTeamConfiguration(const std::string& folder, const std::string& target,
                                  const std::string& session, bool skipMigration) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration><Providers><Provider Id=\"StarTeam\">"
           "<Type>vantrel_converter_starteam:StarTeamProviderFactory</Type></Provider></Providers>"
           "<TfsServers><Server Name=\"target\"><Uri>"
        << tfs::TfsTeamProjectCollection::FolderToUri(target)
        << "</Uri></Server></TfsServers><Database Provider=\"sqlite\"><Name>migration</Name></Database>"
           "<VC><Sessions><Session Id=\""
        << session
        << "\" Provider=\"StarTeam\"><Settings>"
           "<Setting Key=\"SessionContinuationWarning\" Value=\"false\" />"
           "<Setting Key=\"UnattendedMode\" Value=\"true\" />"
           "<Setting Key=\"BackDateTimestamps\" Value=\"true\" />"
           // A revision per changeset, as in the TFS history.
           "<Setting Key=\"DisableConsolidation\" Value=\"true\" />"
           // The labels' owner, as the TFS history's labels keep theirs (the default, the account
           // running the process, is unknown to the target and each label is written again
           // without it).
           "<Setting Key=\"LabelUserMapping\" Value=\"bench\" />"
           "<Setting Key=\"SkipMigration\" Value=\""
        << (skipMigration ? "true" : "false")
        << "\" /></Settings><Mappings>"
           "<Mapping Source=\"Bench:\\Bench\" Target=\"$/Bench/main\" />"
           "<Mapping Source=\"Dev:\\Bench\" Target=\"$/Bench/dev\" /></Mappings>"
           "<Source><StarTeam><Server>"
        << ServerName << "</Server><Port>" << Port
        << "</Port><Project>Bench</Project><User>bench</User><Password>pw</Password><WorkingDirectory>"
        << folder << "/work</WorkingDirectory><DownloadCacheDirectory>" << folder
        << "/cache</DownloadCacheDirectory></StarTeam></Source><Target Server=\"target\"><Workspace>bench-ws"
           "</Workspace><WorkspaceRoot>"
        << folder << "/ws</WorkspaceRoot></Target></Session></Sessions></VC></Migration>\n";
    const std::string path = folder + "/migration.xml";
    core::WriteFileAtomically(path, xml.str(), 0600);
    return path;
}

// One run of a configuration through the runner; returns the target's latest changeset.
int RunMigration(const std::string& configuration, const std::string& folder, const std::string& session,
                 const std::string& target) {
    // The sessions' progress would drown the figures.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        throw std::runtime_error("cannot silence the standard output");
    runner::MigrationRunner runner;
    runner.SetPollIntervalSeconds(1);
    const int status = runner.RunConfiguration(configuration);
    if (status != runner::MigrationRunner::Succeeded)
        throw std::runtime_error("the migration failed (status " + std::to_string(status) +
                                 "); its trace:\n" + core::ReadFile(folder + "/" + session + ".trace.log"));
    toolkit::MigrationConfiguration::SetCurrent(nullptr);
    toolkit::DataAccessManager::SetCurrent(nullptr);
    return tfs::TfsTeamProjectCollection::Open(tfs::TfsTeamProjectCollection::FolderToUri(target))
        ->GetVersionControlServer()
        .GetLatestChangesetId();
}

struct Figures {
    std::vector<double> Wall, Cpu, Analysis, Migration;
    double Peak = 0;
    int Changesets = 0;
    void Add(const bench::ChildStep& analysis, const bench::ChildStep& migration) {
        Wall.push_back(analysis.Seconds + migration.Seconds);
        Analysis.push_back(analysis.Seconds);
        Migration.push_back(migration.Seconds);
        Cpu.push_back(analysis.CpuSeconds + migration.CpuSeconds);
        Peak = std::max({Peak, analysis.PeakMegabytes, migration.PeakMegabytes});
        Changesets = migration.Result;
    }
};

void MeasureMigration(int revisions, int rounds, bool keep) {
    namespace history = bench::starteam_history;
    core::TemporaryFolder temporary({}, "starteam-migration-bench-");
    // With --keep the stores, targets, databases and configurations stay, for a profiler.
    std::string kept = "/tmp/runner_starteam_migration-XXXXXX";
    if (keep && ::mkdtemp(kept.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const struct {
        std::string m_path;
        const std::string& Path() const { return m_path; }
    } folder{keep ? kept : temporary.Path()};
    const std::string registry = folder.Path() + "/registry";
    ::setenv("VANTREL_STARTEAM_REGISTRY", registry.c_str(), 1);
    const std::string store = folder.Path() + "/store", source = folder.Path() + "/source";
    const auto generate = bench::InChild("generating the StarTeam store", [&] {
        auto builder = st::StoreBuilder::Create(store);
        st::FixtureScript(builder).Apply(history::Script(history::Changes(revisions)));
        return 0;
    });
    st::RegisterServer({ServerName, Port, store, st::Unreachable::No, 0}, registry);
    const auto apply = bench::InChild("checking the history in to TFS", [&] {
        auto collection = bench::history::NewCollection(source);
        return history::ApplyToTfs(*collection, folder.Path() + "/history", history::Changes(revisions));
    });
    std::printf(
        "runner_starteam_migration: %d revisions, a store made in %.2f s, %d TFS changesets in %.2f s\n",
        revisions, generate.Seconds, apply.Result, apply.Seconds);
    std::fflush(stdout);

    Figures starteam, tfsToTfs;
    for (int round = 0; round < rounds; ++round) {
        // Alternating, a fresh target and database each.
        for (const bool fromStarTeam : {true, false}) {
            const std::string run =
                folder.Path() + "/" + (fromStarTeam ? "st" : "tfs") + std::to_string(round);
            const std::string target = run + "/target", session = "bench";
            core::CreateDirectories(run);
            bench::history::NewCollection(target);
            const auto configuration = [&](bool skipMigration) {
                return fromStarTeam
                           ? StarTeamConfiguration(run, target, session, skipMigration)
                           : bench::history::Configuration(run, source, target, session, skipMigration);
            };
            const auto analysis = bench::InChild(
                "the analysis", [&] { return RunMigration(configuration(true), run, session, target); });
            const auto migration = bench::InChild(
                "the migration", [&] { return RunMigration(configuration(false), run, session, target); });
            (fromStarTeam ? starteam : tfsToTfs).Add(analysis, migration);
        }
    }
    const double wall = Median(starteam.Wall), cpu = Median(starteam.Cpu);
    const double tfsWall = Median(tfsToTfs.Wall), tfsCpu = Median(tfsToTfs.Cpu);
    const auto line = [](const char* name, const Figures& figures) {
        std::printf(
            "  %-10s %8.2f s (analysis %.2f, migration %.2f)  cpu %8.2f s  peak %6.1f MB  %d changesets\n",
            name, Median(figures.Wall), Median(figures.Analysis), Median(figures.Migration),
            Median(figures.Cpu), figures.Peak, figures.Changesets);
    };
    line("StarTeam", starteam);
    line("TFS-to-TFS", tfsToTfs);
    std::printf("  ratio %.2f wall, %.2f cpu (median of %d rounds; goal <= 2.00)\n", wall / tfsWall,
                cpu / tfsCpu, rounds);
    if (keep)
        std::printf("  kept in %s\n", kept.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int rounds = 3;
    bool migration = true, checkouts = true, keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else if (std::strcmp(argv[i], "migration") == 0)
            checkouts = false;
        else if (std::strcmp(argv[i], "checkouts") == 0)
            migration = false;
        else if (std::atoi(argv[i]) >= 100)
            sizes.push_back(std::atoi(argv[i]));
        else {
            std::fprintf(stderr, "usage: runner_starteam_migration [migration|checkouts] [revisions >= "
                                 "100...] [--rounds N]\n");
            return 2;
        }
    }
    const std::string lib =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/lib";
    ::setenv("VANTREL_PLUGIN_PATH", lib.c_str(), 0);
    if (migration)
        for (const int revisions : sizes.empty() ? std::vector<int>{2000, 10000} : sizes)
            MeasureMigration(revisions, rounds, keep);
    if (checkouts)
        for (const int revisions : sizes.empty() ? std::vector<int>{10000} : sizes)
            MeasureCheckouts(revisions, rounds);
    return 0;
}
