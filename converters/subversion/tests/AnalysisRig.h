/*
 * Builds the whole chain that an analysis pass needs: a loaded repository, a database file, a
 * configured session, a change group manager and the engine on top. Tests then call Scan for the
 * revisions a pass reads or Classified for the items of one revision, or use the public members
 * directly. The parts hold references and plain pointers to one another, so the order of building
 * and of tearing down matters.
 */
#pragma once

// A Subversion analysis engine over a real repository, with a migration database of its own, for
// the tests of the scan and the classification.

#include "converters/subversion/SVNAnalysisEngine.h"
#include "converters/subversion/SVNMigrationItemSerializer.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::subversion::test {

// The session with its start-up step open to the rig.
class RigSession : public SVNVersionControlSession {
public:
    using SVNVersionControlSession::InitializeSession;
};

// The current DataAccessManager is set through a static call and so is state outside the rig. Use
// rigs one after another, not side by side.
struct AnalysisRig {
    // dump: a fixture name, or the text of a dump when it starts with "SVN-fs-dump".
    AnalysisRig(const std::string& dump, std::vector<toolkit::VersionControlMapping> mappings,
                std::vector<std::pair<std::string, std::string>> settings = {},
                std::vector<std::pair<std::string, std::string>> variables = {})
        : Repository(Load(Folder.Path(), dump)) {
        // The database file lies in the rig's own temporary folder, so no rows carry over from one
        // test to the next.
        toolkit::DatabaseSettings database;
        database.Name = "migration";
        database.FilePath = Folder.Path() + "/migration.db";
        Database = std::make_shared<toolkit::DataAccessManager>(database);
        Database->CreateSchema();
        toolkit::DataAccessManager::SetCurrent(Database);

        // Ownership passes to the setup and from there to the session, which is why the provider
        // is reached through Session->Provider() further down.
        auto provider = std::make_unique<SVNProvider>();
        provider->SetServer(Repository->FileUrl());
        provider->SetWorkingDirectory(Folder.Path() + "/work");
        Session = std::make_unique<RigSession>();
        toolkit::SessionSetup setup;
        setup.Id = "svn1";
        setup.ProviderId = "SubversionProvider";
        for (const auto& [key, value] : settings) {
            setup.Settings.SetValue(key, value);
        }
        setup.Mappings = std::move(mappings);
        setup.Source = std::move(provider);
        setup.ConfigurationFolder = Folder.Path();
        // Configure hands over the mappings and the provider, so it has to come before
        // InitializeSession, which starts the session up with them.
        Session->Configure(std::move(setup));
        Session->InitializeSession();
        // Variables are set once the session has started but before the engine is built, so the
        // engine's constructor already finds them.
        for (const auto& [name, value] : variables) {
            Session->Variables().SetSessionVariable(name, value);
        }
        // The first serialiser is for the Subversion source items, the second for the TFS target
        // items. The manager is given the session as a plain pointer.
        Manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<SVNMigrationItemSerializer>(),
            std::make_shared<toolkit::TfsMigrationItemSerialzier>(), Session.get(),
            toolkit::MigrationDirection::SourceToTfs);
        Engine = std::make_shared<SVNAnalysisEngine>(*Session, *Manager);
        Engine->SetMessageLog(Session->MessageLog());
        Session->Provider()->OpenRepository();
    }
    // The engine was built on references to the session and the manager, so it goes before the
    // session is cleaned up. The static current manager is cleared last, so that it does not
    // outlive the test.
    ~AnalysisRig() {
        Engine.reset();
        Session->CleanupSession();
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    // The revision set the pass reads for first..end.
    std::vector<int> Scan(int first, int end) {
        // CollectRevisions sets up the range, and NextLogEntry is then called until it gives
        // nothing, so one Scan uses up the whole pass.
        Engine->CollectRevisions(first, end);
        std::vector<int> revisions;
        while (const auto entry = Engine->NextLogEntry()) {
            revisions.push_back(static_cast<int>(entry->Revision));
        }
        return revisions;
    }

    // The classified items of a revision: "kind path" or "kind path <- previous@revision", with
    // "R" after a recursive folder's kind, in path order.
    std::vector<std::string> Classified(int revision) {
        std::vector<std::string> lines;
        const ChangesetLink link = Engine->ConvertedChangeset(revision);
        // A copy of the list, so sorting it leaves the changeset's own order alone. The sort is
        // stable: items with the same name stay in the order the changeset gave them.
        std::vector<std::shared_ptr<SVNHistoryItem>> items = link.Changeset->ReadOnlyFiles();
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return SegmentLess()(a->Name(), b->Name()); });
        for (const auto& item : items) {
            std::string line = std::to_string(framework::ToInt(item->ChangeKind())) +
                               (item->Recursive() ? "R " : " ") + item->Name();
            if (const auto& previous = item->PreviousRevision()) {
                const auto effective = previous->EffectiveChangeset();
                line += " <- " + previous->Name() + "@" + previous->Revision();
                // The effective changeset is written only where it differs from the previous
                // revision. A previous "/trunk/d" at 2 with effective changeset 3 gives " <-
                // /trunk/d@2 (deleted in 3)".
                if (effective && std::to_string(effective->Revision()) != previous->Revision()) {
                    line += " (deleted in " + std::to_string(effective->Revision()) + ")";
                }
            }
            lines.push_back(line);
        }
        return lines;
    }

    // Static because the constructor calls it while setting up Repository, when only Folder
    // exists. Hence the folder comes in as an argument.
    static std::unique_ptr<svn::test::TestRepository> Load(const std::string& folder,
                                                           const std::string& dump) {
        // Tests for a prefix: the search may match at position 0 only. Anything else is passed on
        // as a fixture name.
        if (dump.rfind("SVN-fs-dump", 0) != 0) {
            return std::make_unique<svn::test::TestRepository>(dump);
        }
        const std::string path = folder + "/generated.dump";
        core::WriteFileAtomically(path, dump);
        return std::make_unique<svn::test::TestRepository>(path);
    }

    // Keep this first: Repository is built from its path, and being destroyed last it outlasts the
    // database and the working directory inside it.
    core::TemporaryFolder Folder;
    std::unique_ptr<svn::test::TestRepository> Repository;
    std::shared_ptr<toolkit::DataAccessManager> Database;
    std::unique_ptr<RigSession> Session;
    std::shared_ptr<toolkit::SqlChangeGroupingMananger> Manager;
    // Declared after the session and the manager it refers to, so it would be destroyed before
    // them even without the explicit reset.
    std::shared_ptr<SVNAnalysisEngine> Engine;
};

} // namespace vantrel::converters::subversion::test
