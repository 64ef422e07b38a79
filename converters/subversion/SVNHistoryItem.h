#pragma once

#include "framework/CommonHistoryItem.h"
#include "platform/svn/SvnTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace vantrel::converters::subversion {

class SVNChangeset;

// One changed path of a Subversion revision, or an item the converter makes up (expanded folder
// contents, label and externals items, the source of a copy).
//
// Bare changesets (the one-revision changesets that name where a copy came from) have no other
// holder, so an item keeps the ones it was given with SetBareChangeset alive itself; a bare
// changeset holds no files, so this makes no ownership cycle.
class SVNHistoryItem : public framework::CommonHistoryItem<SVNHistoryItem, SVNChangeset> {
public:
    SVNHistoryItem() = default;

    // The changed-path record of the log entry the item was built from; absent for made-up items.
    const std::optional<svn::ChangedPath>& ChangeItem() const { return m_changeItem; }
    void SetChangeItem(std::optional<svn::ChangedPath> changeItem) { m_changeItem = std::move(changeItem); }

    // False once the item's change kind was settled when it was made, so classification passes it over.
    bool NeedsClassification() const { return m_needsClassification; }
    void SetNeedsClassification(bool needs) { m_needsClassification = needs; }

    // True when the item has a change record with this action.
    bool HasAction(svn::ChangeAction action) const;
    // True when the item has a change record with a copy source.
    bool IsCopy() const;

    // Makes `changeset` (a bare changeset, see SVNChangeset::MakeBare) the item's changeset and
    // effective changeset, and keeps it alive for as long as the item lives.
    void SetBareChangeset(std::shared_ptr<SVNChangeset> changeset);
    // Makes `changeset` the item's effective changeset only, kept alive by the item.
    void SetBareEffectiveChangeset(std::shared_ptr<SVNChangeset> changeset);

    // The source of a copy: kind None, named by the copy-source path, of the given item type, with
    // the copy-source revision as text and a bare changeset of that revision.
    static std::shared_ptr<SVNHistoryItem>
    MakePreviousRevision(std::string path, svn::RevisionNumber revision, framework::CommonItemType type);

    void CopyProperties(const SVNHistoryItem& other) override;

    // "path@revision (kind)", for traces.
    std::string ToString() const;

private:
    std::optional<svn::ChangedPath> m_changeItem;
    bool m_needsClassification = true;
    std::shared_ptr<SVNChangeset> m_bareChangeset;
    std::shared_ptr<SVNChangeset> m_bareEffectiveChangeset;
};

} // namespace vantrel::converters::subversion
