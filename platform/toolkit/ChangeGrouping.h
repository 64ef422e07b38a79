#pragma once

#include "platform/core/DateTime.h"
#include "platform/toolkit/IMigrationAction.h"
#include "platform/toolkit/MigrationTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::toolkit {

class ChangeGroupingMananger;

// Life of a change group. Analysis groups are saved but not yet released to the migration;
// promotion makes them Pending; the migration takes Pending (and InProgress or Failed, left
// by a stopped run) in id order. Complete and Skipped count as processed.
enum class ChangeStatus { Analysis = 0, Pending = 1, InProgress = 2, Complete = 3, Skipped = 4, Failed = 5 };
std::string_view ChangeStatusName(ChangeStatus status);
inline bool IsProcessed(ChangeStatus status) {
    return status == ChangeStatus::Complete || status == ChangeStatus::Skipped;
}

// One source change (or part of one) as a list of ordered migration actions, with the owner,
// comment and time that its check-in carries. Made by a ChangeGroupingMananger.
class ChangeGrouping {
public:
    ChangeGrouping(ChangeGroupingMananger* manager, std::string name);
    ChangeGrouping(const ChangeGrouping&) = delete;
    ChangeGrouping& operator=(const ChangeGrouping&) = delete;

    // 0 until the group is first saved.
    std::int64_t ChangeGroupId() const { return m_id; }
    void SetChangeGroupId(std::int64_t id) { m_id = id; }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Owner() const { return m_owner; }
    void SetOwner(std::string owner) { m_owner = std::move(owner); }
    const std::string& Comment() const { return m_comment; }
    void SetComment(std::string comment) { m_comment = std::move(comment); }
    // The source change's time, UTC.
    const core::DateTime& ChangeTimeUtc() const { return m_changeTime; }
    void SetChangeTimeUtc(const core::DateTime& time) { m_changeTime = time.ToUtc(); }
    ChangeStatus Status() const { return m_status; }
    void SetStatus(ChangeStatus status) { m_status = status; }
    const std::string& SessionId() const { return m_sessionId; }
    void SetSessionId(std::string id) { m_sessionId = std::move(id); }
    MigrationDirection Direction() const { return m_direction; }
    void SetDirection(MigrationDirection direction) { m_direction = direction; }
    // The TFS changeset the group became (0 until processed).
    int ChangesetId() const { return m_changesetId; }
    void SetChangesetId(int changeset) { m_changesetId = changeset; }

    // The actions in order; Order() of each equals its index.
    const std::vector<std::shared_ptr<IMigrationAction>>& Actions() const { return m_actions; }
    std::size_t ActionCount() const { return m_actions.size(); }
    // A new action that belongs to this group but is not in its list yet; AddAction adds it.
    std::shared_ptr<IMigrationAction> CreateAction(ChangeAction action = ChangeAction::Unknown,
                                                   ItemType type = ItemType::Unknown);
    void AddAction(std::shared_ptr<IMigrationAction> action);
    bool RemoveAction(const IMigrationAction* action);
    void RemoveActionAt(std::size_t index);
    void ClearActions();

    // Writes the group and its actions (one transaction); a new group gets its id.
    void Save();

    ChangeGroupingMananger* Manager() const { return m_manager; }

private:
    void Renumber();

    ChangeGroupingMananger* m_manager;
    std::int64_t m_id = 0;
    std::string m_name;
    std::string m_owner;
    std::string m_comment;
    core::DateTime m_changeTime;
    ChangeStatus m_status = ChangeStatus::Analysis;
    std::string m_sessionId;
    MigrationDirection m_direction = MigrationDirection::SourceToTfs;
    int m_changesetId = 0;
    std::vector<std::shared_ptr<IMigrationAction>> m_actions;
};

} // namespace vantrel::toolkit
