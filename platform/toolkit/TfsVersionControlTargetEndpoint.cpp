/*
 * Gives a session lazy access to its TFS collection, version control client and workspace.
 * Collection opens the connection on first use, TfsClient goes through it, and Workspace builds on
 * TfsClient. One mutex guards both cached objects, which are kept until a setter replaces them.
 * The accessors return references to objects the endpoint holds, so callers should not keep them
 * across a setter call.
 */
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"

#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

namespace vantrel::toolkit {

TfsVersionControlTargetEndpoint::TfsVersionControlTargetEndpoint(std::string serverName, std::string uri,
                                                                 bool useStoredCredentials,
                                                                 std::string workspaceName,
                                                                 std::string workspaceRoot)
    : m_uri(std::move(uri)), m_useStoredCredentials(useStoredCredentials),
      m_workspaceName(std::move(workspaceName)), m_workspaceRoot(std::move(workspaceRoot)) {
    SetServer(std::move(serverName));
}

TfsVersionControlTargetEndpoint::~TfsVersionControlTargetEndpoint() = default;

tfs::TfsTeamProjectCollection& TfsVersionControlTargetEndpoint::Collection() {
    std::lock_guard guard(m_lock);
    if (!m_collection) {
        // An empty URI means the server name was not resolved from the configuration; it is
        // reported here, on first use, rather than at construction.
        if (m_uri.empty()) {
            throw MigrationException("The TFS server '" + Server() +
                                     "' of the session's target is not in the configuration's server list.");
        }
        try {
            // If opening throws, the cached pointer stays null, so a later call tries again.
            m_collection = tfs::TfsTeamProjectCollection::Open(m_uri);
        } catch (const std::exception& e) {
            throw MigrationException("The TFS server '" + Server() + "' (" + m_uri +
                                         ") cannot be opened: " + e.what(),
                                     std::current_exception());
        }
    }
    return *m_collection;
}

tfs::VersionControlServer& TfsVersionControlTargetEndpoint::TfsClient() {
    return Collection().GetVersionControlServer();
}

tfs::Workspace& TfsVersionControlTargetEndpoint::Workspace() {
    // Must come before the lock: TfsClient locks the same non-recursive mutex inside Collection,
    // so calling it with the lock held would deadlock.
    tfs::VersionControlServer& server = TfsClient();
    std::lock_guard guard(m_lock);
    if (!m_workspace) {
        std::string name = m_workspaceName;
        // Falls back from the configured name to the session id, and to a fixed name when the
        // endpoint has no session.
        if (name.empty()) {
            name = Session() ? Session()->Id() : std::string("migration");
        }
        m_workspace = server.TryGetWorkspace(name);
        if (!m_workspace) {
            m_workspace = server.CreateWorkspace(name);
        }
    }
    return *m_workspace;
}

// Passing null clears the cache, and the next Workspace call looks the workspace up by name again.
void TfsVersionControlTargetEndpoint::SetWorkspace(std::shared_ptr<tfs::Workspace> workspace) {
    std::lock_guard guard(m_lock);
    m_workspace = std::move(workspace);
}

void TfsVersionControlTargetEndpoint::SetCollection(
    std::shared_ptr<tfs::TfsTeamProjectCollection> collection) {
    std::lock_guard guard(m_lock);
    m_collection = std::move(collection);
    // The cached workspace came from the previous collection, so it is dropped. A workspace meant
    // for the new collection must therefore be installed after this call.
    m_workspace.reset();
}

} // namespace vantrel::toolkit
