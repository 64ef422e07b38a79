/*
 * Implements the Subversion side of a history item: questions about its optional change record,
 * the handling of bare changesets, and the making of copy-source items. The bare setters register
 * a changeset through the inherited setters and also store the shared pointer here, which is what
 * keeps it alive.
 */
#include "converters/subversion/SVNHistoryItem.h"

#include "converters/subversion/SVNChangeset.h"

namespace vantrel::converters::subversion {

bool SVNHistoryItem::HasAction(svn::ChangeAction action) const {
    return m_changeItem && m_changeItem->Action == action;
}

bool SVNHistoryItem::IsCopy() const {
    return m_changeItem && !m_changeItem->CopyFromPath.empty();
}

void SVNHistoryItem::SetBareChangeset(std::shared_ptr<SVNChangeset> changeset) {
    // Both setters must run before the move below, which leaves the parameter empty.
    SetChangeset(changeset);
    SetEffectiveChangeset(changeset);
    m_bareChangeset = std::move(changeset);
}

void SVNHistoryItem::SetBareEffectiveChangeset(std::shared_ptr<SVNChangeset> changeset) {
    SetEffectiveChangeset(changeset);
    m_bareEffectiveChangeset = std::move(changeset);
}

std::shared_ptr<SVNHistoryItem> SVNHistoryItem::MakePreviousRevision(std::string path,
                                                                     svn::RevisionNumber revision,
                                                                     framework::CommonItemType type) {
    auto item = std::make_shared<SVNHistoryItem>();
    item->SetName(std::move(path));
    item->SetItemType(type);
    item->SetRevision(std::to_string(revision));
    item->SetChangeKind(framework::CommonChangeKind::None);
    item->SetNeedsClassification(false);
    item->SetBareChangeset(SVNChangeset::MakeBare(revision));
    return item;
}

// Both items share the same bare changesets afterwards, so the copy stays valid when the other
// item goes. A field added to this class must be copied here too.
void SVNHistoryItem::CopyProperties(const SVNHistoryItem& other) {
    CommonHistoryItem::CopyProperties(other);
    m_changeItem = other.m_changeItem;
    m_needsClassification = other.m_needsClassification;
    m_bareChangeset = other.m_bareChangeset;
    m_bareEffectiveChangeset = other.m_bareEffectiveChangeset;
}

std::string SVNHistoryItem::ToString() const {
    return Name() + "@" + Revision() + " (" + std::to_string(framework::ToInt(ChangeKind())) + ")";
}

} // namespace vantrel::converters::subversion
