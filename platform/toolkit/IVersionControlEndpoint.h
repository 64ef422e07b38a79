#pragma once

#include "platform/toolkit/IConfigFactory.h"

#include <string>

namespace vantrel::toolkit {

class VersionControlSession;

// One end of a session: the source system (made by the plug-in from the source element) or
// the TFS target (made by the framework from the target element).
class IVersionControlEndpoint : public ConfigObject {
public:
    // The server attribute of the endpoint's element.
    const std::string& Server() const { return m_server; }
    void SetServer(std::string server) { m_server = std::move(server); }

    // The session the endpoint serves; set by the framework when it builds the session.
    VersionControlSession* Session() const { return m_session; }
    virtual void AttachSession(VersionControlSession* session) { m_session = session; }

private:
    std::string m_server;
    VersionControlSession* m_session = nullptr;
};

} // namespace vantrel::toolkit
