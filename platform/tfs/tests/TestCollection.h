/*
 * Builds a collection, a team project and a mapped workspace below one temporary folder, so that
 * each test works on real files without sharing state with another. The one-step helpers write a
 * local file, pend a change and check in at once. Tests that need a change to stay pended call
 * Write and then use Ws directly.
 */
#pragma once

#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/detail/Store.h"

#include <map>
#include <mutex>

#include <filesystem>
#include <memory>
#include <string>

namespace vantrel::tfs::testing {

// A fresh collection with team project $/P, a workspace "ws" mapping $/ to a local folder, and
// helpers that write a file, pend and check in the way the converters do.
class TestCollection {
public:
    explicit TestCollection(const CollectionOptions& options = {}) {
        Collection = TfsTeamProjectCollection::Create(Folder.Path() + "/collection", options);
        Server = &Collection->GetVersionControlServer();
        Server->CreateTeamProject("P");
        Root = Folder.Path() + "/work";
        Ws = Server->CreateWorkspace("ws", {}, {}, {{"$/", Root, false}});
    }

    std::string Local(const std::string& serverPath) const {
        return Ws->GetLocalItemForServerItem(serverPath);
    }

    void Write(const std::string& serverPath, const std::string& content) {
        auto local = Local(serverPath);
        std::filesystem::create_directories(std::filesystem::path(local).parent_path());
        std::error_code ec;
        // A checked-in file is read-only, so the owner's write bit is put back first. A new file
        // does not exist yet, and ec takes that error in place of an exception.
        std::filesystem::permissions(local, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
        core::WriteFileAtomically(local, content);
    }

    int Add(const std::string& serverPath, const std::string& content, const std::string& comment = "add") {
        Write(serverPath, content);
        Ws->PendAdd(serverPath);
        return Checkin(comment);
    }
    int AddFolder(const std::string& serverPath) {
        std::filesystem::create_directories(Local(serverPath));
        Ws->PendAdd(serverPath);
        return Checkin("add folder");
    }
    // The edit is pended before the new content is written, the reverse of Add, which needs its
    // file on disk before it can pend.
    int Edit(const std::string& serverPath, const std::string& content) {
        Ws->PendEdit(serverPath);
        Write(serverPath, content);
        return Checkin("edit");
    }
    int Rename(const std::string& from, const std::string& to) {
        Ws->PendRename(from, to);
        return Checkin("rename");
    }
    int Delete(const std::string& path) {
        Ws->PendDelete(path);
        return Checkin("delete");
    }
    // No changes are named here, so the check-in takes all that the workspace has pended,
    // including what a test pended by hand before it called a helper.
    int Checkin(const std::string& comment, const std::string& author = {}) {
        WorkspaceCheckInParameters p;
        p.Comment = comment;
        p.Author = author;
        return Ws->CheckIn(p);
    }

    // Declared first and so destroyed last, after the members whose files lie in it.
    core::TemporaryFolder Folder;
    std::shared_ptr<TfsTeamProjectCollection> Collection;
    VersionControlServer* Server = nullptr;
    std::string Root;
    std::shared_ptr<Workspace> Ws;
};

} // namespace vantrel::tfs::testing
