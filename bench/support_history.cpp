// Helmdesk's history export scan and label comparison against their yardsticks, measured side by
// side in one run over one generated collection:
//   scan: 20,000 changesets (1 in 50 versions empty) read by the export's paged scan, against one
//         bare QueryHistory of the root with changes (goal: at most 1.3x);
//   labels: two 50,000-item labels compared, against two bare GetItems at the label versions
//           (goal: at most 1.2x).
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "support/HistoryScan.h"
#include "support/LabelComparison.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

    std::size_t listed = 0;
    const double scan = Best(3, [&] {
        support::HistoryList list;
        support::HistoryReader::ReadEmptyVersions(server, "$/P", list, [] { return false; }, {});
        listed = list.Size();
    });
    std::size_t changesets = 0;
    const double query = Best(3, [&] {
        changesets = server
                         .QueryHistory("$/P", tfs::VersionSpec::Latest(), 0, tfs::RecursionType::Full, "",
                                       std::nullopt, std::nullopt, 0, true, false)
                         .size();
    });
    std::printf(
        "scan: %zu changesets, %zu empty versions listed: %.3f s; bare QueryHistory %.3f s; ratio %.2f "
        "(goal <= 1.3)\n",
        changesets, listed, scan, query, scan / query);

    bool agree = true;
    const double compare = Best(3, [&] {
        support::LabelComparison comparison;
        agree = comparison.Compare(server, "$/L/t", "A", "$/L/t", "B");
    });
    std::size_t items = 0;
    const double getItems = Best(3, [&] {
        items =
            server.GetItems("$/L/t", tfs::VersionSpec::Label("A", "$/L"), tfs::RecursionType::Full).size() +
            server.GetItems("$/L/t", tfs::VersionSpec::Label("B", "$/L"), tfs::RecursionType::Full).size();
    });
    std::printf(
        "labels: %zu items on both sides, agree %s: compare %.3f s; two bare GetItems %.3f s; ratio %.2f "
        "(goal <= 1.2)\n",
        items, agree ? "yes" : "no", compare, getItems, compare / getItems);

    collection.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
