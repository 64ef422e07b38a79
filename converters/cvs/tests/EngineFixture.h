#pragma once

// A CVS analysis engine over a session with the given mappings and settings and a migration
// database of its own, for the tests of the analysis passes. The store can be filled from a log
// text (ParseLog) or by hand (Engine->ResetStore()).

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSMigrationItemSerializer.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::cvs::test {

// The session with its start-up step open to the fixture.
class FixtureSession : public CVSVersionControlSession {
public:
    using CVSVersionControlSession::InitializeSession;
};

// A mapping from its source ("/src", "BR:/src", "*:/src"), its target and, optionally, its
// line endings.
inline toolkit::VersionControlMapping
Mapping(std::string source, std::string target, bool cloak = false,
        toolkit::LineEndingType lineEndings = toolkit::LineEndingType::Default) {
    toolkit::VersionControlMapping mapping;
    mapping.Source = std::move(source);
    mapping.Target = std::move(target);
    mapping.Cloak = cloak;
    mapping.LineEndings = lineEndings;
    return mapping;
}

struct EngineFixture {
    explicit EngineFixture(std::vector<toolkit::VersionControlMapping> mappings,
                           std::vector<std::pair<std::string, std::string>> settings = {},
                           std::string cvsRoot = ":local:/nonexistent", std::string module = "mod",
                           const std::string& cvsProgram = {}) {
        toolkit::DatabaseSettings database;
        database.Name = "migration";
        database.FilePath = Folder.Path() + "/migration.db";
        Database = std::make_shared<toolkit::DataAccessManager>(database);
        Database->CreateSchema();
        toolkit::DataAccessManager::SetCurrent(Database);

        auto provider =
            cvsProgram.empty() ? std::make_unique<CVSProvider>() : std::make_unique<CVSProvider>(cvsProgram);
        provider->Client().SetPasswordFile(Folder.Path() + "/passfile");
        provider->SetCVSRoot(std::move(cvsRoot));
        provider->SetModule(std::move(module));
        provider->SetWorkingDirectory(Folder.Path() + "/work");
        provider->SetDownloadCacheDirectory(Folder.Path() + "/cache");
        Session = std::make_unique<FixtureSession>();
        toolkit::SessionSetup setup;
        setup.Id = "cvs1";
        setup.ProviderId = "CVS";
        for (const auto& [key, value] : settings) {
            setup.Settings.SetValue(key, value);
        }
        setup.Mappings = std::move(mappings);
        setup.Source = std::move(provider);
        setup.ConfigurationFolder = Folder.Path();
        Session->Configure(std::move(setup));
        Session->InitializeSession();
        Manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<CVSMigrationItemSerializer>(),
            std::make_shared<toolkit::TfsMigrationItemSerialzier>(), Session.get(),
            toolkit::MigrationDirection::SourceToTfs);
        Engine = std::make_shared<CVSAnalysisEngine>(*Session, *Manager);
        Engine->SetMessageLog(Session->MessageLog());
    }
    ~EngineFixture() {
        Engine.reset();
        Session->CleanupSession();
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    // Parses a log text into the engine's store (a fresh one), with the vendor rule and the
    // change kinds applied to the parsed changesets, then consolidates them.
    CVSAnalysisProvider& ParseLog(const std::string& log, bool useCommitIds = true) {
        const std::string path = Folder.Path() + "/log-" + std::to_string(++m_logs) + ".txt";
        core::WriteFileAtomically(path, log);
        CVSAnalysisProvider& store = Engine->ResetStore();
        store.UseCommitIdForConsolidation = useCommitIds;
        store.ParseLogFile(path);
        Engine->ApplyVendorTrunk(store.ParsedChangesets);
        Engine->ComputeChangeKinds(store.ParsedChangesets);
        store.Consolidate();
        return store;
    }

    core::TemporaryFolder Folder;
    std::shared_ptr<toolkit::DataAccessManager> Database;
    std::unique_ptr<FixtureSession> Session;
    std::shared_ptr<toolkit::SqlChangeGroupingMananger> Manager;
    std::shared_ptr<CVSAnalysisEngine> Engine;

private:
    int m_logs = 0;
};

} // namespace vantrel::converters::cvs::test
