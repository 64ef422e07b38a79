#pragma once

#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/IVersionControlEndpoint.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::runner::demo {

// The source endpoint of the demo converter: a TFS collection store named by the source
// element's Server attribute (a file:/// URI or a folder). The collection is opened on first use,
// so that loading a configuration touches nothing.
class DemoProvider : public toolkit::IVersionControlEndpoint {
public:
    // `xml` is the session's Source element.
    explicit DemoProvider(const std::string& xml);

    const std::string& CollectionUri() const { return m_uri; }
    // Opens the collection (a MigrationException naming it when it cannot be opened).
    tfs::VersionControlServer& SourceServer();

private:
    std::string m_uri;
    std::mutex m_lock;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
};

} // namespace vantrel::runner::demo
