/*
 * Creates the source endpoint or the session, depending on the interface asked for; the XML goes
 * only to the endpoint, while the session is built without it, and any other interface yields
 * null.
 */
#include "converters/tfs/TFSProviderFactory.h"

#include "converters/tfs/TFSProvider.h"
#include "converters/tfs/TFSVersionControlSession.h"

namespace vantrel::converters::tfs {

std::unique_ptr<toolkit::ConfigObject> TFSProviderFactory::CreateInstance(toolkit::ConfigInterface requested,
                                                                          const std::string& xml) {
    switch (requested) {
    case toolkit::ConfigInterface::VersionControlEndpoint:
        return std::make_unique<TFSProvider>(xml);
    case toolkit::ConfigInterface::MigrationProvider:
        return std::make_unique<TFSVersionControlSession>();
    }
    return nullptr;
}

} // namespace vantrel::converters::tfs
