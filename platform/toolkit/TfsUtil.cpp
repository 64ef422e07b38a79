/*
 * Prepares the local side of a migration: names a session's workspace, lays out its folders on
 * disk, aligns its mappings with the configuration and clears its files. The workspace name leads
 * to a workspace folder, and each mapped server path to a folder below that one. CreateWorkspace
 * marks the workspace folder as belonging to this system, and CleanWorkspaceFiles later deletes
 * only beneath such a mark. The class keeps no state; what lasts is on the server and on disk.
 */
#include "platform/toolkit/TfsUtil.h"

#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>

namespace vantrel::toolkit {

namespace {

// Server workspace names allow letters, digits and a few marks, up to 64 characters.
constexpr std::size_t MaxWorkspaceName = 64;

} // namespace

std::string TfsUtil::GetLocalPathForServerItem(tfs::Workspace& workspace, const std::string& serverItem) {
    return workspace.GetLocalItemForServerItem(serverItem);
}

void TfsUtil::EnsurePathToFileExists(const std::string& localPath) {
    const auto parent = std::filesystem::path(localPath).parent_path();
    std::error_code error;
    // A bare file name has an empty parent and needs no folder. The error-code overload reports a
    // failed check as false, so the creation call then decides the outcome.
    if (!parent.empty() && !std::filesystem::is_directory(parent, error)) {
        core::CreateDirectories(parent.string());
    }
}

bool TfsUtil::IsOurTfsChange(std::string_view comment, std::string_view commentModifier) {
    // Searching for an empty string succeeds at position 0 of any comment, so without the first
    // test an empty modifier would claim every changeset.
    return !commentModifier.empty() && comment.find(commentModifier) != std::string_view::npos;
}

bool TfsUtil::IsOurTfsChange(const tfs::Changeset& changeset, std::string_view commentModifier) {
    return IsOurTfsChange(changeset.Comment, commentModifier);
}

std::string TfsUtil::WorkspaceName(std::string_view sessionId) {
    // Readable head, then a hash of the whole id so that ids differing only in dropped
    // characters still get different names.
    std::string head = "Vantrel_";
    for (unsigned char c : sessionId) {
        // The suffix is an underscore plus eight hex digits, 9 characters, so the head stops at 55
        // and the full name at 64. The prefix takes 8 of those, which leaves room for 47
        // characters of the session id.
        if (head.size() >= MaxWorkspaceName - 9) {
            break;
        }
        head += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    }
    char hash[16];
    // Hashes the untouched id, not the head, so characters that were replaced or cut off still
    // influence the name.
    std::snprintf(hash, sizeof hash, "_%08x", core::Fnv1a32(sessionId));
    return head + hash;
}

std::string TfsUtil::WorkspaceFolder(const std::string& workspaceRoot, std::string_view workspaceName) {
    return core::SafeJoin(workspaceRoot, core::FileSafeName(workspaceName));
}

std::string TfsUtil::LocalFolderFor(const std::string& workspaceFolder, const std::string& serverPath) {
    const auto normalized = tfs::VersionControlPath::Normalize(serverPath);
    // "$/Proj/a" -> "Proj/a"; SafeJoin refuses ".." and keeps the result under the folder.
    return core::SafeJoin(workspaceFolder, std::string_view(normalized).substr(2));
}

std::shared_ptr<tfs::Workspace> TfsUtil::CreateWorkspace(tfs::VersionControlServer& server,
                                                         const std::string& workspaceName,
                                                         const std::string& workspaceRoot,
                                                         const std::vector<VersionControlMapping>& mappings) {
    const auto folder = WorkspaceFolder(workspaceRoot, workspaceName);
    core::CreateDirectories(folder);
    // The mark must be in place before files arrive, since CleanWorkspaceFiles skips folders that
    // have no marked folder at or above them.
    if (!core::IsFolderOurs(folder)) {
        core::MarkFolderAsOurs(folder);
    }

    std::vector<tfs::WorkingFolder> wanted;
    for (const auto& mapping : mappings) {
        const auto serverPath = tfs::VersionControlPath::Normalize(mapping.Target);
        if (mapping.Cloak) {
            // A cloak hides a server path and so has no local folder; its local path stays empty.
            wanted.push_back({serverPath, {}, true});
        } else {
            wanted.push_back({serverPath, LocalFolderFor(folder, serverPath), false});
        }
    }

    auto workspace = server.TryGetWorkspace(workspaceName);
    if (!workspace) {
        workspace = server.CreateWorkspace(workspaceName, {}, "Vantrel migration workspace");
    }
    // Stale mappings go first, so a server path whose local folder or cloak state changed is
    // released before its new form is added. Mappings that match in all three values are left
    // alone rather than recreated.
    for (const auto& existing : workspace->Folders()) {
        const bool keep = std::any_of(wanted.begin(), wanted.end(), [&](const tfs::WorkingFolder& w) {
            return tfs::VersionControlPath::Equals(w.ServerItem, existing.ServerItem) &&
                   w.LocalItem == existing.LocalItem && w.IsCloaked == existing.IsCloaked;
        });
        if (!keep) {
            workspace->DeleteMapping(existing);
        }
    }
    // Read again after the deletions, so the comparison below sees the mappings that remain.
    const auto current = workspace->Folders();
    for (const auto& w : wanted) {
        const bool present =
            std::any_of(current.begin(), current.end(), [&](const tfs::WorkingFolder& existing) {
                return tfs::VersionControlPath::Equals(w.ServerItem, existing.ServerItem) &&
                       w.LocalItem == existing.LocalItem && w.IsCloaked == existing.IsCloaked;
            });
        if (!present) {
            if (!w.IsCloaked) {
                core::CreateDirectories(w.LocalItem);
            }
            workspace->CreateMapping(w);
        }
    }
    return workspace;
}

// Climbs from each working folder to the closest marked folder and empties that one. For a mapping
// to `/w/ws/Proj/a` with the mark on `/w/ws`, everything under `/w/ws` goes, including files of
// sibling mappings.
void TfsUtil::CleanWorkspaceFiles(tfs::Workspace& workspace) {
    std::set<std::string> cleaned;
    for (const auto& folder : workspace.Folders()) {
        if (folder.IsCloaked || folder.LocalItem.empty()) {
            continue;
        }
        // The nearest folder above the working folder that this system created and marked.
        for (auto path = std::filesystem::path(folder.LocalItem);
             path.has_parent_path() && path != path.parent_path(); path = path.parent_path()) {
            if (std::filesystem::is_directory(path) && core::IsFolderOurs(path.string())) {
                // Several mappings usually share one workspace folder; the set makes sure it is
                // emptied once per call.
                if (cleaned.insert(path.string()).second) {
                    core::RemoveTreeContents(path.string());
                }
                break;
            }
        }
    }
}

} // namespace vantrel::toolkit
