#pragma once

#include "converters/starteam/StarTeamHistoryItem.h"
#include "framework/CommonAnalysisAlgorithms.h"

#include <memory>
#include <optional>
#include <string>

namespace vantrel::converters::starteam {

class StarTeamVersionControlSession;

// Turns StarTeam history items into migration actions: one handler per change kind (the
// framework's combinations call them), and the source and target items of an action.
//
// Beyond the plain handlers: an action that would have no target item is not added (a Warning
// names item and change), since the engine would fail the whole group on it; a rename whose new
// path lies outside the mappings becomes a delete of the old path, one whose old path does an add
// of the new (moved out, moved in). An undelete brings the item back at its path, so an undelete
// with an edit restores the file and then edits it.
class StarTeamAnalysisAlgorithms : public framework::CommonAnalysisAlgorithms<StarTeamHistoryItem> {
public:
    // A null session is std::invalid_argument.
    explicit StarTeamAnalysisAlgorithms(StarTeamVersionControlSession* session);

    void Add(const ItemPtr& item, const GroupPtr& group) override;
    void Edit(const ItemPtr& item, const GroupPtr& group) override;
    void Delete(const ItemPtr& item, const GroupPtr& group) override;
    void Rename(const ItemPtr& item, const GroupPtr& group) override;
    void Branch(const ItemPtr& item, const GroupPtr& group) override;
    void Merge(const ItemPtr& item, const GroupPtr& group) override;
    void Label(const ItemPtr& item, const GroupPtr& group) override;
    void Undelete(const ItemPtr& item, const GroupPtr& group) override;
    // The StarTeam analysis never produces it: std::logic_error.
    void DeleteLabel(const ItemPtr& item, const GroupPtr& group) override;

    ItemPtr GetPreviousRevision(const ItemPtr& item) override {
        return item ? item->PreviousRevision() : nullptr;
    }
    bool IsItemMapped(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction action) override;

protected:
    toolkit::VersionControlSession* Session() const override;

private:
    // Adds the action when it has a target item; otherwise a Warning and nothing.
    bool AddIfTargeted(const std::shared_ptr<toolkit::IMigrationAction>& action, const ItemPtr& item,
                       const GroupPtr& group);
    void Simple(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction code);
    // Rename, branch or merge: from the previous revision's target to the item's.
    std::shared_ptr<toolkit::IMigrationAction> FromPrevious(const ItemPtr& item, const GroupPtr& group,
                                                            toolkit::ChangeAction code);
    static std::string IdentifierOf(const StarTeamHistoryItem& item);

    StarTeamVersionControlSession* m_session;
};

} // namespace vantrel::converters::starteam
