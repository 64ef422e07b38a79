/*
 * Turns a CVSMigrationItem into its stored XML text and back. SerializeItem lets the item write
 * its own elements, and LoadItem checks the root element's name before the item reads them back,
 * so both directions depend on CVSMigrationItem::XmlElementName.
 */
#include "converters/cvs/CVSMigrationItemSerializer.h"

#include "converters/cvs/CVSMigrationItem.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/MigrationException.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace vantrel::converters::cvs {

using toolkit::MigrationException;

std::shared_ptr<toolkit::IMigrationItem>
CVSMigrationItemSerializer::LoadItem(const std::string& text, toolkit::ChangeGroupingMananger& manager) {
    if (text.empty()) {
        throw std::invalid_argument("LoadItem needs the text of a stored CVS item (text is empty).");
    }
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) {
        throw MigrationException("A stored CVS item is not well-formed XML: " + text);
    }
    // A document that parsed has a root element, since pugixml reports text without one as a parse
    // error.
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != CVSMigrationItem::XmlElementName) {
        throw MigrationException("A stored item is not a CVS item: " + text);
    }
    auto item = std::make_shared<CVSMigrationItem>();
    item->ReadElements(root);
    // The stored elements hold no session, so the item gets the manager's; when the manager has
    // none, nothing is set.
    if (auto* session = manager.Session()) {
        item->SetSession(session);
    }
    return item;
}

std::string CVSMigrationItemSerializer::SerializeItem(const toolkit::IMigrationItem& item) {
    // The pointer form of dynamic_cast yields null for another item type instead of throwing, so
    // the message can name the item.
    const auto* cvsItem = dynamic_cast<const CVSMigrationItem*>(&item);
    if (!cvsItem) {
        throw MigrationException("The item '" + item.DisplayName() +
                                 "' is not a CVS item and cannot be stored as one.");
    }
    toolkit::ItemXmlWriter writer(CVSMigrationItem::XmlElementName);
    cvsItem->WriteElements(writer);
    return writer.Finish();
}

bool CVSMigrationItemSerializer::CanSerialize(const toolkit::IMigrationItem& item) const {
    return dynamic_cast<const CVSMigrationItem*>(&item) != nullptr;
}

} // namespace vantrel::converters::cvs
