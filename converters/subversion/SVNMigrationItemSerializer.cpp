/*
 * Turns Subversion items into XML text for storage and back again. Both directions use the same
 * element name, and the item itself writes and reads its elements, so a change to the format
 * belongs in its two methods.
 */
#include "converters/subversion/SVNMigrationItemSerializer.h"

#include "converters/subversion/SVNMigrationItem.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/MigrationException.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace vantrel::converters::subversion {

using toolkit::MigrationException;

std::shared_ptr<toolkit::IMigrationItem>
SVNMigrationItemSerializer::LoadItem(const std::string& text, toolkit::ChangeGroupingMananger& manager) {
    if (text.empty()) {
        throw std::invalid_argument("LoadItem needs the text of a stored Subversion item (text is empty).");
    }
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) {
        throw MigrationException("A stored Subversion item is not well-formed XML: " + text);
    }
    const pugi::xml_node root = document.document_element();
    // Well-formed XML of another item type stops here; read on, it would give an item with empty
    // fields.
    if (std::string_view(root.name()) != SVNMigrationItem::XmlElementName) {
        throw MigrationException("A stored item is not a Subversion item: " + text);
    }
    auto item = std::make_shared<SVNMigrationItem>();
    item->ReadElements(root);
    // The session is not part of the XML, so a loaded item gets the manager's. Without one it is
    // returned with no session set.
    if (auto* session = manager.Session()) {
        item->SetSession(session);
    }
    return item;
}

std::string SVNMigrationItemSerializer::SerializeItem(const toolkit::IMigrationItem& item) {
    const auto* svnItem = dynamic_cast<const SVNMigrationItem*>(&item);
    if (!svnItem) {
        throw MigrationException("The item '" + item.DisplayName() +
                                 "' is not a Subversion item and cannot be stored as one.");
    }
    toolkit::ItemXmlWriter writer(SVNMigrationItem::XmlElementName);
    svnItem->WriteElements(writer);
    return writer.Finish();
}

// Makes the same type test as SerializeItem, so an item accepted here is not refused there for its
// type.
bool SVNMigrationItemSerializer::CanSerialize(const toolkit::IMigrationItem& item) const {
    return dynamic_cast<const SVNMigrationItem*>(&item) != nullptr;
}

} // namespace vantrel::converters::subversion
