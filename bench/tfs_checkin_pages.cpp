// Reading one large changeset in pages (QueryChangesetChanges from where the last page ended)
// against reading it whole with one query (GetChangeset with its changes), side by side in one
// run. Each page must cost its own rows, not the changeset's: the ratio stays near 1 however
// large the changeset, where a page that reads the whole changeset would grow with it.
// Usage: tfs_checkin_pages [largest changeset] [page size] (defaults 20000 and 100).
#include "platform/core/Files.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A changeset that adds a folder of `files` files (in folders of a hundred, as trees are).
int AddTree(tfs::Workspace& ws, const std::string& root, const std::string& name, int files) {
    for (int f = 0; f < files; ++f) {
        auto folder = root + "/P/" + name + "/d" + std::to_string(f / 100);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/f" + std::to_string(f) + ".txt", std::ios::binary) << f;
    }
    ws.PendAdd(root + "/P/" + name, true);
    tfs::WorkspaceCheckInParameters p;
    p.Comment = name;
    return ws.CheckIn(p);
}

std::size_t ReadInPages(tfs::VersionControlServer& server, int changeset, int pageSize) {
    std::size_t read = 0;
    std::string afterPath;
    int afterItem = 0;
    for (;;) {
        auto page = server.QueryChangesetChanges(changeset, afterPath, afterItem, pageSize);
        read += page.size();
        if (page.size() < static_cast<std::size_t>(pageSize))
            return read;
        afterPath = page.back().Item.ServerItem;
        afterItem = page.back().Item.ItemId;
    }
}

} // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int pageSize = argc > 2 ? std::atoi(argv[2]) : 100;
    if (largest < 100 || pageSize < 1) {
        std::fprintf(stderr, "usage: tfs_checkin_pages [largest changeset >= 100] [page size >= 1]\n");
        return 2;
    }
    core::TemporaryFolder folder;
    auto collection = tfs::TfsTeamProjectCollection::Create(folder.Path() + "/collection");
    auto& server = collection->GetVersionControlServer();
    server.CreateTeamProject("P");
    const auto root = folder.Path() + "/work";
    auto ws = server.CreateWorkspace("ws", {}, {}, {{"$/", root, false}});

    std::printf("a changeset read in pages of %d against read whole (ms, best of 5 rounds)\n", pageSize);
    std::printf("  %10s %10s %10s %8s\n", "changes", "pages", "whole", "ratio");
    std::vector<double> ratios;
    for (int files : {largest / 10, largest}) {
        const int changeset = AddTree(*ws, root, "t" + std::to_string(files), files);
        double paged = 1e9, whole = 1e9;
        std::size_t count = 0, expected = 0;
        // The two take turns, so that both meet the same machine load.
        for (int round = 0; round < 5; ++round) {
            auto start = Clock::now();
            count = ReadInPages(server, changeset, pageSize);
            paged = std::min(paged, Seconds(Clock::now() - start));
            start = Clock::now();
            expected = server.GetChangeset(changeset, true).Changes.size();
            whole = std::min(whole, Seconds(Clock::now() - start));
        }
        if (count != expected) {
            std::fprintf(stderr, "pages gave %zu changes of %zu\n", count, expected);
            return 1;
        }
        ratios.push_back(paged / whole);
        std::printf("  %10zu %10.1f %10.1f %8.2f\n", count, paged * 1e3, whole * 1e3, ratios.back());
    }
    std::printf(
        "  pages / whole: %.2f at the larger, %.2f at the smaller (grows with the changeset if a page "
        "reads it whole)\n",
        ratios.back(), ratios.front());
    return 0;
}
