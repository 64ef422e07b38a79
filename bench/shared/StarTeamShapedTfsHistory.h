#pragma once

// The generated StarTeam history checked in to a TFS collection, a changeset per change, so the
// TFS-to-TFS migration of it is the yardstick of the StarTeam migration: view Bench is
// $/Bench/main and its child Dev a branch $/Bench/dev; a move is a rename into the other folder, a
// share a branch of the file into the new folder, a view label a label of the view's folder.
#include "GeneratedStarTeamHistory.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantrel::bench::starteam_history {

// Checks the changes in below `root` (the workspace's folder) and returns the changesets made.
inline int ApplyToTfs(tfs::TfsTeamProjectCollection& collection, const std::string& root,
                      const std::vector<Change>& changes) {
    using Kind = Change::Kind;
    auto& server = collection.GetVersionControlServer();
    auto ws = server.CreateWorkspace("history", {}, {}, {{"$/Bench", root, false}});
    const auto place = [](const Change& change, const std::string& path) {
        return std::string(change.Child ? "$/Bench/dev/" : "$/Bench/main/") + path;
    };
    const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    const auto write = [&](const std::string& path, const std::string& content) {
        const auto local = ws->GetLocalItemForServerItem(path);
        std::filesystem::create_directories(std::filesystem::path(local).parent_path());
        ::chmod(local.c_str(), 0644);
        std::ofstream(local, std::ios::binary | std::ios::trunc) << content;
    };
    int made = 0, second = 0;
    for (const Change& change : changes) {
        const std::string path = place(change, change.Path);
        switch (change.What) {
        case Kind::Mkdir:
            core::CreateDirectories(ws->GetLocalItemForServerItem(path));
            ws->PendAdd(path);
            break;
        case Kind::Add:
            write(path, change.Text);
            ws->PendAdd(path);
            break;
        case Kind::Edit:
            ws->PendEdit(path);
            write(path, change.Text);
            break;
        case Kind::Move:
            ws->PendRename(path, place(change, change.Target + "/" + name(change.Path)));
            break;
        case Kind::Share:
            ws->PendBranch(path, place(change, change.Target + "/" + name(change.Path)),
                           tfs::VersionSpec::Latest());
            break;
        case Kind::Delete:
            ws->PendDelete(path);
            break;
        case Kind::Branch:
            ws->PendBranch("$/Bench/main", "$/Bench/dev", tfs::VersionSpec::Latest());
            break;
        case Kind::Label:
            server.CreateLabel({change.Path, "bench", "$/Bench", "view label"},
                               {{{change.Child ? "$/Bench/dev" : "$/Bench/main", tfs::RecursionType::Full}}},
                               tfs::LabelChildOption::Replace);
            continue;
        }
        tfs::WorkspaceCheckInParameters parameters;
        parameters.Author = "bench";
        parameters.Comment = "change " + std::to_string(made);
        parameters.CheckinDate = core::DateTime::FromUtcParts(2020, 1, 1).AddSeconds(++second);
        ws->CheckIn(parameters);
        ++made;
    }
    return made;
}

} // namespace vantrel::bench::starteam_history
