// Setwright's CVS browser against the cvs client alone, in one run: a generated module of about
// 2,000 folders four levels deep (6 x 6 x 6 x 8) over a local root; the browser's whole folder
// tree (FindItem: the listing, its parse and the tree) against the client's
// ListDirectory(module, "", true) alone. The two sides alternate, each round on a fresh browser
// (so the log-in and the version check are counted too); goal: at most 1.2x (medians).
//
// Usage: setwright_cvs_browse [rounds]   (runs offscreen)

#include "configuration/program/cvs/CVSConnectionPage.h"
#include "configuration/program/cvs/CVSRepositoryBrowser.h"
#include "cvsclient/CVSClient.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "shared/Timing.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vantrel;
using bench::Median;
using bench::Time;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Module = "tree";

int CountItems(const configuration::RepositoryItem& item) {
    int count = 0;
    for (const auto& child : item.Children) {
        count += 1 + CountItems(*child);
    }
    return count;
}

// Repository folders are plain folders: made directly below a `cvs init` root.
int MakeModule(const std::string& root) {
    const int fanout[] = {6, 6, 6, 8};
    int folders = 0;
    std::function<void(const std::string&, int)> make = [&](const std::string& folder, int level) {
        if (level == 4) {
            return;
        }
        for (int i = 0; i < fanout[level]; ++i) {
            const std::string child = folder + "/d" + std::to_string(level) + "_" + std::to_string(i);
            std::filesystem::create_directory(child);
            ++folders;
            make(child, level + 1);
        }
    };
    std::filesystem::create_directory(root + "/" + Module);
    make(root + "/" + Module, 0);
    return folders;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    core::TemporaryFolder folder({}, "vantrel-bench-cvs-browse-");
    const std::string root = folder.Path() + "/repo";
    core::ProcessOptions init;
    init.Arguments = {core::FindExecutable("cvs").value_or("/usr/bin/cvs"), "-d", root, "init"};
    if (!core::RunProcess(init).Succeeded()) {
        std::fprintf(stderr, "cvs init failed\n");
        return 1;
    }
    const int folders = MakeModule(root);
    std::printf("module of %d folders, four levels deep, over a local root\n", folders);

    setwright::CVSConnectionPage page;
    page.RootBox()->setText(QString::fromStdString(root));
    page.ModuleBox()->setText(Module);
    page.WorkingDirectoryBox()->setText(QString::fromStdString(folder.Path()));

    std::vector<double> browser, client;
    for (int round = 0; round < rounds; ++round) {
        client.push_back(Time([&] {
            cvs::CVSClient alone;
            alone.SetCVSRoot(root);
            alone.SetWorkingDirectory(folder.Path());
            if (!alone.ListDirectory(Module, "", true)) {
                std::fprintf(stderr, "the listing failed: %s\n", alone.StderrText().c_str());
                std::exit(1);
            }
        }));
        browser.push_back(Time([&] {
            setwright::CVSRepositoryBrowser tree(&page);
            const auto top = tree.FindItem("", "", std::nullopt);
            if (!top || CountItems(*top) != folders) {
                std::fprintf(stderr, "the tree is wrong: %s\n", tree.ErrorMessage().c_str());
                std::exit(1);
            }
        }));
    }
    const double browserTime = Median(browser);
    const double clientTime = Median(client);
    const double ratio = browserTime / clientTime;
    std::printf("browser whole tree: %.1f ms (median of %d)\n", browserTime * 1000, rounds);
    std::printf("client ListDirectory -R alone: %.1f ms (median of %d)\n", clientTime * 1000, rounds);
    std::printf("ratio %.2fx (goal at most 1.20x): %s\n", ratio, ratio <= 1.2 ? "met" : "NOT met");
    return 0;
}
