#pragma once

#include "platform/toolkit/VersionControlMapping.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::converters::starteam {

class StarTeamHistoryItem;
class StarTeamVersionControlSession;

// Mapping questions by view name and path. Every call needs a StarTeam session: a missing
// argument or a session of another converter is an std::invalid_argument.
class StarTeamMappingHelper {
public:
    // True when the view has at least one mapping that is not cloaked.
    static bool HasActiveMapping(std::string_view viewName, toolkit::VersionControlSession* session);
    // The deepest uncloaked mapping of the item's view that covers the item's path.
    static std::optional<toolkit::VersionControlMapping>
    FindItemMapping(const StarTeamHistoryItem* item, toolkit::VersionControlSession* session);
    static std::optional<toolkit::VersionControlMapping>
    FindMapping(std::string_view path, std::string_view viewName, toolkit::VersionControlSession* session);
    // True when a mapping of that view lies strictly below the path.
    static bool IsPathMapped(std::string_view path, std::string_view viewName,
                             toolkit::VersionControlSession* session);

private:
    static StarTeamVersionControlSession& Checked(toolkit::VersionControlSession* session, const char* call);
};

} // namespace vantrel::converters::starteam
