#pragma once

#include "converters/cvs/CVSHistoryItem.h"
#include "framework/CommonAnalysisAlgorithms.h"

#include <memory>

namespace vantrel::converters::cvs {

class CVSVersionControlSession;

// Turns analysed CVS revisions into migration actions: one handler per change kind (the
// framework's combinations call them). Branch, undelete and label versions are changeset
// identifiers, which the migration engine turns into target changesets through the conversion
// history. CVS records no merge, rename or label removal: those handlers raise.
class CVSAnalysisAlgorithms : public framework::CommonAnalysisAlgorithms<CVSHistoryItem> {
public:
    // A null session is std::invalid_argument.
    explicit CVSAnalysisAlgorithms(CVSVersionControlSession* session);

    void Add(const ItemPtr& item, const GroupPtr& group) override;
    void Edit(const ItemPtr& item, const GroupPtr& group) override;
    void Delete(const ItemPtr& item, const GroupPtr& group) override;
    // From the predecessor's TFS path at the predecessor's changeset.
    void Branch(const ItemPtr& item, const GroupPtr& group) override;
    // From the nearest predecessor (the dead revision or the split-off delete) at its changeset;
    // without one an add, after an error trace.
    void Undelete(const ItemPtr& item, const GroupPtr& group) override;
    // Labelled with the name of the item's (label) changeset.
    void Label(const ItemPtr& item, const GroupPtr& group) override;
    void Merge(const ItemPtr& item, const GroupPtr& group) override;
    void Rename(const ItemPtr& item, const GroupPtr& group) override;
    void DeleteLabel(const ItemPtr& item, const GroupPtr& group) override;

    std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction action) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) override;
    // The TFS item of the item's path on its branch, or null (an information trace) when the item
    // is missing, has no name or no mapping covers it.
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) override;
    ItemPtr GetPreviousRevision(const ItemPtr& item) override {
        return item ? item->PreviousRevision() : nullptr;
    }
    bool IsItemMapped(const ItemPtr& item) override;

protected:
    toolkit::VersionControlSession* Session() const override;

private:
    CVSVersionControlSession* m_session;
};

} // namespace vantrel::converters::cvs
