#pragma once

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/IMigrationAction.h"

#include <cstdint>
#include <string>

namespace vantrel::support {

// One migration action as the migration actions tool lists it (a row of Tool.ActionsOfGroup).
struct ActionRow {
    std::int64_t ActionId = 0;
    // The action's code by name; a code the framework has no name for as its number.
    std::string Action;
    toolkit::ActionState State = toolkit::ActionState::Default;
    // The server path or file of the source item and of the target's item (see ItemText).
    std::string FirstItem;
    std::string SecondItem;

    static ActionRow FromRow(const toolkit::SqlRow& row);

    // The name shown for an action code.
    static std::string ActionText(std::int64_t code);
    // The item column's `ServerPath` attribute or `File` element of its root (the first of them),
    // or "" when the column is null, not XML, or has neither.
    static std::string ItemText(const toolkit::SqlValue& column);
    static constexpr const char* ItemPath = "/*/@ServerPath | /*/File";

    std::string StateText() const { return std::string(toolkit::ActionStateName(State)); }
};

} // namespace vantrel::support
