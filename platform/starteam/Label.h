#pragma once

#include "platform/starteam/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::starteam {

namespace detail {
class Session;
struct LabelRow;
} // namespace detail

// A view label (the revisions in effect at its time) or a revision label (what was attached).
class Label {
public:
    int ID() const { return m_id; }
    std::string Name() const;
    std::string Description() const;
    DateTime Time() const;
    DateTime RevisionTime() const; // NoTime for a view label
    bool IsDeleted() const;
    bool IsViewLabel() const;
    bool IsRevisionLabel() const;
    bool IsBuildLabel() const;
    bool IsLocked() const;
    bool IsModified() const;
    bool IsNew() const { return false; }
    int OwningViewID() const;
    // Those of `itemIds` that the label holds a revision of.
    std::vector<int> GetLabeledItemIDs(const std::vector<int>& itemIds) const;

private:
    friend class View;
    friend class Item;
    Label(std::shared_ptr<detail::Session> session, std::shared_ptr<const detail::LabelRow> row);
    std::shared_ptr<detail::Session> m_session;
    std::shared_ptr<const detail::LabelRow> m_row;
    int m_id;
};

} // namespace vantrel::starteam
