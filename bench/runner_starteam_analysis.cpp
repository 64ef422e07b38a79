// The StarTeam converter's analysis cost: a generated store (a root and a branching child view,
// files in folders, edits, moves, shares, deletes, view labels) analysed by the provider against
// the stand-in's bare read of the same history through the client (every view populated to full
// depth, every history and location record, every label's configuration, the recycle bins),
// alternating in one run so both meet the same machine load. Goal: the analysis at most 3x the
// bare read. The resident memory the analysis adds is reported per size.
// Usage: runner_starteam_analysis [revisions...] [--rounds N] (defaults 2000 10000, 3 rounds).
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/starteam/FixtureScript.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"
#include "platform/starteam/ViewConfiguration.h"
#include "shared/GeneratedStarTeamHistory.h"
#include "shared/Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace vantrel;
using bench::Median;
using Clock = std::chrono::steady_clock;
namespace st = vantrel::starteam;
using converters::starteam::StarTeamAnalysisProvider;
using converters::starteam::StarTeamProvider;
using converters::starteam::StarTeamVersionControlSession;
using namespace vantrel::bench::starteam_history;

namespace {

// What the analysis reads, read bare through the client.
std::size_t BareRead(st::Server& server, const std::vector<std::string>& fileProperties,
                     const std::vector<std::string>& folderProperties) {
    // Tallies what was read, mixing kinds: one for each revision with a dot notation, one for each
    // related reference, and the sizes of the ItemRevisions, label and recycle bin lists. A file
    // with 3 such revisions, one related reference each and 3 ItemRevisions adds 9. It is a figure
    // to print, not a number of distinct records.
    std::size_t rows = 0;
    const st::Type fileType = server.TypeForName(st::TypeNames::FILE);
    for (const st::Project& project : server.Projects())
        for (const st::View& view : project.Views()) {
            const st::Folder root = view.RootFolder();
            root.PopulateNow(st::TypeNames::FILE, fileProperties, -1);
            root.PopulateNow(st::TypeNames::FOLDER, folderProperties, -1);
            // An explicit stack in place of recursion: folders are taken from the back and their
            // subfolders pushed, until it is empty.
            std::vector<st::Folder> folders{root};
            while (!folders.empty()) {
                // Copied, not referenced, because pop_back destroys the element.
                const st::Folder folder = folders.back();
                folders.pop_back();
                std::vector<st::Item> items = folder.GetItems(fileType);
                // The folder joins its own files, so its history and references are read by the
                // same loop.
                items.push_back(folder);
                for (const st::Item& item : items) {
                    for (const st::Item& revision : item.History()) {
                        rows += !revision.DotNotation().empty();
                        (void)revision.Get(st::PropertyNames::VIEW_ID);
                        (void)revision.Comment();
                        for (const st::ItemReference& reference : revision.References())
                            rows += reference.IsRelated;
                    }
                    rows += item.ItemRevisions().size();
                }
                for (const st::Folder& sub : folder.SubFolders())
                    folders.push_back(sub);
            }
            // Each label's configuration, as the view-based label discovery reads it.
            for (const st::Label& label : view.Labels()) {
                // A second view object made from the same view, set to the label's configuration,
                // with files of its own to load; the walk below only counts them, without reading
                // their histories.
                const st::View labelled(view, st::ViewConfiguration::CreateFromLabel(label.ID()));
                const st::Folder labelledRoot = labelled.RootFolder();
                labelledRoot.PopulateNow(st::TypeNames::FILE, fileProperties, -1);
                std::vector<st::Folder> pending{labelledRoot};
                while (!pending.empty()) {
                    const st::Folder folder = pending.back();
                    pending.pop_back();
                    rows += folder.GetItems(fileType).size();
                    for (const st::Folder& sub : folder.SubFolders())
                        pending.push_back(sub);
                }
                // Let go at the end of each label, so the files of one label do not pile up on
                // those of the next.
                labelledRoot.DiscardItems(st::TypeNames::FILE, -1);
            }
            st::RecycleBin bin = view.RecycleBin();
            // Set before the folder is read, so files still active stay out of the count.
            bin.SetIncludeActiveItems(false);
            rows += bin.RootFolder().GetItems(fileType).size();
            // Undoes the two loads at the top of the view, so it must stay after the walk that
            // uses them.
            root.DiscardItems(st::TypeNames::FILE, -1);
            root.DiscardItems(st::TypeNames::FOLDER, -1);
        }
    return rows;
}

// A session put together in code, with the generated store's root and child views mapped to two
// target branches.
class BenchSession : public StarTeamVersionControlSession {
public:
    explicit BenchSession(const std::string& folder) {
        toolkit::SessionSetup setup;
        setup.Id = "bench";
        setup.ConfigurationFolder = folder;
        Configure(std::move(setup));
        SetConsoleOutput(false);
        Mappings().push_back({"Bench:\\Bench", "$/T/main", false});
        Mappings().push_back({"Dev:\\Bench", "$/T/dev", false});
        // Follows the two mappings, since it takes no arguments and can only work from what the
        // session already holds.
        BuildBranchMappings();
        // With consolidation off, neither the analysis time nor the changeset count includes
        // merging.
        Settings().SetBool(StarTeamAnalysisProvider::DisableConsolidationKey, true);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        // Other arguments are sizes: 500 2000 --rounds 5 runs sizes 500 and 2000 with 5 rounds
        // each.
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {2000, 10000};
    for (const int revisions : sizes) {
        core::TemporaryFolder folder({}, "starteam-analysis-bench-");
        const std::string registry = folder.Path() + "/registry";
        // The last argument makes setenv overwrite, which the second size needs, as its registry
        // lies in a new folder.
        setenv("VANTREL_STARTEAM_REGISTRY", registry.c_str(), 1);
        const std::string store = folder.Path() + "/store";
        const auto begin = Clock::now();
        {
            // The block ends the builder's life before the store is registered and read.
            auto builder = st::StoreBuilder::Create(store);
            st::FixtureScript(builder).Apply(Script(Changes(revisions)));
        }
        st::RegisterServer({"bench-server", 49201, store, st::Unreachable::No, 0}, registry);
        std::printf("runner_starteam_analysis: generated a store of %d revisions in %.2f s\n", revisions,
                    std::chrono::duration<double>(Clock::now() - begin).count());

        StarTeamProvider endpoint;
        endpoint.SetServer("bench-server");
        endpoint.SetProject("Bench");
        endpoint.SetUser("bench");
        endpoint.SetPassword("pw");
        endpoint.SetWorkingDirectory(folder.Path() + "/work");
        BenchSession session(folder.Path());
        endpoint.AttachSession(&session);

        std::vector<double> analysis, bare;
        std::int64_t added = 0;
        std::size_t changesets = 0, rows = 0;
        for (int round = 0; round < rounds; ++round) {
            auto t = Clock::now();
            {
                // The clock already runs here, so building the provider is part of the analysis
                // time.
                const std::int64_t before = StarTeamAnalysisProvider::MemoryInUse();
                // The default modes: deleted items through the recycle bins, labels from the views.
                StarTeamAnalysisProvider provider(endpoint, "Bench", session);
                provider.Analyze();
                analysis.push_back(std::chrono::duration<double>(Clock::now() - t).count());
                changesets = provider.Changesets().size();
                // Read while the provider is alive, so its results count. The largest growth of
                // all rounds is kept; added starts at 0, so a round that ends with less memory
                // than it began leaves it unchanged.
                added = std::max(added, StarTeamAnalysisProvider::MemoryInUse() - before);
                // Both read with the same property lists.
                t = Clock::now();
                // Goes through the endpoint's own server while the provider, which supplies the
                // property lists, is still alive.
                rows = BareRead(endpoint.GetServer(), provider.FilePropertyList(),
                                provider.FolderPropertyList());
                bare.push_back(std::chrono::duration<double>(Clock::now() - t).count());
            }
        }
        // Locals are destroyed in reverse order, the session before the endpoint, so the endpoint
        // must drop its pointer first.
        endpoint.AttachSession(nullptr);
        // The median keeps one slow round from setting the figure: 1.0, 1.1 and 4.0 s give 1.1 s.
        const double a = Median(analysis), b = Median(bare);
        std::printf(
            "  %d revisions: %zu changesets, %zu rows read  analysis %7.3f s  bare read %7.3f s  ratio "
            "%.2f (goal <= 3.00)  memory added by the analysis %.1f MiB\n",
            revisions, changesets, rows, a, b, a / b, static_cast<double>(added) / (1024.0 * 1024.0));
    }
    return 0;
}
