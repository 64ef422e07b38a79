#pragma once

#include "platform/tfs/WorkspaceCheckInParameters.h"
#include "platform/tfs/detail/WorkspaceData.h"

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::tfs::detail {

// Turns pending changes into one changeset: validates everything first, writes the contents, then
// the changeset and its rows in one transaction, so a failure or a crash leaves the store as it was.
class CheckinWriter {
public:
    CheckinWriter(VersionControlServer& server, WorkspaceData& workspace)
        : m_server(server), m_ws(workspace) {}
    int CheckIn(const WorkspaceCheckInParameters& parameters);

private:
    VersionControlServer& m_server;
    WorkspaceData& m_ws;
};

} // namespace vantrel::tfs::detail
