#include "framework/CommonAnalysisEngine.h"

namespace vantrel::framework {

void SaveChangeGroups(const std::vector<std::shared_ptr<toolkit::ChangeGrouping>>& groups) {
    if (groups.empty()) {
        return;
    }
    auto database = toolkit::DataAccessManager::Current();
    if (!database) {
        throw toolkit::MigrationException("No migration database is open, so the change groups of " +
                                          groups.front()->Name() + " cannot be saved.");
    }
    // Each Save joins this transaction, so only its commit makes them visible.
    toolkit::DataAccessManager::Transaction transaction(*database);
    for (const auto& group : groups) {
        group->Save();
    }
    transaction.Commit();
}

void AnalyseThenPromote(toolkit::ChangeGroupingMananger& manager, const std::function<void()>& analyse) {
    auto database = toolkit::DataAccessManager::Current();
    if (!database) {
        analyse();
        manager.PromoteAnalysisToPending();
        return;
    }
    // The saves and the promotion join this transaction, so the saves store their groups as
    // Pending at once. Should its commit fail, the manager
    // already counts the mark as stored; the failure ends the analysis, and the next run reads
    // the mark from the database.
    toolkit::DataAccessManager::Transaction transaction(*database);
    {
        toolkit::ChangeGroupingMananger::PromotingSaves promoting(manager);
        analyse();
    }
    manager.PromoteAnalysisToPending();
    transaction.Commit();
}

} // namespace vantrel::framework
