#pragma once

#include "framework/CommonHistoryItem.h"
#include "platform/tfs/Change.h"
#include "platform/tfs/Item.h"

#include <memory>
#include <string>

namespace vantrel::converters::tfs {

class TFSChangeset;

// One changed item of a source TFS changeset: the item version it stands for and, when it came
// from the changeset's changes, the change that made it.
class TFSHistoryItem : public framework::CommonHistoryItem<TFSHistoryItem, TFSChangeset> {
public:
    const vantrel::tfs::Item& Item() const { return m_item; }
    void SetItem(vantrel::tfs::Item item) { m_item = std::move(item); }

    // Null when the item was not taken from a change (a parent version, a labelled item).
    // May share the source changeset it came from (read, never changed).
    const std::shared_ptr<const vantrel::tfs::Change>& Change() const { return m_change; }
    void SetChange(std::shared_ptr<const vantrel::tfs::Change> change) { m_change = std::move(change); }

    // A parent version's own changeset, which nothing else holds: the item keeps it alive (it is
    // not among that changeset's files, so the two do not hold each other).
    void HoldChangeset(std::shared_ptr<TFSChangeset> changeset) { m_heldChangeset = std::move(changeset); }

    // A folder whose changeset, read in pages, goes on below it past the folder's page: the folder
    // was not compared with the source, so what it stands for is not yet known.
    bool ContentGoesOn() const { return m_contentGoesOn; }
    void SetContentGoesOn(bool goesOn) { m_contentGoesOn = goesOn; }

    bool IsDeleted() const override { return m_item.DeletionId != 0; }

    // "<server path>;C<changeset>".
    std::string ToString() const { return m_item.ServerItem + ";C" + std::to_string(m_item.ChangesetId); }

    void CopyProperties(const TFSHistoryItem& other) override {
        CommonHistoryItem::CopyProperties(other);
        m_item = other.m_item;
        m_change = other.m_change;
        m_heldChangeset = other.m_heldChangeset;
        m_contentGoesOn = other.m_contentGoesOn;
    }

private:
    vantrel::tfs::Item m_item;
    std::shared_ptr<const vantrel::tfs::Change> m_change;
    std::shared_ptr<TFSChangeset> m_heldChangeset;
    bool m_contentGoesOn = false;
};

} // namespace vantrel::converters::tfs
