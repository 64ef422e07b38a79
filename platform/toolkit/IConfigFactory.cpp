#include "platform/toolkit/IConfigFactory.h"

namespace vantrel::toolkit {

std::string_view ConfigInterfaceName(ConfigInterface requested) {
    switch (requested) {
    case ConfigInterface::VersionControlEndpoint:
        return "IVersionControlEndpoint";
    case ConfigInterface::MigrationProvider:
        return "IMigrationProvider";
    }
    return "unknown interface";
}

} // namespace vantrel::toolkit
