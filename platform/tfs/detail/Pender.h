#pragma once

#include "platform/tfs/Enums.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/tfs/detail/WorkspaceData.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::tfs::detail {

// The pend requests of one workspace. Each item is tried on its own: a failing item is reported
// through the server (NonFatalError) and the others go on. Callers hold the store's lock.
class Pender {
public:
    Pender(VersionControlServer& server, WorkspaceData& workspace) : m_server(server), m_ws(workspace) {}

    int Add(const std::string& path, bool recursive);
    int Edit(const std::string& path, RecursionType recursion);
    int Delete(const std::string& path, RecursionType recursion);
    int Rename(const std::string& oldPath, const std::string& newPath);
    int Branch(const std::string& source, const std::string& target, const VersionSpec& version,
               RecursionType recursion = RecursionType::Full);
    int Merge(const std::string& source, const std::string& target, const VersionSpec& from,
              const VersionSpec& to, RecursionType recursion, MergeOptions options = MergeOptions::None);
    int Undelete(const std::string& path, int deletionId, const std::string& newPath);
    int Undo(const std::vector<PendingRow>& rows);

private:
    // Runs one item's request; a VersionControlException becomes a reported failure.
    int Try(RequestType request, const std::function<int()>& body);
    void CheckTeamProject(const std::string& path);
    bool FolderShown(const std::string& path);
    // Pends adds for missing parent folders of path (their local folders are created).
    int EnsureParent(const std::string& path);
    void CheckFree(const std::string& path, int itemId);
    void RebasePending(const std::string& from, const std::string& to, int exceptId);
    struct Related {
        std::string Path; // where the workspace shows it
        int ItemId = 0;
    };
    // The live item at or below `root` that was branched from the item, or that the item was
    // branched from.
    std::optional<Related> RelatedTarget(int sourceItemId, const std::string& root);
    // The first changeset in first..last that changed the source item and has not reached the
    // target item yet (through a merge recorded into it, or through the branch between the two);
    // none when there is nothing to merge. A target of 0 (new to the target) takes every change.
    std::optional<int> FirstUnmerged(int sourceItemId, int targetItemId, int first, int last);

    VersionControlServer& m_server;
    WorkspaceData& m_ws;
    std::string m_project; // the team project (as the request names it) that the last check found
    // Set by Add: a Pender serves one request, and only an add request may trust m_shownFolders.
    bool m_adding = false;
    std::set<std::string> m_shownFolders; // folder keys an add request found shown (or pended)
};

} // namespace vantrel::tfs::detail
