#pragma once

#include "framework/CommonHistoryItem.h"

#include <cstdint>
#include <string>

namespace vantrel::starteam {
class Item;
}

namespace vantrel::converters::starteam {

class StarTeamChangeset;

// One revision of one StarTeam item (file or folder) in one view. Name is the item's full path
// in the view, Branch the view's name, Revision the dot notation.
class StarTeamHistoryItem : public framework::CommonHistoryItem<StarTeamHistoryItem, StarTeamChangeset> {
public:
    StarTeamHistoryItem() = default;

    std::int32_t ItemId = 0;
    // The folder that holds the item, where a folder or label listing told it; -1 when not known.
    std::int32_t ParentFolderId = -1;
    // The per-view revision counter that check-out takes.
    std::int32_t ViewVersion = 0;
    // Shared by every branched copy of one item.
    std::int32_t RootObjectId = 0;
    std::int32_t ObjectId = 0;
    std::string DotNotation;

    // Dot notation, item id, object id, root object id and view version of a client item (the
    // revision becomes the dot notation), or of another history item.
    void CopyStarTeamIds(const vantrel::starteam::Item& item);
    void CopyStarTeamIds(const StarTeamHistoryItem& other);

    void CopyProperties(const StarTeamHistoryItem& other) override;

    // "NAME (item ID) REVISION in VIEW", for traces and message-log entries.
    std::string ToString() const;
};

} // namespace vantrel::converters::starteam
