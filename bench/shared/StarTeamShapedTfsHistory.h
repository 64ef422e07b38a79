#pragma once

// The generated StarTeam history checked in to a TFS collection in the changesets the StarTeam
// analysis makes of it without consolidation, so the TFS-to-TFS migration of it is the yardstick
// of the StarTeam migration: view Bench is $/Bench/main and its child Dev $/Bench/dev, branched
// item by item (the view's root and each folder added, each file branched: a changeset each); a move is a
// rename into the other folder, a share a branch of the file into the new folder, a view label a label of the
// view's folder; a parent's change the floating child shows too (an edit of a copy the child has not edited,
// a new folder or share) is a changeset of its own in $/Bench/dev.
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
    const auto checkIn = [&] {
        tfs::WorkspaceCheckInParameters parameters;
        parameters.Author = "bench";
        parameters.Comment = "change " + std::to_string(made);
        parameters.CheckinDate = core::DateTime::FromUtcParts(2020, 1, 1).AddSeconds(++second);
        ws->CheckIn(parameters);
        ++made;
    };
    // A folder is added rather than branched alone, as it was when this yardstick was first measured,
    // so that its figures stay comparable with the ones recorded since.
    const auto branchOne = [&](const std::string& from, const std::string& to, bool folder) {
        if (folder) {
            core::CreateDirectories(ws->GetLocalItemForServerItem(to));
            ws->PendAdd(to);
        } else {
            ws->PendBranch(from, to, tfs::VersionSpec::Latest(), tfs::RecursionType::None);
        }
        checkIn();
    };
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
            for (const tfs::Item& item :
                 server.GetItems("$/Bench/main", tfs::VersionSpec::Latest(), tfs::RecursionType::Full))
                branchOne(item.ServerItem,
                          "$/Bench/dev" + item.ServerItem.substr(std::string("$/Bench/main").size()),
                          item.IsFolder());
            continue;
        case Kind::Label:
            server.CreateLabel({change.Path, "bench", "$/Bench", "view label"},
                               {{{change.Child ? "$/Bench/dev" : "$/Bench/main", tfs::RecursionType::Full}}},
                               tfs::LabelChildOption::Replace);
            continue;
        }
        checkIn();
        if (change.InChild.empty())
            continue;
        const std::string copy = "$/Bench/dev/" + change.InChild;
        if (change.What == Kind::Edit) {
            ws->PendEdit(copy);
            write(copy, change.Text);
            checkIn();
        } else {
            branchOne(change.What == Kind::Share ? place(change, change.Target + "/" + name(change.Path))
                                                 : path,
                      copy, change.What == Kind::Mkdir);
        }
    }
    return made;
}

} // namespace vantrel::bench::starteam_history
