// Setwright's StarTeam browser against the StarTeam client alone, in one run: a project of 500
// views whose root view holds 20,000 folders (a hundred top folders of two hundred each). The
// browser's view tree and the root view's whole folder tree (LoadRootItem + FindItem on a fresh
// browser, the log-on included) against the client's own work for the same: log on, read every
// view with its parent and flags, populate the root folder to full depth and walk its folders.
// The two sides alternate, so both meet the same machine load; goal: at most 1.5x (medians).
//
// Usage: setwright_starteam_browse [rounds]   (runs offscreen)

#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"
#include "shared/Timing.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace vantrel;
using bench::Median;
using bench::Time;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Address = "bench-server";
constexpr int Port = 49201;
constexpr int Views = 500;
constexpr int TopFolders = 100;
constexpr int FoldersEach = 199; // below each top folder: 100 x (1 + 199) = 20,000

int CountItems(const configuration::RepositoryItem& item) {
    int count = 0;
    std::vector<const configuration::RepositoryItem*> stack = {&item};
    while (!stack.empty()) {
        const auto* at = stack.back();
        stack.pop_back();
        for (const auto& child : at->Children) {
            ++count;
            stack.push_back(child.get());
        }
    }
    return count;
}

// The views branch from one another in fans of eight, so the tree has depth as well as width. They
// are made before the folders, which only the root view holds (a view made later would derive
// all 20,000).
void Generate(const std::string& folder) {
    auto build = starteam::StoreBuilder::Create(folder);
    build.Begin();
    build.AddUser({"bench", "Bench User", "pw", true});
    const int root = build.AddProject("Bench");
    std::vector<int> views = {root};
    for (int i = 1; i < Views; ++i) {
        starteam::ViewSpec view;
        view.ParentViewId = views[(i - 1) / 8];
        view.Name = "v" + std::to_string(i);
        view.Type = i % 5 == 0 ? starteam::ViewType::Reference : starteam::ViewType::BranchAll;
        // Pinned to the start: a floating view takes in each folder its parent gets, and 500
        // views of 20,000 folders each is not what is measured.
        view.Config.ConfigKind = starteam::ConfigSpec::Kind::Time;
        view.Config.Time = core::DateTime::ParseIso("2020-01-01T00:00:00Z");
        views.push_back(build.AddView(view));
    }
    for (int top = 0; top < TopFolders; ++top) {
        const std::string name = "t" + std::to_string(top);
        build.Mkdir(root, name);
        for (int sub = 0; sub < FoldersEach; ++sub) {
            build.Mkdir(root, name + "/s" + std::to_string(sub));
        }
    }
    build.Commit();
}

// The client's own work: every view's record, then the root folder populated and walked.
int ClientAlone() {
    starteam::Server server(Address, Port);
    server.LogOn("bench", "pw");
    const auto project = server.Projects().Get("Bench");
    int records = 0;
    std::optional<starteam::View> rootView;
    for (const starteam::View& view : project->Views()) {
        records += view.ViewID() > 0 && !view.Name().empty();
        if (const auto parent = view.ParentView()) {
            records += parent->ViewID() > 0;
        }
        records += view.IsBranch() || view.IsBranchAll() || view.IsBranchOnShare() || view.IsBranchNone() ||
                   view.IsNonDerived();
        if (view.IsRoot()) {
            rootView = view;
        }
    }
    std::vector<std::string> properties;
    for (const char* typeName : {starteam::TypeNames::FILE, starteam::TypeNames::FOLDER}) {
        const starteam::Type type = server.TypeForName(typeName);
        for (const starteam::Property& property : type.Properties()) {
            if (property.IsDescriptor()) {
                properties.push_back(property.Name());
            }
        }
    }
    const starteam::Folder top = rootView->RootFolder();
    top.PopulateNow(starteam::TypeNames::FILE, properties, -1);
    int folders = 0;
    std::vector<starteam::Folder> stack = {top};
    while (!stack.empty()) {
        const starteam::Folder folder = stack.back();
        stack.pop_back();
        for (const starteam::Folder& sub : folder.SubFolders()) {
            folders += !sub.Name().empty() && sub.ItemID() > 0;
            stack.push_back(sub);
        }
    }
    server.Disconnect();
    return records > 0 ? folders : -1;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    core::TemporaryFolder folder({}, "vantrel-bench-starteam-browse-");
    const std::string registry = folder.Path() + "/registry";
    setenv("VANTREL_STARTEAM_REGISTRY", registry.c_str(), 1);
    const std::string store = folder.Path() + "/store";
    const double made = Time([&] { Generate(store); });
    starteam::RegisterServer({Address, Port, store}, registry);
    const int folders = TopFolders * (1 + FoldersEach);
    std::printf("project of %d views, the root view of %d folders (made in %.1f s)\n", Views, folders, made);

    setwright::StarTeamConnectionPage page;
    page.ServerBox()->setText(Address);
    page.PortBox()->setText(QString::number(Port));
    page.ProjectBox()->setText("Bench");
    page.UserBox()->setText("bench");
    page.PasswordBox()->setText("pw");

    std::vector<double> browser, client;
    for (int round = 0; round < rounds; ++round) {
        client.push_back(Time([&] {
            if (ClientAlone() != folders) {
                std::fprintf(stderr, "the client's walk is wrong\n");
                std::exit(1);
            }
        }));
        browser.push_back(Time([&] {
            setwright::StarTeamRepositoryBrowser tree(&page);
            const auto views = tree.LoadRootItem();
            const auto top = views ? tree.FindItem("Bench", "") : nullptr;
            if (!views || CountItems(*views) != Views - 1 || !top || CountItems(*top) != folders) {
                std::fprintf(stderr, "the trees are wrong: %s\n", tree.ErrorMessage().c_str());
                std::exit(1);
            }
        }));
    }
    const double browserTime = Median(browser);
    const double clientTime = Median(client);
    const double ratio = browserTime / clientTime;
    std::printf("browser view tree + folder tree: %.1f ms (median of %d)\n", browserTime * 1000, rounds);
    std::printf("client populate-and-walk alone: %.1f ms (median of %d)\n", clientTime * 1000, rounds);
    std::printf("ratio %.2fx (goal at most 1.50x): %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    return 0;
}
