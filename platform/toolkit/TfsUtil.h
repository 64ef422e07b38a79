#pragma once

#include "platform/tfs/Changeset.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::toolkit {

// Workspace and changeset helpers of the source-to-TFS migration.
class TfsUtil {
public:
    TfsUtil() = delete;

    // The workspace path of a server item; MappingNotFoundException (naming the item) when no
    // working folder maps it or a cloak hides it.
    static std::string GetLocalPathForServerItem(tfs::Workspace& workspace, const std::string& serverItem);
    // Creates the folders above a local file path.
    static void EnsurePathToFileExists(const std::string& localPath);

    // Whether a changeset was made by this system: its comment carries the comment modifier
    // that the migration appends (an empty modifier recognises nothing).
    static bool IsOurTfsChange(const tfs::Changeset& changeset, std::string_view commentModifier);
    static bool IsOurTfsChange(std::string_view comment, std::string_view commentModifier);

    // --- the workspace of a session ---
    // The workspace name of a session: readable, within the server's limits, and different for
    // different session ids.
    static std::string WorkspaceName(std::string_view sessionId);
    // The folder under the session's workspace root that holds the workspace's working folders.
    static std::string WorkspaceFolder(const std::string& workspaceRoot, std::string_view workspaceName);
    // The local folder of a mapped server path: its path below "$/" under the workspace folder.
    static std::string LocalFolderFor(const std::string& workspaceFolder, const std::string& serverPath);
    // Opens the named workspace, or creates it, and makes its working folders exactly the given
    // mappings (a cloaked mapping becomes a cloak). An existing workspace keeps its pending
    // changes, which crash recovery relies on. The workspace folder is created and marked as ours.
    static std::shared_ptr<tfs::Workspace>
    CreateWorkspace(tfs::VersionControlServer& server, const std::string& workspaceName,
                    const std::string& workspaceRoot, const std::vector<VersionControlMapping>& mappings);

    // Removes the files under the workspace's folder (created by CreateWorkspace); a folder this
    // system did not create is left alone. The workspace's pending changes are not touched.
    static void CleanWorkspaceFiles(tfs::Workspace& workspace);
};

} // namespace vantrel::toolkit
