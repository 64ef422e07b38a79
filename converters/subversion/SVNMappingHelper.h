#pragma once

#include "platform/toolkit/VersionControlMapping.h"

#include <optional>
#include <string_view>

namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::converters::subversion {

// The folder mapping of a Subversion path, for the change algorithms and the engines.
class SVNMappingHelper {
public:
    // The deepest mapping of the session for the path, or nothing when there is none or the
    // deepest one is cloaked. An empty path, a missing session and a session of another converter
    // are std::invalid_argument errors that say which.
    static std::optional<toolkit::VersionControlMapping>
    FindMapping(std::string_view path, const toolkit::VersionControlSession* session);
};

} // namespace vantrel::converters::subversion
