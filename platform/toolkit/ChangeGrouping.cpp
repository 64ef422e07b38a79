/*
 * Keeps a change group's action list in memory under the rule that an action's Order() equals its
 * index. An addition takes the next index and a removal renumbers what remains, so an order read
 * before a removal may be stale after it. Save hands the whole group to the manager, held as a raw
 * pointer, which must still exist at that point.
 */
#include "platform/toolkit/ChangeGrouping.h"

#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/MigrationException.h"

#include <algorithm>
#include <array>

namespace vantrel::toolkit {

std::string_view ChangeStatusName(ChangeStatus status) {
    // Indexed by enum value, so the names must stay in ChangeStatus order: Skipped (4) reads
    // names[4]. A negative value becomes a huge index and, like 6, gives "Unknown".
    static constexpr std::array<std::string_view, 6> names = {"Analysis", "Pending", "InProgress",
                                                              "Complete", "Skipped", "Failed"};
    auto index = static_cast<std::size_t>(status);
    return index < names.size() ? names[index] : "Unknown";
}

ChangeGrouping::ChangeGrouping(ChangeGroupingMananger* manager, std::string name)
    : m_manager(manager), m_name(std::move(name)) {}

std::shared_ptr<IMigrationAction> ChangeGrouping::CreateAction(ChangeAction action, ItemType type) {
    auto created = std::make_shared<IMigrationAction>(action, type);
    created->SetChangeGroup(this);
    return created;
}

void ChangeGrouping::AddAction(std::shared_ptr<IMigrationAction> action) {
    if (!action) {
        throw MigrationException("A null action cannot be added to change group '" + m_name + "'.");
    }
    action->SetChangeGroup(this);
    // Read before the push, so the size is the new action's index: the third action gets 2.
    action->SetOrder(static_cast<int>(m_actions.size()));
    m_actions.push_back(std::move(action));
}

// Matches by address, not by content; null finds nothing, since AddAction lets no null in.
bool ChangeGrouping::RemoveAction(const IMigrationAction* action) {
    auto it =
        std::find_if(m_actions.begin(), m_actions.end(), [&](const auto& a) { return a.get() == action; });
    if (it == m_actions.end()) {
        return false;
    }
    m_actions.erase(it);
    Renumber();
    return true;
}

void ChangeGrouping::RemoveActionAt(std::size_t index) {
    if (index >= m_actions.size()) {
        throw MigrationException("Change group '" + m_name + "' has no action at position " +
                                 std::to_string(index) + ".");
    }
    m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(index));
    Renumber();
}

void ChangeGrouping::ClearActions() {
    m_actions.clear();
}

// After index 1 of three is erased, the action that had order 2 gets 1.
void ChangeGrouping::Renumber() {
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->SetOrder(static_cast<int>(i));
    }
}

void ChangeGrouping::Save() {
    if (!m_manager) {
        throw MigrationException("Change group '" + m_name +
                                 "' belongs to no change-group manager and cannot be saved.");
    }
    m_manager->Save(*this);
}

} // namespace vantrel::toolkit
