/*
 * Answers branch and path mapping questions from the CVS session's own tables, after one shared
 * check has turned the general session pointer into a CVS one or thrown.
 */
#include "converters/cvs/CVSMappingHelper.h"

#include "converters/cvs/CVSHistoryItem.h"
#include "converters/cvs/CVSVersionControlSession.h"

#include <stdexcept>

namespace vantrel::converters::cvs {

namespace {

const CVSVersionControlSession& CvsSession(const toolkit::VersionControlSession* session,
                                           const char* operation) {
    if (!session) {
        throw std::invalid_argument(std::string(operation) + " needs a session (session is missing).");
    }
    // The cast gives null for a session of another type. The message then reads that session's id,
    // so a null session has to be ruled out first.
    const auto* cvsSession = dynamic_cast<const CVSVersionControlSession*>(session);
    if (!cvsSession) {
        throw std::invalid_argument(std::string(operation) + " needs a CVS session, but session '" +
                                    session->Id() + "' belongs to another converter.");
    }
    return *cvsSession;
}

} // namespace

bool CVSMappingHelper::IsBranchMapped(const std::string& branch,
                                      const toolkit::VersionControlSession* session) {
    return !CvsSession(session, "IsBranchMapped").GetBranchMappings(branch).empty();
}

std::optional<toolkit::VersionControlMapping>
CVSMappingHelper::FindMapping(const CVSHistoryItem* item, const toolkit::VersionControlSession* session) {
    if (!item) {
        throw std::invalid_argument("FindMapping needs a history item (item is missing).");
    }
    if (item->Name().empty()) {
        throw std::invalid_argument("FindMapping needs a history item with a name (" + item->ToString() +
                                    ").");
    }
    // The session is checked only here, so a bad item is reported first when both arguments are
    // wrong.
    return CvsSession(session, "FindMapping").GetMappingForPath(item->Name(), item->Branch());
}

} // namespace vantrel::converters::cvs
