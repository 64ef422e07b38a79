#include "converters/starteam/StarTeamHistoryItem.h"

#include "platform/starteam/Item.h"

namespace vantrel::converters::starteam {

void StarTeamHistoryItem::CopyStarTeamIds(const vantrel::starteam::Item& item) {
    DotNotation = item.DotNotation();
    SetRevision(DotNotation);
    ItemId = item.ItemID();
    ObjectId = item.ObjectID();
    RootObjectId = item.RootObjectID();
    ViewVersion = item.ViewVersion();
}

void StarTeamHistoryItem::CopyStarTeamIds(const StarTeamHistoryItem& other) {
    DotNotation = other.DotNotation;
    ItemId = other.ItemId;
    ObjectId = other.ObjectId;
    RootObjectId = other.RootObjectId;
    ViewVersion = other.ViewVersion;
}

void StarTeamHistoryItem::CopyProperties(const StarTeamHistoryItem& other) {
    CommonHistoryItem::CopyProperties(other);
    CopyStarTeamIds(other);
    ParentFolderId = other.ParentFolderId;
}

std::string StarTeamHistoryItem::ToString() const {
    return Name() + " (item " + std::to_string(ItemId) + ") " + Revision() + " in " + Branch();
}

} // namespace vantrel::converters::starteam
