#pragma once

#include "framework/CommonMigrationEngine.h"
#include "framework/MigratedChangeList.h"

#include <memory>
#include <string>

namespace vantrel::converters::subversion {

class SVNAnalysisAlgorithms;
class SVNVersionControlSession;

// The migration engine of a Subversion session: the framework's engine, with the keyword option
// handed to the endpoint, migration items named by their revision, labels that change only the
// items they name, and a revision that was never migrated itself (it touched nothing mapped) resolved to
// the nearest lower migrated one.
class SVNMigrationEngine : public framework::CommonMigrationEngine {
public:
    static constexpr const char* DefaultExternalsHandler = "Ignore";

    SVNMigrationEngine(SVNVersionControlSession& session, toolkit::ChangeGroupingMananger& manager,
                       std::shared_ptr<framework::SessionMessageLog> log = nullptr);
    ~SVNMigrationEngine() override;

    // The revision of an SVNMigrationItem's changeset; empty for any other item.
    std::string GetChangesetIdentifier(const toolkit::IMigrationItem& item) override;
    tfs::LabelChildOption GetLabelAddScheme() override;
    // The TFS changeset of the nearest lower migrated revision, for a revision that has none of
    // its own; false when there is none, or when it is not below the group being migrated.
    bool OnGetChangeIdFromConversionHistoryFailure(const std::string& first,
                                                   const std::string& sourceChangeId,
                                                   std::string& result) override;
    // Every group this run migrates enters the migrated-revision list.
    void MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) override;

    // Carries out the generated externals file's add (11), change (12) and delete (13); any other
    // code goes to the framework (SVNExternalsActions.cpp).
    void Unknown(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void PendExternalsAdd(toolkit::IMigrationAction& action, toolkit::BatchingContext& context);
    void PendExternalsEdit(toolkit::IMigrationAction& action, toolkit::BatchingContext& context);
    void PendExternalsDelete(toolkit::IMigrationAction& action, toolkit::BatchingContext& context);
    // The workspace path of the externals file of the action's folder; MappingNotFoundException
    // when no working folder maps the folder.
    std::string ExternalsFilePath(const toolkit::IMigrationAction& action);
    // Prepares the folder's externals file from its definition at the item's revision: marks the
    // action's item, so that it is never downloaded, and gives it the file's text, which the
    // batching context writes with the batch's contents; the local path.
    std::string WriteExternalsFile(const toolkit::IMigrationAction& action);
    // The externals file text of a definition in the configured mode.
    std::string RewriteExternals(const std::string& text);
    // A branch from a revision whose group checked in nothing branches from the revision below.
    void Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    // The revision itself, or, when its group checked in nothing (a revision that changed only
    // tags), the nearest lower migrated revision with a changeset: the mapped tree is the same.
    std::string RevisionWithChangeset(const std::string& revision);

    const std::string& ExternalsHandler() const { return m_externalsHandler; }
    const framework::MigratedChangeList& MigratedRevisions();

private:
    // Marks an externals action whose folder no working folder maps, so the migration passes it by.
    void SkipUnmappedExternals(toolkit::IMigrationAction& action, const std::exception& failure);

    SVNVersionControlSession& m_svnSession;
    std::string m_externalsHandler;
    std::shared_ptr<SVNAnalysisAlgorithms> m_algorithms;
    framework::MigratedChangeList m_migrated;
    bool m_resolving = false;
};

} // namespace vantrel::converters::subversion
