#pragma once

#include "framework/HistoryItemBase.h"

#include <memory>

namespace vantrel::framework {

// The generic base of a converter's history item, parameterised by the converter's own item and
// changeset types (class StarTeamHistoryItem : public CommonHistoryItem<StarTeamHistoryItem,
// StarTeamChangeset>), so that links come back typed without casts.
//
// Ownership: a changeset owns its items (shared_ptr in Files); an item refers to its changesets
// without owning them (weak_ptr), so a changeset and its items never keep each other alive. Whoever
// holds the history keeps every changeset that an item names alive for as long as it reads the
// item. A previous revision is owned by the item.
template <class TItem, class TChangeset> class CommonHistoryItem : public HistoryItemBase {
public:
    using ItemPtr = std::shared_ptr<TItem>;
    using ChangesetPtr = std::shared_ptr<TChangeset>;

    // The item's revision before this change; its Name is the earlier path of a rename.
    const ItemPtr& PreviousRevision() const { return m_previousRevision; }
    void SetPreviousRevision(ItemPtr previous) { m_previousRevision = std::move(previous); }

    // The changeset that holds the item, or null.
    ChangesetPtr Changeset() const { return m_changeset.lock(); }
    void SetChangeset(const ChangesetPtr& changeset) { m_changeset = changeset; }

    // The changeset the item's content belongs to: the stored one, or Changeset when none was
    // stored. A stored changeset that no longer exists reads as null, never as another changeset.
    ChangesetPtr EffectiveChangeset() const {
        return m_hasEffectiveChangeset ? m_effectiveChangeset.lock() : m_changeset.lock();
    }
    void SetEffectiveChangeset(const ChangesetPtr& changeset) {
        m_effectiveChangeset = changeset;
        m_hasEffectiveChangeset = changeset != nullptr;
    }
    bool HasStoredEffectiveChangeset() const { return m_hasEffectiveChangeset; }

    // Copies every field but Id. The effective changeset is copied as read, so the other's fallback
    // to its Changeset becomes a stored value here. Converters extend it for their own fields.
    virtual void CopyProperties(const TItem& other) {
        const CommonHistoryItem& source = other;
        CopyBaseProperties(source);
        m_previousRevision = source.m_previousRevision;
        m_changeset = source.m_changeset;
        SetEffectiveChangeset(source.EffectiveChangeset());
    }

protected:
    CommonHistoryItem() = default;

private:
    ItemPtr m_previousRevision;
    std::weak_ptr<TChangeset> m_changeset;
    std::weak_ptr<TChangeset> m_effectiveChangeset;
    bool m_hasEffectiveChangeset = false;
};

} // namespace vantrel::framework
