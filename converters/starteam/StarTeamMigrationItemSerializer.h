#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <memory>
#include <string>

namespace vantrel::converters::starteam {

// Stores StarTeamMigrationItem records with their actions, as XML (see StarTeamMigrationItem).
class StarTeamMigrationItemSerializer : public toolkit::IMigrationItemSerializer {
public:
    // Empty text is an std::invalid_argument; text that is not an StarTeamMigrationItem element is a
    // MigrationException; a manager whose session is not a StarTeam session is an std::invalid_argument.
    // The item joins the manager's session.
    std::shared_ptr<toolkit::IMigrationItem> LoadItem(const std::string& text,
                                                      toolkit::ChangeGroupingMananger& manager) override;
    // An item of another kind is a MigrationException.
    std::string SerializeItem(const toolkit::IMigrationItem& item) override;
    bool CanSerialize(const toolkit::IMigrationItem& item) const override;
};

} // namespace vantrel::converters::starteam
