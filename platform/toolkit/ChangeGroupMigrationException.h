#pragma once

#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/IMigrationAction.h"
#include "platform/toolkit/MigrationException.h"

#include <cstdint>
#include <exception>
#include <string>

namespace vantrel::toolkit {

// A change group could not be migrated. The message names the group and, when one action is
// to blame, the action; the group is left pending, so the next run tries it again.
class ChangeGroupMigrationException : public VersionControlMigrationException {
public:
    ChangeGroupMigrationException(const ChangeGrouping& group, const IMigrationAction* action,
                                  const std::string& message, std::exception_ptr inner = nullptr)
        : VersionControlMigrationException(message, false, std::move(inner)),
          m_groupId(group.ChangeGroupId()), m_groupName(group.Name()),
          m_actionOrder(action ? action->Order() : -1),
          m_actionCode(action ? action->Action() : ChangeAction::Unknown) {}

    std::int64_t ChangeGroupId() const { return m_groupId; }
    const std::string& GroupName() const { return m_groupName; }
    // The failing action's position in its group, -1 when no single action failed.
    int ActionOrder() const { return m_actionOrder; }
    ChangeAction ActionCode() const { return m_actionCode; }

private:
    std::int64_t m_groupId;
    std::string m_groupName;
    int m_actionOrder;
    ChangeAction m_actionCode;
};

} // namespace vantrel::toolkit
