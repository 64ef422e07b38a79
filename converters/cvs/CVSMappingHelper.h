#pragma once

#include "platform/toolkit/VersionControlMapping.h"

#include <optional>
#include <string>

namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::converters::cvs {

class CVSHistoryItem;

// The folder-mapping look-ups of the CVS analysis. CVS mappings are per branch: a source
// "BR:/path" maps the branch BR, "*:/path" every branch without mappings of its own, a plain
// source the trunk (the session's per-branch mapping table).
class CVSMappingHelper {
public:
    // Whether the branch has at least one mapping, cloaked ones included. A missing session or a
    // session of another converter is std::invalid_argument.
    static bool IsBranchMapped(const std::string& branch, const toolkit::VersionControlSession* session);
    // The uncloaked mapping of the item's path on the item's branch, or nothing. An item without a
    // name, a missing session and a session of another converter are std::invalid_argument.
    static std::optional<toolkit::VersionControlMapping>
    FindMapping(const CVSHistoryItem* item, const toolkit::VersionControlSession* session);
};

} // namespace vantrel::converters::cvs
