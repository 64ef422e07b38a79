/*
 * Turns values of two enums into names. A value outside the known ones gives the name of the
 * enum's zero value instead of failing.
 */
#include "platform/toolkit/IMigrationAction.h"

#include <array>

namespace vantrel::toolkit {

std::string_view ChangeActionName(ChangeAction action) {
    // Indexed by the enum's number, so the order must follow ChangeAction: Merge = 7 reads
    // names[7].
    static constexpr std::array<std::string_view, 14> names = {
        "Unknown", "Add",   "Edit",     "Rename",      "Delete",       "Undelete",      "Branch",
        "Merge",   "Label", "Encoding", "DeleteLabel", "ExternalsAdd", "ExternalsEdit", "ExternalsDelete"};
    auto index = static_cast<std::size_t>(action);
    return index < names.size() ? names[index] : names[0];
}

std::string_view ActionStateName(ActionState state) {
    switch (state) {
    case ActionState::Default:
        return "Default";
    case ActionState::Completed:
        return "Completed";
    case ActionState::NoWorkspaceMapping:
        return "NoWorkspaceMapping";
    }
    return "Default";
}

} // namespace vantrel::toolkit
