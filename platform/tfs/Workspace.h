#pragma once

#include "platform/tfs/Conflict.h"
#include "platform/tfs/Enums.h"
#include "platform/tfs/PendingChange.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/tfs/WorkingFolder.h"
#include "platform/tfs/WorkspaceCheckInParameters.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::tfs {

class VersionControlServer;

struct GetStatus {
    int NumOperations = 0;
    int NumFailures = 0;
    int NumConflicts = 0;
};

// A workspace: working folders on disk and the changes pended in them. Stored in the collection,
// so pending changes survive the process. Pend calls take a server path ("$/...") or a local path
// under a working folder. A failing item is reported through the server's NonFatalError (or thrown
// when no handler is connected); the call returns how many changes it pended.
class Workspace {
public:
    Workspace(tfs::VersionControlServer& server, std::string name);

    const std::string& Name() const { return m_name; }
    std::string OwnerName() const;
    tfs::VersionControlServer& VersionControlServer() { return m_server; }

    // --- working folders ---
    std::vector<WorkingFolder> Folders() const;
    void CreateMapping(const WorkingFolder& folder);
    void Map(const std::string& serverItem, const std::string& localItem) {
        CreateMapping({serverItem, localItem, false});
    }
    void Cloak(const std::string& serverItem) { CreateMapping({serverItem, {}, true}); }
    void DeleteMapping(const WorkingFolder& folder);
    // Deepest working folder wins; a cloak (or no mapping) raises MappingNotFoundException.
    std::string GetLocalItemForServerItem(const std::string& serverItem) const;
    std::string GetLocalPathForServerItem(const std::string& serverItem) const {
        return GetLocalItemForServerItem(serverItem);
    }
    std::optional<std::string> TryGetLocalItemForServerItem(const std::string& serverItem) const;
    std::string GetServerItemForLocalItem(const std::string& localItem) const;
    bool IsServerPathMapped(const std::string& serverItem) const;

    // --- pending ---
    int PendAdd(const std::string& path, bool recursive = false);
    int PendEdit(const std::string& path, RecursionType recursion = RecursionType::None);
    int PendDelete(const std::string& path, RecursionType recursion = RecursionType::Full);
    // A batch in one request (one store transaction), as a batching caller sends them.
    int PendAdd(const std::vector<std::string>& paths, bool recursive = false);
    int PendEdit(const std::vector<std::string>& paths, RecursionType recursion = RecursionType::None);
    int PendDelete(const std::vector<std::string>& paths, RecursionType recursion = RecursionType::Full);
    int PendRename(const std::string& oldPath, const std::string& newPath);
    // A folder branch takes its whole subtree at the version; with RecursionType::None only the
    // folder itself, so that its items can be branched one by one from versions of their own.
    int PendBranch(const std::string& sourcePath, const std::string& targetPath, const VersionSpec& version,
                   RecursionType recursion = RecursionType::Full);
    // Pends the source's changes of versionFrom..versionTo onto the target (content of versionTo).
    int PendMerge(const std::string& sourcePath, const std::string& targetPath,
                  const VersionSpec& versionFrom, const VersionSpec& versionTo,
                  RecursionType recursion = RecursionType::Full, MergeOptions options = MergeOptions::None);
    // Brings back the deleted item (path, deletionId), at newPath when given.
    int PendUndelete(const std::string& path, int deletionId, const std::string& newPath = {});

    // Ordered by pending order.
    std::vector<PendingChange> GetPendingChanges() const;
    std::vector<PendingChange> GetPendingChanges(const std::string& path,
                                                 RecursionType recursion = RecursionType::Full) const;
    int Undo(const std::vector<PendingChange>& changes);
    int Undo(const std::string& path, RecursionType recursion = RecursionType::Full);
    int UndoAll();

    // --- get ---
    // Writes the server state at the version under the path into the working folders (files
    // read-only) and removes what the workspace holds there that does not exist at that version;
    // changeset 1 therefore clears the path. A writable local file is a conflict unless Overwrite.
    GetStatus Get(const std::vector<std::string>& paths, const VersionSpec& version, RecursionType recursion,
                  GetOptions options);
    GetStatus Get(const VersionSpec& version, GetOptions options); // every working folder
    GetStatus Get() { return Get(VersionSpec::Latest(), GetOptions::None); }

    std::vector<tfs::Conflict> QueryConflicts(const std::vector<std::string>& paths, bool recursive) const;
    void ResolveConflict(tfs::Conflict& conflict);

    // --- check-in ---
    // One transaction: contents, then the changeset and its rows. Returns the new changeset number.
    int CheckIn(const WorkspaceCheckInParameters& parameters);
    int CheckIn(const std::vector<PendingChange>& changes, const std::string& comment);

private:
    tfs::VersionControlServer& m_server;
    std::string m_name;
};

} // namespace vantrel::tfs
