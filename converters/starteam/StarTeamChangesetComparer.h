#pragma once

#include "converters/starteam/StarTeamChangeset.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vantrel::converters::starteam {

// The order of StarTeam changesets: by date, then by the path of the first file (segment by
// segment, the separator lowest, ignoring case, so a folder precedes its children), then by item
// id, then by dot notation. A strict weak order throughout.
class StarTeamChangesetComparer {
public:
    using ChangesetPtr = std::shared_ptr<StarTeamChangeset>;

    static const StarTeamChangesetComparer& Instance();

    // <0, 0 or >0. A changeset without files sorts before one with files of the same date.
    int Compare(const StarTeamChangeset& a, const StarTeamChangeset& b) const;
    bool operator()(const ChangesetPtr& a, const ChangesetPtr& b) const { return Compare(*a, *b) < 0; }

    // Item id, then dot notation.
    static int CompareItemOrder(const StarTeamHistoryItem& x, const StarTeamHistoryItem& y);
    // Part by part as numbers (a part that is no number counts as 0), a revision before the
    // revisions of branches made from it (1.2 < 1.2.1.1 < 1.3, 1.9 < 1.10), the texts last.
    static int CompareDotNotation(std::string_view a, std::string_view b);
    // Segment-wise, separator lowest, ignoring case; the exact texts break a tie.
    static int ComparePaths(std::string_view a, std::string_view b);

    // Sorts a list for the analysed history. The key of each changeset is computed before the
    // sort: its date; the path of the earliest revision (by dot notation) of its first file's item
    // at that date, so one item's revisions in one instant stay together and in order even across
    // a rename; the item id; the dot notation. The sort is stable.
    static void Sort(std::vector<ChangesetPtr>& changesets);

    static constexpr char PathSeparator = '\\';
};

} // namespace vantrel::converters::starteam
