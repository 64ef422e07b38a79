#pragma once

#include "platform/toolkit/IVersionControlEndpoint.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::tfs {
class TfsTeamProjectCollection;
class VersionControlServer;
class Workspace;
} // namespace vantrel::tfs

namespace vantrel::toolkit {

// The TFS end of a session, from the session's target element and the configuration's
// server list: which collection, and the workspace (name and local root folder) the
// migration pends its changes in. The collection is opened, and the workspace created, on
// first use, so that loading a configuration connects to nothing.
class TfsVersionControlTargetEndpoint : public IVersionControlEndpoint {
public:
    TfsVersionControlTargetEndpoint(std::string serverName, std::string uri, bool useStoredCredentials,
                                    std::string workspaceName, std::string workspaceRoot);
    ~TfsVersionControlTargetEndpoint() override;

    // The collection URI the server name stands for.
    const std::string& Uri() const { return m_uri; }
    bool UseStoredCredentials() const { return m_useStoredCredentials; }
    const std::string& WorkspaceName() const { return m_workspaceName; }
    const std::string& WorkspaceRoot() const { return m_workspaceRoot; }

    // The collection and its version-control client (opened on first call; a missing
    // collection is a MigrationException naming the server and its URI).
    tfs::TfsTeamProjectCollection& Collection();
    tfs::VersionControlServer& TfsClient();
    // The session's workspace: the one installed with SetWorkspace, else the workspace of that
    // name on the server, created (without working folders) when it does not exist.
    tfs::Workspace& Workspace();
    void SetWorkspace(std::shared_ptr<tfs::Workspace> workspace);
    // Uses an open collection instead of opening the URI (tests, tools).
    void SetCollection(std::shared_ptr<tfs::TfsTeamProjectCollection> collection);

private:
    std::string m_uri;
    bool m_useStoredCredentials;
    std::string m_workspaceName;
    std::string m_workspaceRoot;
    std::mutex m_lock;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
    std::shared_ptr<tfs::Workspace> m_workspace;
};

} // namespace vantrel::toolkit
