/*
 * Finds the folder mapping of a Subversion path by checking the arguments and leaving the lookup
 * itself to the Subversion session.
 */
#include "converters/subversion/SVNMappingHelper.h"

#include "converters/subversion/SVNVersionControlSession.h"

#include <stdexcept>
#include <string>

namespace vantrel::converters::subversion {

std::optional<toolkit::VersionControlMapping>
SVNMappingHelper::FindMapping(std::string_view path, const toolkit::VersionControlSession* session) {
    if (path.empty()) {
        throw std::invalid_argument("FindMapping needs a Subversion path (path is empty).");
    }
    // Has to come before the cast: a null session would also cast to null, and the message there
    // calls Id() on it.
    if (!session) {
        throw std::invalid_argument("FindMapping needs a session (session is missing).");
    }
    const auto* svnSession = dynamic_cast<const SVNVersionControlSession*>(session);
    if (!svnSession) {
        throw std::invalid_argument("FindMapping needs a Subversion session, but session '" + session->Id() +
                                    "' belongs to another converter.");
    }
    return svnSession->GetMappingForPath(path, false);
}

} // namespace vantrel::converters::subversion
