/*
 * Reads the source collection's address from the configuration and opens the collection when it is
 * first asked for. The constructor checks the XML and settles the URI without touching the
 * collection; SourceServer then opens it once and reuses it.
 */
#include "runner/demo/DemoProvider.h"

#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"

#include <pugixml.hpp>

namespace vantrel::runner::demo {

DemoProvider::DemoProvider(const std::string& xml) {
    pugi::xml_document document;
    if (!document.load_string(xml.c_str())) {
        throw toolkit::MigrationException("the demo converter's Source element is not well-formed XML");
    }
    const std::string server = document.document_element().attribute("Server").as_string();
    // A missing attribute also reads as an empty string, so both cases end here.
    if (server.empty()) {
        throw toolkit::MigrationException(
            "the demo converter's Source element names no collection: set its Server attribute");
    }
    SetServer(server);
    m_uri = core::StartsWithIgnoreCase(server, "file://")
                ? server
                : tfs::TfsTeamProjectCollection::FolderToUri(server);
}

tfs::VersionControlServer& DemoProvider::SourceServer() {
    std::lock_guard guard(m_lock);
    // Under the lock, so that threads asking at the same time share one collection. A failed open
    // leaves the pointer null, and the next call tries again.
    if (!m_collection) {
        try {
            m_collection = tfs::TfsTeamProjectCollection::Open(m_uri);
        } catch (const std::exception& e) {
            throw toolkit::MigrationException("The source collection '" + m_uri +
                                              "' could not be opened: " + e.what());
        }
    }
    return m_collection->GetVersionControlServer();
}

} // namespace vantrel::runner::demo
