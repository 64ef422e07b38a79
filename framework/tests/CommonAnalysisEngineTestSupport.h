/*
 * Sets up what an analysis test needs and reads back what it saved. TcDatabase makes its database
 * the current one for the process, and ReadSavedGroups queries whichever database is current, so
 * the one a test created last is the one read. MakeSession configures a session without starting
 * it, and EngineRig puts an engine and a manager on top, so that a test can call Process directly
 * and look at the stored groups afterwards. Construction runs from database to engine, and
 * teardown goes the opposite way.
 */
#pragma once

// The database, session and engine the analysis tests share.

#include "framework/tests/CommonAnalysisEngineTestConverter.h"
#include "framework/tests/TestDatabase.h"
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::framework::testconverter {

// A migration database in a temporary folder, installed as the current one.
class TcDatabase {
public:
    TcDatabase() {
        m_manager = testsupport::CreateTestDatabase(m_folder.Path());
        toolkit::DataAccessManager::SetCurrent(m_manager);
    }
    // Runs before the members are destroyed, so the current manager is withdrawn while the
    // database and its folder still exist.
    ~TcDatabase() { toolkit::DataAccessManager::SetCurrent(nullptr); }

    toolkit::DataAccessManager& Manager() { return *m_manager; }
    const std::string& Folder() const { return m_folder.Path(); }

    // Records a source change as migrated, as the migration engine does.
    void RecordMigrated(const std::string& sessionId, const std::string& changeId, int changeset) {
        testsupport::RecordMigrated(*m_manager, sessionId, changeId, changeset);
    }

private:
    // Declared ahead of the manager so that it is destroyed after it; the folder has to stay as
    // long as the database in it is open.
    core::TemporaryFolder m_folder;
    std::shared_ptr<toolkit::DataAccessManager> m_manager;
};

// One saved change group as read back from the database.
struct SavedGroup {
    std::string Name;
    std::string Owner;
    std::string Comment;
    int Status = 0;
    // Actions, Targets and Labels run in parallel: the same index in all three describes one
    // action.
    std::vector<int> Actions;
    std::vector<std::string> Targets;
    std::vector<std::string> Labels;
};

inline std::vector<SavedGroup> ReadSavedGroups(toolkit::ChangeGroupingMananger& manager,
                                               const std::string& sessionId) {
    auto& connection = toolkit::DataAccessManager::Current()->GetSqlConnection();
    auto query = connection.Prepare(
        "SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = ? ORDER BY ChangeGroupId");
    query.Bind(1, sessionId);
    std::vector<std::int64_t> ids;
    // The ids are collected before any group is loaded, so the loads do not run in the middle of
    // stepping through this query.
    while (query.Step()) {
        ids.push_back(query.ColumnInt64(0));
    }
    std::vector<SavedGroup> groups;
    for (std::int64_t id : ids) {
        auto group = manager.Load(id);
        SavedGroup saved;
        saved.Name = group->Name();
        saved.Owner = group->Owner();
        saved.Comment = group->Comment();
        saved.Status = static_cast<int>(group->Status());
        for (const auto& action : group->Actions()) {
            saved.Actions.push_back(static_cast<int>(action->Action()));
            // An action without a target gets an empty text instead of being left out, which keeps
            // the three lists aligned.
            saved.Targets.push_back(action->TargetTargetItem() ? action->TargetTargetItem()->DisplayName()
                                                               : "");
            saved.Labels.push_back(action->Label());
        }
        groups.push_back(std::move(saved));
    }
    return groups;
}

inline toolkit::VersionControlMapping Mapping(std::string source, std::string target, bool cloak = false) {
    toolkit::VersionControlMapping mapping;
    mapping.Source = std::move(source);
    mapping.Target = std::move(target);
    mapping.Cloak = cloak;
    return mapping;
}

// A configured test session (not started) with the given settings and mappings.
inline std::unique_ptr<TcSession> MakeSession(const std::string& folder,
                                              std::vector<toolkit::Setting> settings,
                                              std::vector<toolkit::VersionControlMapping> mappings,
                                              std::string id = "tc1") {
    auto session = std::make_unique<TcSession>();
    toolkit::SessionSetup setup;
    setup.Id = std::move(id);
    for (const auto& setting : settings) {
        // Settings and mappings have to be complete before Configure, as the whole setup is moved
        // into the session there.
        setup.Settings.SetValue(setting.Name, setting.Value);
    }
    setup.Mappings = std::move(mappings);
    setup.ConfigurationFolder = folder;
    session->Configure(std::move(setup));
    return session;
}

// An engine over a session and a forward manager of its own, for tests that call Process.
struct EngineRig {
    explicit EngineRig(std::initializer_list<toolkit::Setting> settings = {},
                       std::vector<toolkit::VersionControlMapping> mappings = {Mapping("/src", "$/P")}) {
        Session =
            MakeSession(Database.Folder(), std::vector<toolkit::Setting>(settings), std::move(mappings));
        Manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<TcSerializer>(), std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
            Session.get(), toolkit::MigrationDirection::SourceToTfs);
        // The engine reads its settings while it is constructed, so a bad setting makes the rig's
        // own constructor throw. It gets plain pointers to the session and the manager made just
        // above.
        Engine = std::make_shared<TcEngine>(Session.get(), Manager.get());
        Engine->SetMessageLog(Session->MessageLog());
    }
    ~EngineRig() { Session->CleanupSession(); }
    std::vector<SavedGroup> Saved() { return ReadSavedGroups(*Manager, Session->Id()); }

    // The order of these four members is deliberate. They are destroyed from last to first, so the
    // engine goes before the manager and session it points to, and the database goes last.
    TcDatabase Database;
    std::unique_ptr<TcSession> Session;
    std::shared_ptr<toolkit::SqlChangeGroupingMananger> Manager;
    std::shared_ptr<TcEngine> Engine;
};

} // namespace vantrel::framework::testconverter
