// The StarTeam converter's migration cost, begun with the check-outs: every file revision of a
// generated 10,000-revision store downloaded through the endpoint's DownloadFile (view and item
// found by name and id, staged, then written to the local path), against the stand-in's own bare
// CheckoutByVersion of the same revisions on handles found beforehand. The two alternate in one
// run, so both meet the same machine load. Goal: at most 1.5x.
// Usage: runner_starteam_migration [revisions] [rounds] (defaults 10000 and 3).
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "platform/core/Files.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel;
using Clock = std::chrono::steady_clock;
namespace st = vantrel::starteam;
using converters::starteam::StarTeamMigrationItem;
using converters::starteam::StarTeamProvider;

namespace {

constexpr int Files = 500;
constexpr int Folders = 20;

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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int revisions = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    core::TemporaryFolder folder({}, "starteam-migration-bench-");
    const std::string registry = folder.Path() + "/registry";
    setenv("VANTREL_STARTEAM_REGISTRY", registry.c_str(), 1);
    const std::string store = folder.Path() + "/store";
    auto begin = Clock::now();
    Generate(store, revisions);
    st::RegisterServer({"bench-server", 49201, store, st::Unreachable::No, 0}, registry);
    std::printf("runner_starteam_migration: generated a store of %d revisions in %.2f s\n", revisions,
                std::chrono::duration<double>(Clock::now() - begin).count());

    StarTeamProvider endpoint;
    endpoint.SetServer("bench-server");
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
        auto t = Clock::now();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!endpoint.DownloadFile(out + "/e/" + std::to_string(i), all[i].Path, all[i].DotNotation,
                                       items[i])) {
                std::fprintf(stderr, "download of %s version %d failed\n", all[i].Path.c_str(),
                             all[i].ViewVersion);
                return 1;
            }
        throughEndpoint.push_back(std::chrono::duration<double>(Clock::now() - t).count());
        t = Clock::now();
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i].Handle->CheckoutByVersion(out + "/b/" + std::to_string(i), all[i].ViewVersion, 3, true,
                                             false, false);
        bare.push_back(std::chrono::duration<double>(Clock::now() - t).count());
    }
    const double e = Median(throughEndpoint), b = Median(bare);
    std::printf(
        "  %zu check-outs  endpoint %7.3f s  bare CheckoutByVersion %7.3f s  ratio %.2f (goal <= 1.50)\n",
        all.size(), e, b, e / b);
    return 0;
}
