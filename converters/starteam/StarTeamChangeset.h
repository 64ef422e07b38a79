#pragma once

#include "converters/starteam/StarTeamHistoryItem.h"
#include "framework/CommonChangeset.h"

namespace vantrel::converters::starteam {

// A StarTeam changeset: File (a change of items in one view), Tag (a label; Name is the label's
// name) or Branch (a child view's copy of items; Name is the view's name). Files are kept in
// ordinal path order, in which the identifier is computed.
class StarTeamChangeset : public framework::CommonChangeset<StarTeamChangeset, StarTeamHistoryItem> {
public:
    StarTeamChangeset() = default;

protected:
    void SortFiles() override;
};

} // namespace vantrel::converters::starteam
