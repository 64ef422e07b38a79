#pragma once

#include "framework/CommonHistoryItem.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::cvs {

class CVSChangeset;
struct CVSBranch;
struct CVSTag;

// One revision of one CVS file. Deletion is told by State (the log's "dead") and by the change
// kinds, not by IsDeleted, which stays false.
class CVSHistoryItem : public framework::CommonHistoryItem<CVSHistoryItem, CVSChangeset> {
public:
    // The state the log gives a removed revision.
    static constexpr const char* DeadState = "dead";

    CVSHistoryItem() = default;

    std::string State;
    std::string CommitId;
    std::int32_t LinesAdded = 0;
    std::int32_t LinesRemoved = 0;
    bool IsOrphan = false;
    toolkit::LineEndingType LineEndings = toolkit::LineEndingType::Default;

    // The tags naming this revision and the branches sprouting from it, held by the analysis
    // provider; an entry whose tag or branch is gone reads as null.
    std::vector<std::weak_ptr<CVSTag>>& Tags() { return m_tags; }
    const std::vector<std::weak_ptr<CVSTag>>& Tags() const { return m_tags; }
    std::vector<std::weak_ptr<CVSBranch>>& BranchPoints() { return m_branchPoints; }
    const std::vector<std::weak_ptr<CVSBranch>>& BranchPoints() const { return m_branchPoints; }

    bool IsDead() const { return State == DeadState; }

    // "NAME REVISION (BRANCH) DATE", for message-log entries.
    std::string ToString() const;

    void CopyProperties(const CVSHistoryItem& other) override;

private:
    std::vector<std::weak_ptr<CVSTag>> m_tags;
    std::vector<std::weak_ptr<CVSBranch>> m_branchPoints;
};

} // namespace vantrel::converters::cvs
