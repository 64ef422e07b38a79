#include "converters/starteam/StarTeamMigrationItemSerializer.h"

#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/MigrationException.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace vantrel::converters::starteam {

using toolkit::MigrationException;

std::shared_ptr<toolkit::IMigrationItem>
StarTeamMigrationItemSerializer::LoadItem(const std::string& text, toolkit::ChangeGroupingMananger& manager) {
    if (text.empty()) {
        throw std::invalid_argument("LoadItem needs the text of a stored StarTeam item (text is empty).");
    }
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) {
        throw MigrationException("A stored StarTeam item is not well-formed XML: " + text);
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != StarTeamMigrationItem::XmlElementName) {
        throw MigrationException("A stored item is not a StarTeam item: " + text);
    }
    auto item = std::make_shared<StarTeamMigrationItem>();
    item->ReadElements(root);
    if (auto* session = manager.Session()) {
        // A StarTeam item downloads through a StarTeam session's endpoint, and through no other.
        if (!dynamic_cast<StarTeamVersionControlSession*>(session))
            throw std::invalid_argument("LoadItem of a StarTeam item needs a StarTeam session; the manager's "
                                        "session is of another converter.");
        item->SetSession(session);
    }
    return item;
}

std::string StarTeamMigrationItemSerializer::SerializeItem(const toolkit::IMigrationItem& item) {
    const auto* starteamItem = dynamic_cast<const StarTeamMigrationItem*>(&item);
    if (!starteamItem) {
        throw MigrationException("The item '" + item.DisplayName() +
                                 "' is not a StarTeam item and cannot be stored as one.");
    }
    toolkit::ItemXmlWriter writer(StarTeamMigrationItem::XmlElementName);
    starteamItem->WriteElements(writer);
    return writer.Finish();
}

bool StarTeamMigrationItemSerializer::CanSerialize(const toolkit::IMigrationItem& item) const {
    return dynamic_cast<const StarTeamMigrationItem*>(&item) != nullptr;
}

} // namespace vantrel::converters::starteam
