// Helmdesk's history export scan and label comparison against their yardsticks, measured side by
// side in one run over one generated collection:
//   scan: 20,000 changesets (1 in 50 versions empty) read by the export's paged scan, against one
//         bare QueryHistory of the root with changes (goal: at most 1.3x);
//   labels: two 50,000-item labels compared, against two bare GetItems at the label versions
//           (goal: at most 1.2x);
//   re-fetch: the item re-fetch's scan of 20,000 files (20 placeholders, fetched) beside a 200 MB
//             file, against GetItems with download information plus a first-line read of each
//             (goal: at most 1.2x), and the scan's peak memory against the 200 MB file.
#include "framework/CommonProvider.h"
#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/WorkspaceCheckInParameters.h"
#include "support/HistoryScan.h"
#include "support/ItemRefetch.h"
#include "support/LabelComparison.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <unistd.h>

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

template <typename Work> double Best(int runs, Work work) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The high-water mark of this process's memory (VmHWM), and the resident size now (VmRSS), in kB.
std::size_t StatusKilobytes(const char* field) {
    const std::string status = core::ReadFile("/proc/self/status");
    const auto at = status.find(field);
    return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 10);
}

// Resets the high-water mark to the resident size, so a later VmHWM is the peak of what follows.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A source that hands back a short content at once: what is measured is the scan.
class QuickSource : public framework::CommonProvider {
protected:
    bool PerformDownload(const std::string& workingPath, const std::string&, const std::string& revision,
                         const toolkit::IMigrationItem*) override {
        core::WriteFileInPlace(workingPath, "content at " + revision);
        return true;
    }
};

// 20,000 files below $/R/t, one in 1,000 a placeholder, and a 200 MB file among them.
void BuildRefetchTree(tfs::VersionControlServer& server, const std::filesystem::path& folder) {
    server.CreateTeamProject("R");
    const std::string root = (folder / "ws").string();
    auto workspace = server.CreateWorkspace("bench", {}, {}, {{"$/R", root, false}});
    for (int i = 0; i < 20000; ++i) {
        const auto path = std::filesystem::path(root) / "t" / ("d" + std::to_string(i / 500)) /
                          ("f" + std::to_string(i) + ".txt");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        if (i % 1000 == 0) {
            file << framework::CommonProvider::PlaceHolderHeader << "\nServerPath=$/S/f" << i
                 << ".txt\nRevision=" << i + 1 << "\n";
        } else {
            file << "line one of " << i << "\nline two\n";
        }
    }
    {
        std::ofstream big(std::filesystem::path(root) / "t" / "big.bin", std::ios::binary);
        big << "a large file\n"; // a short first line, so the yardstick's read is short too
        const std::string block(1 << 20, 'b');
        for (int i = 0; i < 200; ++i) {
            big << block;
        }
    }
    workspace->PendAdd(root + "/t", true);
    tfs::WorkspaceCheckInParameters parameters;
    parameters.Comment = "tree";
    workspace->CheckIn(parameters);
}

} // namespace

int main() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("support-history-" + std::to_string(::getpid()));
    auto collection = tfs::TfsTeamProjectCollection::Create((folder / "c").string());
    auto& server = collection->GetVersionControlServer();

    std::string script = "project P\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string file = "$/P/h/f" + std::to_string(i % 200) + ".txt";
        script += std::string(i < 200 ? "add " : "edit ") + file +
                  (i % 50 == 0 ? " \"\"" : " \"v" + std::to_string(i) + "\"") + "\ncheckin c" +
                  std::to_string(i) + "\n";
    }
    std::string labels = "project L\n";
    for (int i = 0; i < 50000; ++i) {
        labels += "add $/L/t/d" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".txt \"a" +
                  std::to_string(i) + "\"\n";
    }
    labels += "checkin labelled\nlabel A $/L/t/**\nedit $/L/t/d7/f7000.txt \"changed\"\ncheckin one "
              "edit\nlabel B $/L/t/**\n";
    const auto built = Clock::now();
    tfs::FixtureScript(*collection).Apply(script);
    tfs::FixtureScript(*collection).Apply(labels);
    std::printf("collection built in %.1f s\n", std::chrono::duration<double>(Clock::now() - built).count());

    // Each measurement and its yardstick alternate, so both meet the same load on a shared machine.
    std::size_t listed = 0;
    std::size_t changesets = 0;
    double scan = 1e100;
    double query = 1e100;
    for (int round = 0; round < 5; ++round) {
        scan = std::min(scan, Best(1, [&] {
                            support::HistoryList list;
                            support::HistoryReader::ReadEmptyVersions(server, "$/P", list,
                                                                      [] { return false; }, {});
                            listed = list.Size();
                        }));
        query = std::min(query, Best(1, [&] {
                             changesets = server
                                              .QueryHistory("$/P", tfs::VersionSpec::Latest(), 0,
                                                            tfs::RecursionType::Full, "", std::nullopt,
                                                            std::nullopt, 0, true, false)
                                              .size();
                         }));
    }
    std::printf(
        "scan: %zu changesets, %zu empty versions listed: %.3f s; bare QueryHistory %.3f s; ratio %.2f "
        "(goal <= 1.3)\n",
        changesets, listed, scan, query, scan / query);

    bool agree = true;
    std::size_t items = 0;
    double compare = 1e100;
    double getItems = 1e100;
    for (int round = 0; round < 5; ++round) {
        compare = std::min(compare, Best(1, [&] {
                               support::LabelComparison comparison;
                               agree = comparison.Compare(server, "$/L/t", "A", "$/L/t", "B");
                           }));
        getItems = std::min(
            getItems, Best(1, [&] {
                items =
                    server.GetItems("$/L/t", tfs::VersionSpec::Label("A", "$/L"), tfs::RecursionType::Full)
                        .size() +
                    server.GetItems("$/L/t", tfs::VersionSpec::Label("B", "$/L"), tfs::RecursionType::Full)
                        .size();
            }));
    }
    std::printf(
        "labels: %zu items on both sides, agree %s: compare %.3f s; two bare GetItems %.3f s; ratio %.2f "
        "(goal <= 1.2)\n",
        items, agree ? "yes" : "no", compare, getItems, compare / getItems);

    BuildRefetchTree(server, folder);
    const std::string output = (folder / "out").string();
    support::RefetchResult result;
    std::size_t peakGrowth = 0;
    std::size_t startedAt = 0;
    // Scan and yardstick alternate, so both meet the same load on a shared machine.
    double refetch = 1e100;
    double read = 1e100;
    std::size_t firstLines = 0;
    for (int round = 0; round < 5; ++round) {
        refetch = std::min(refetch, Best(1, [&] {
                               std::filesystem::remove_all(output);
                               std::filesystem::create_directories(output);
                               QuickSource source;
                               source.SetWorkingDirectory((folder / "work").string());
                               support::RefetchJob job;
                               job.Server = &server;
                               job.Source = &source;
                               job.TargetPath = "$/R/t";
                               job.OutputFolder = output;
                               job.Parser = std::make_unique<support::SkipRecordParser>();
                               const std::size_t before = StatusKilobytes("VmRSS:");
                               ResetPeak();
                               result = support::ItemRefetcher::Run(job, {});
                               const std::size_t high = StatusKilobytes("VmHWM:");
                               if (high > before && high - before >= peakGrowth) {
                                   peakGrowth = high - before;
                                   startedAt = before;
                               }
                           }));
        read = std::min(read, Best(1, [&] {
                            firstLines = 0;
                            for (const auto& item : server.GetItems(
                                     "$/R/t", tfs::VersionSpec::Latest(), tfs::RecursionType::Full,
                                     tfs::DeletedState::NonDeleted, tfs::ItemType::File, true)) {
                                auto content = item.OpenContent();
                                std::string line;
                                std::getline(*content, line);
                                firstLines += line.empty() ? 0 : 1;
                            }
                        }));
    }
    std::printf("re-fetch: %d files, %d placeholders, %d fetched: scan %.3f s; GetItems and %zu first lines "
                "%.3f s; ratio %.2f (goal <= 1.2); the scan's peak %zu kB above the %zu kB it started at, "
                "beside a 204800 kB file\n",
                result.Found, result.Placeholders, result.Fetched, refetch, firstLines, read, refetch / read,
                peakGrowth, startedAt);

    collection.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
