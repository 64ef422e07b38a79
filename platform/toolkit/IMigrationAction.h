#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::toolkit {

class ChangeGrouping;

// What an action does. 9 is unused; 11 to 13 are the Subversion converter's externals actions,
// which the framework itself treats as Unknown.
enum class ChangeAction {
    Unknown = 0,
    Add = 1,
    Edit = 2,
    Rename = 3,
    Delete = 4,
    Undelete = 5,
    Branch = 6,
    Merge = 7,
    Label = 8,
    Encoding = 9,
    DeleteLabel = 10,
    ExternalsAdd = 11,
    ExternalsEdit = 12,
    ExternalsDelete = 13,
};
std::string_view ChangeActionName(ChangeAction action);

// State of an action as the migration leaves it: Default until migrated; Completed is set by
// the migration and never edited by hand; NoWorkspaceMapping marks an action whose target
// has no workspace mapping, which the migration skips.
enum class ActionState { Default = 0, Completed = 1, NoWorkspaceMapping = 2 };
std::string_view ActionStateName(ActionState state);

enum class ItemType { Unknown = 0, Folder = 1, File = 2 };

// One migration action of a change group. Items are shared, so that a handler can keep the
// item it pended and download that same object later.
class IMigrationAction {
public:
    IMigrationAction() = default;
    IMigrationAction(ChangeAction action, ItemType type) : m_action(action), m_itemType(type) {}
    virtual ~IMigrationAction() = default;

    // The database id once the group was saved (0 before).
    std::int64_t ActionId() const { return m_actionId; }
    void SetActionId(std::int64_t id) { m_actionId = id; }

    ChangeAction Action() const { return m_action; }
    void SetAction(ChangeAction action) { m_action = action; }

    // The item of the source system.
    const std::shared_ptr<IMigrationItem>& SourceItem() const { return m_sourceItem; }
    void SetSourceItem(std::shared_ptr<IMigrationItem> item) { m_sourceItem = std::move(item); }
    // The TFS item an operation starts from: the branch or merge source, the old name.
    const std::shared_ptr<IMigrationItem>& TargetSourceItem() const { return m_targetSourceItem; }
    void SetTargetSourceItem(std::shared_ptr<IMigrationItem> item) { m_targetSourceItem = std::move(item); }
    // The TFS item the action changes.
    const std::shared_ptr<IMigrationItem>& TargetTargetItem() const { return m_targetTargetItem; }
    void SetTargetTargetItem(std::shared_ptr<IMigrationItem> item) { m_targetTargetItem = std::move(item); }

    // Source version (branch point, merge start) as the source system writes it.
    const std::string& Version() const { return m_version; }
    void SetVersion(std::string version) { m_version = std::move(version); }
    const std::string& MergeVersionTo() const { return m_mergeVersionTo; }
    void SetMergeVersionTo(std::string version) { m_mergeVersionTo = std::move(version); }
    const std::string& Label() const { return m_label; }
    void SetLabel(std::string label) { m_label = std::move(label); }
    bool Recursive() const { return m_recursive; }
    void SetRecursive(bool recursive) { m_recursive = recursive; }
    ItemType GetItemType() const { return m_itemType; }
    void SetItemType(ItemType type) { m_itemType = type; }
    ActionState State() const { return m_state; }
    void SetState(ActionState state) { m_state = state; }
    // Position in its group, from 0; kept in step by the group.
    int Order() const { return m_order; }
    void SetOrder(int order) { m_order = order; }
    // The group it belongs to (null before it is added).
    ChangeGrouping* ChangeGroup() const { return m_group; }
    void SetChangeGroup(ChangeGrouping* group) { m_group = group; }

private:
    std::int64_t m_actionId = 0;
    ChangeAction m_action = ChangeAction::Unknown;
    std::shared_ptr<IMigrationItem> m_sourceItem;
    std::shared_ptr<IMigrationItem> m_targetSourceItem;
    std::shared_ptr<IMigrationItem> m_targetTargetItem;
    std::string m_version;
    std::string m_mergeVersionTo;
    std::string m_label;
    bool m_recursive = false;
    ItemType m_itemType = ItemType::Unknown;
    ActionState m_state = ActionState::Default;
    int m_order = 0;
    ChangeGrouping* m_group = nullptr;
};

} // namespace vantrel::toolkit
