#pragma once

#include "converters/cvs/CVSHistoryItem.h"
#include "framework/CommonChangeset.h"

namespace vantrel::converters::cvs {

// A CVS changeset: one or more file revisions (File), a tag (Tag) or a branch's creation
// (Branch). Files are kept in name order, in which the identifier is computed.
class CVSChangeset : public framework::CommonChangeset<CVSChangeset, CVSHistoryItem> {
public:
    CVSChangeset() = default;

protected:
    void SortFiles() override;
};

} // namespace vantrel::converters::cvs
