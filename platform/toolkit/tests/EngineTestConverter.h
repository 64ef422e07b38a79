#pragma once

// A converter made for the engine's tests: a source whose items carry their content, a
// session that turns every workspace failure into an exception (as the real converters do),
// an engine that back-dates check-ins to the source change time and maps branch versions
// through the conversion history, and a small history of change groups.

#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/IMigrationItem.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vantrel::toolkit::enginetest {

// A source file revision that carries its content, or a source folder.
class ScriptedItem : public IMigrationItem {
public:
    ScriptedItem(std::string name, std::string content, bool directory = false)
        : m_name(std::move(name)), m_content(std::move(content)), m_directory(directory) {}

    std::string DisplayName() const override { return m_name; }
    void Download(const std::string& localPath) override;
    bool IsDirectory() const override { return m_directory; }
    VersionControlSession* Session() const override { return nullptr; }
    const std::string& Content() const { return m_content; }

    // Called before every download (tests count or break downloads with it).
    static std::function<void(const ScriptedItem&)>& OnDownload();

private:
    std::string m_name;
    std::string m_content;
    bool m_directory;
};

// "D" + name, or "F" + name + NUL + content.
class ScriptedItemSerializer : public IMigrationItemSerializer {
public:
    std::shared_ptr<IMigrationItem> LoadItem(const std::string& text,
                                             ChangeGroupingMananger& manager) override;
    std::string SerializeItem(const IMigrationItem& item) override;
    bool CanSerialize(const IMigrationItem& item) const override;
};

// A session whose workspace failures all fail their item, as a converter's session does.
class TestSession : public VersionControlSession {
public:
    void NonFatalError(const void* sender, const tfs::ExceptionEventArgs& e) override;
};

// The engine of the test converter.
class TestEngine : public SourceToTfsMigrationEngine {
public:
    using SourceToTfsMigrationEngine::SourceToTfsMigrationEngine;

    // Check-ins carry the source change's time.
    tfs::WorkspaceCheckInParameters
    CreateCheckinParameters(ChangeGrouping& group, const std::vector<tfs::PendingChange>& changes) override;
    // A branch names its source version as a source change id ("r2"): its TFS changeset comes
    // from the conversion history.
    void Branch(IMigrationAction& action, BatchingContext& context) override;
    // A merge into a path no working folder maps is passed over, as a converter's engine does.
    void Merge(IMigrationAction& action, BatchingContext& context) override;
    // Asks OnTokenLookup first (a test throws from it as a TFS out of reach fails the look-up).
    std::optional<int> FindCheckinByToken(const std::string& token) override;

    std::function<void(const std::string& token)> OnTokenLookup;
};

// One step of a group's life at which a test stops the process, in order. Intent is the
// group's start; History and Processed lie inside its completion, which the run holds and writes
// with later groups' completions; Commit is inside the first commit of the migration database
// after the group's completion (the one that writes it, or a recovery's record of it).
enum class Step { None, Intent, Pend, Download, Checkin, History, Processed, Complete, Commit };
const char* StepName(Step step);
Step ParseStep(const std::string& name);

// The engine with a hook that runs after each step of the group named `group`.
class SteppedEngine : public TestEngine {
public:
    SteppedEngine(VersionControlSession& session, ChangeGroupingMananger& manager, std::string group,
                  std::function<void(Step)> hook);
    ~SteppedEngine() override;

    void InitializeBatchingContext(BatchingContext& context) override;
    std::vector<tfs::PendingChange> ValidatePendingChanges(ChangeGrouping& group,
                                                           std::vector<tfs::PendingChange> changes) override;
    bool Checkin(ChangeGrouping& group, int& changeset) override;
    void UpdateConversionHistory(const std::string& sessionId, std::int64_t changeGroupId,
                                 const std::string& sourceChangeId, int tfsChangeset,
                                 const core::DateTime& utcWhen, int sourceSystem, const std::string& comment,
                                 MigrationDirection direction) override;
    void MarkChangeGroupProcessed(ChangeGrouping& group, int changeset) override;

private:
    void After(const ChangeGrouping& group, Step step);
    std::string m_group;
    std::function<void(Step)> m_hook;
    // Set once the group completed: the next commit of the migration database reaches Commit.
    bool m_commitArmed = false;
    sqlite3* m_migrationDb = nullptr;
    SignalConnection m_starting;
    SignalConnection m_complete;
};

// A folder holding a target collection, a migration database and the workspace root; Open
// builds the session, manager and engine over them as one run of the migration would.
class Migration {
public:
    // Creates the collection (identities alice, bob and carol; team project $/Proj) and the
    // database in `folder`, which must be empty or absent.
    static void Create(const std::string& folder);

    explicit Migration(std::string folder);
    ~Migration();

    const std::string& Folder() const { return m_folder; }
    tfs::TfsTeamProjectCollection& Collection() { return *m_collection; }
    tfs::VersionControlServer& Server() { return m_collection->GetVersionControlServer(); }
    DataAccessManager& Database() { return *m_database; }
    TestSession& Session() { return *m_session; }
    SqlChangeGroupingMananger& Manager() { return *m_manager; }
    TfsVersionControlTargetEndpoint& Target();

    // Settings and mappings as a configuration would give them (before the first engine).
    void SetSetting(const std::string& key, const std::string& value);

    // A TFS target item of the session.
    std::shared_ptr<TfsMigrationItem> TfsItem(const std::string& path, bool directory = false,
                                              int changeset = TfsMigrationItem::UnknownChangeset);

    // Saves and promotes the groups of the test history: seven changes touching adds, edits,
    // a rename, deletes, a branch, an undelete and a label.
    void AddHistory();
    // One group from a list of actions; saved and promoted.
    std::shared_ptr<ChangeGrouping> AddGroup(const std::string& name, const std::string& owner,
                                             const std::string& comment, const core::DateTime& time,
                                             const std::function<void(ChangeGrouping&)>& fill);
    // Action builders.
    void Add(ChangeGrouping& group, const std::string& path, const std::string& content);
    void AddFolder(ChangeGrouping& group, const std::string& path);
    void Edit(ChangeGrouping& group, const std::string& path, const std::string& content);
    void Rename(ChangeGrouping& group, const std::string& from, const std::string& to);
    void Delete(ChangeGrouping& group, const std::string& path, bool folder = false);

    // The run's engine (SteppedEngine when a hook is given).
    std::unique_ptr<TestEngine> CreateEngine(const std::string& hookGroup = {},
                                             std::function<void(Step)> hook = nullptr);

    // Status of the group named `name` (its latest row).
    ChangeStatus StatusOf(const std::string& name);
    // The stored states of that group's actions, in order.
    std::vector<ActionState> ActionStatesOf(const std::string& name);

private:
    std::string m_folder;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
    std::shared_ptr<DataAccessManager> m_database;
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<SqlChangeGroupingMananger> m_manager;
};

// What a target holds, in a form two targets can be compared by: every changeset after the
// collection's own (owner, comment, date, changes) and the tree at latest with contents.
std::string DescribeTarget(tfs::VersionControlServer& server);

} // namespace vantrel::toolkit::enginetest
