/*
 * Turns one database row into display text: the action code becomes a name or a number, and each
 * item column is reduced from XML to one path.
 */
#include "support/ActionRow.h"

#include <pugixml.hpp>

namespace vantrel::support {

ActionRow ActionRow::FromRow(const toolkit::SqlRow& row) {
    ActionRow action;
    action.ActionId = row.Int64("ActionId");
    action.Action = ActionText(row.Int64("Action"));
    action.State = static_cast<toolkit::ActionState>(row.Int64("State"));
    action.FirstItem = ItemText(row["SourceItem"]);
    action.SecondItem = ItemText(row["TargetTargetItem"]);
    return action;
}

std::string ActionRow::ActionText(std::int64_t code) {
    using toolkit::ChangeAction;
    // The range is checked before the cast, so a code outside Add to ExternalsDelete never reaches
    // the name lookup.
    if (code < static_cast<std::int64_t>(ChangeAction::Add) ||
        code > static_cast<std::int64_t>(ChangeAction::ExternalsDelete)) {
        return std::to_string(code);
    }
    return std::string(toolkit::ChangeActionName(static_cast<ChangeAction>(code)));
}

std::string ActionRow::ItemText(const toolkit::SqlValue& column) {
    const auto* text = std::get_if<std::string>(&column);
    if (!text || text->empty()) {
        return {};
    }
    pugi::xml_document document;
    if (!document.load_buffer(text->data(), text->size())) {
        return {};
    }
    const pugi::xpath_query query(ItemPath);
    const pugi::xpath_node_set nodes = query.evaluate_node_set(document);
    if (nodes.empty()) {
        return {};
    }
    // The first node in document order wins, so a ServerPath attribute of the root comes before a
    // File child. Attribute and element hits are read differently.
    const pugi::xpath_node first = nodes.first();
    return first.attribute() ? first.attribute().value() : first.node().text().get();
}

} // namespace vantrel::support
