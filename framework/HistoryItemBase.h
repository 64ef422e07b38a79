#pragma once

#include "framework/CommonChangeKind.h"
#include "framework/CommonItemType.h"
#include "framework/HistoryId.h"
#include "platform/core/DateTime.h"

#include <string>

namespace vantrel::framework {

class HistoryItemPrimaryComparer;
class HistoryItemSecondaryComparer;
class HistoryItemTertiaryComparer;

// The fields of a history item that do not depend on the converter's types: one changed path of
// one source change. CommonHistoryItem adds the links to other items and changesets. Items are
// not copyable (each has its own Id); CopyProperties copies the content.
class HistoryItemBase {
public:
    virtual ~HistoryItemBase() = default;
    HistoryItemBase(const HistoryItemBase&) = delete;
    HistoryItemBase& operator=(const HistoryItemBase&) = delete;

    const HistoryId& Id() const { return m_id; }

    // The item's full source path.
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // The source revision of this change of the item.
    const std::string& Revision() const { return m_revision; }
    void SetRevision(std::string revision) { m_revision = std::move(revision); }

    // The branch or view the item belongs to.
    const std::string& Branch() const { return m_branch; }
    void SetBranch(std::string branch) { m_branch = std::move(branch); }

    // The time of the change (UTC); MinValue until set.
    const core::DateTime& Date() const { return m_date; }
    void SetDate(const core::DateTime& date) { m_date = date; }

    CommonItemType ItemType() const { return m_itemType; }
    void SetItemType(CommonItemType type) { m_itemType = type; }

    CommonChangeKind ChangeKind() const { return m_changeKind; }
    void SetChangeKind(CommonChangeKind kind) { m_changeKind = kind; }

    // The change applies to the folder and everything below it.
    bool Recursive() const { return m_recursive; }
    void SetRecursive(bool recursive) { m_recursive = recursive; }

    // Whether the item is deleted in the source; each converter answers.
    virtual bool IsDeleted() const { return false; }

    // True when ChangeKind and `kind` share at least one bit.
    bool HasChangeKind(CommonChangeKind kind) const { return HasAnyKind(m_changeKind, kind); }

    static const HistoryItemPrimaryComparer& PrimaryComparer();
    static const HistoryItemSecondaryComparer& SecondaryComparer();
    static const HistoryItemTertiaryComparer& TertiaryComparer();

protected:
    HistoryItemBase() : m_id(HistoryId::New()) {}

    // Copies every field of this class but Id.
    void CopyBaseProperties(const HistoryItemBase& other);

private:
    HistoryId m_id;
    std::string m_name;
    std::string m_revision;
    std::string m_branch;
    core::DateTime m_date = core::DateTime::MinValue();
    CommonItemType m_itemType = CommonItemType::File;
    CommonChangeKind m_changeKind = CommonChangeKind::None;
    bool m_recursive = false;
};

} // namespace vantrel::framework
