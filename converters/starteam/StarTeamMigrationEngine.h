#pragma once

#include "converters/starteam/StarTeamMigratedRevisions.h"
#include "framework/CommonMigrationEngine.h"

#include <memory>
#include <string>

namespace vantrel::converters::starteam {

class StarTeamVersionControlSession;

// The StarTeam session's check-in engine: the framework's, with labels of its own. A label item
// is labelled at the TFS changeset of its revision's change. When the conversion history has
// none (the revision's change was never migrated), the latest version is no answer (labels are
// migrated after the history, so it holds what came after the label): the item is labelled at the
// changeset of its latest migrated revision at or before the label's time, with a Warning naming
// label and item; without any, it is left out of the label with an Error.
class StarTeamMigrationEngine : public framework::CommonMigrationEngine {
public:
    StarTeamMigrationEngine(StarTeamVersionControlSession& session, toolkit::ChangeGroupingMananger& manager,
                            std::shared_ptr<framework::SessionMessageLog> log = nullptr);
    ~StarTeamMigrationEngine() override;

    // The identifier of a StarTeamMigrationItem's change; empty for any other item.
    std::string GetChangesetIdentifier(const toolkit::IMigrationItem& item) override;
    void Label(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    // Every group this run checks in enters the migrated revisions.
    void MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) override;

    const StarTeamMigratedRevisions& MigratedRevisions();

private:
    StarTeamMigratedRevisions m_migrated;
};

} // namespace vantrel::converters::starteam
