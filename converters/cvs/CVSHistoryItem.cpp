/*
 * Formats a CVS revision for the log and copies its CVS-specific fields on top of the common ones.
 */
#include "converters/cvs/CVSHistoryItem.h"

#include "converters/cvs/CVSChangeset.h"

namespace vantrel::converters::cvs {

std::string CVSHistoryItem::ToString() const {
    return Name() + " " + Revision() + " (" + (Branch().empty() ? std::string("trunk") : Branch()) + ") " +
           Date().ToIsoString();
}

void CVSHistoryItem::CopyProperties(const CVSHistoryItem& other) {
    CommonHistoryItem::CopyProperties(other);
    State = other.State;
    CommitId = other.CommitId;
    LinesAdded = other.LinesAdded;
    LinesRemoved = other.LinesRemoved;
    IsOrphan = other.IsOrphan;
    LineEndings = other.LineEndings;
    // These are weak references, so the copy names the same tags without keeping any alive.
    m_tags = other.m_tags;
    m_branchPoints = other.m_branchPoints;
}

} // namespace vantrel::converters::cvs
