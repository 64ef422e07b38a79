#pragma once

#include "converters/starteam/StarTeamChangeset.h"
#include "framework/ConversionIdMap.h"

#include <cstdint>

namespace vantrel::converters::starteam {

// Item id → the dated (parent folder id, name, changeset) entries from which an item's path at
// any date is composed. Every id but -1 (the parent of a root folder) names an item.
class StarTeamIdMap
    : public framework::ConversionIdMap<std::int32_t, StarTeamChangeset, StarTeamHistoryItem> {
public:
    static constexpr const char* Separator = "\\";

    StarTeamIdMap() : ConversionIdMap(Separator) {}
    bool IsIdValid(const std::int32_t& id) const override { return id != -1; }
};

} // namespace vantrel::converters::starteam
