#pragma once

#include "platform/tfs/VersionControlServer.h"

namespace vantrel::tfs::detail {

// Raises OperationStarting now and OperationFinished when the scope ends, even on failure, so a
// caller timing operations always sees both.
class OperationScope {
public:
    OperationScope(const VersionControlServer& server, OperationType type) : m_server(server), m_type(type) {
        m_server.OperationStarting.Raise({m_type});
    }
    ~OperationScope() {
        try {
            m_server.OperationFinished.Raise({m_type});
        } catch (...) {
            // A handler's failure must not replace the operation's own outcome.
        }
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    const VersionControlServer& m_server;
    OperationType m_type;
};

} // namespace vantrel::tfs::detail
