#pragma once

#include "platform/toolkit/VersionControlMapping.h"

#include <optional>
#include <string_view>

namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::converters::tfs {

// The session's folder mapping of a source server path.
struct TFSMappingHelper {
    // The deepest mapping whose source holds the path (at a segment boundary, ignoring case:
    // $/A-old is not below $/A), or nothing when none does or that mapping is cloaked. An empty
    // path or a null session raises std::invalid_argument naming the parameter.
    static std::optional<toolkit::VersionControlMapping>
    FindMapping(std::string_view path, const toolkit::VersionControlSession* session);
    // The same look-up with cloaked mappings counted as mappings.
    static std::optional<toolkit::VersionControlMapping>
    FindMappingIncludingCloaked(std::string_view path, const toolkit::VersionControlSession* session);
};

} // namespace vantrel::converters::tfs
