#include "converters/starteam/StarTeamMappingHelper.h"

#include "converters/starteam/StarTeamHistoryItem.h"
#include "converters/starteam/StarTeamVersionControlSession.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel::converters::starteam {

StarTeamVersionControlSession& StarTeamMappingHelper::Checked(toolkit::VersionControlSession* session,
                                                              const char* call) {
    if (!session)
        throw std::invalid_argument(std::string(call) + " needs a session.");
    auto* starTeam = dynamic_cast<StarTeamVersionControlSession*>(session);
    if (!starTeam)
        throw std::invalid_argument(std::string(call) +
                                    " needs a StarTeam session; it was given a session of "
                                    "another converter.");
    return *starTeam;
}

bool StarTeamMappingHelper::HasActiveMapping(std::string_view viewName,
                                             toolkit::VersionControlSession* session) {
    if (viewName.empty())
        throw std::invalid_argument("HasActiveMapping needs a view name.");
    const auto mappings = Checked(session, "HasActiveMapping").GetBranchMappings(viewName);
    return std::any_of(mappings.begin(), mappings.end(),
                       [](const toolkit::VersionControlMapping& mapping) { return !mapping.Cloak; });
}

std::optional<toolkit::VersionControlMapping>
StarTeamMappingHelper::FindItemMapping(const StarTeamHistoryItem* item,
                                       toolkit::VersionControlSession* session) {
    if (!item)
        throw std::invalid_argument("FindItemMapping needs an item.");
    if (item->Name().empty())
        throw std::invalid_argument("FindItemMapping needs an item with a name.");
    return FindMapping(item->Name(), item->Branch(), session);
}

std::optional<toolkit::VersionControlMapping>
StarTeamMappingHelper::FindMapping(std::string_view path, std::string_view viewName,
                                   toolkit::VersionControlSession* session) {
    if (path.empty())
        throw std::invalid_argument("FindMapping needs a path.");
    if (viewName.empty())
        throw std::invalid_argument("FindMapping needs a view name.");
    return Checked(session, "FindMapping").GetMappingForPath(path, viewName);
}

bool StarTeamMappingHelper::IsPathMapped(std::string_view path, std::string_view viewName,
                                         toolkit::VersionControlSession* session) {
    if (path.empty())
        throw std::invalid_argument("IsPathMapped needs a path.");
    if (viewName.empty())
        throw std::invalid_argument("IsPathMapped needs a view name.");
    return Checked(session, "IsPathMapped").IsFolderMapped(path, viewName);
}

} // namespace vantrel::converters::starteam
