/*
 * Sets up a complete migration below one folder: collection, database, configured session, group
 * store and scripted prompt. A test creates a Rig, records which source revisions already became
 * changesets, builds groups by chained calls and saves them, and then calls Migrate. The helpers
 * after that read the outcome from the server, the database and the message log. Settings have to
 * go in through the constructor, because the session is started there. The database and the prompt
 * are installed globally, so the destructor takes them out again.
 */
#pragma once

// A migration into a target collection built by a fixture script, through a converter-framework
// session (so workspace failures become the session's per-item conflicts, as in a real run): the
// session reads its settings once, then the test runs the engine on its own thread and reads the
// target, the message log and the group states back.

#include "framework/CommonMigrationEngine.h"
#include "framework/CommonVersionControlSession.h"
#include "framework/tests/CommonMigrationEngineTestSupport.h"
#include "framework/tests/LogReading.h"
#include "framework/tests/TestDatabase.h"

#include "platform/tfs/FixtureScript.h"
#include "platform/toolkit/MigrationStatements.h"

#include <filesystem>

namespace vantrel::framework::branchtest {

// Source versions are the revisions of the converter's items.
class RevisionEngine : public CommonMigrationEngine {
public:
    using CommonMigrationEngine::CommonMigrationEngine;
    // What the converter knows a folder branch brings, by target folder; none = unknown.
    std::map<std::string, std::vector<BranchedItem>> Subtrees;
    // A folder listed in the table is answered from it, even when its list is empty; only a folder
    // without an entry goes to the base class. The key has to equal the target folder exactly.
    std::optional<std::vector<BranchedItem>> BranchedSubtree(const toolkit::IMigrationAction& action,
                                                             const std::string& folder) override {
        const auto found = Subtrees.find(folder);
        if (found == Subtrees.end()) {
            return CommonMigrationEngine::BranchedSubtree(action, folder);
        }
        return found->second;
    }
    // The identifier is the item's revision, such as "r5". An item of another type has none and
    // gives an empty string.
    std::string GetChangesetIdentifier(const toolkit::IMigrationItem& item) override {
        const auto* common = dynamic_cast<const CommonMigrationItem*>(&item);
        return common ? common->Revision() : std::string();
    }
};

// A converter that makes its own batching contexts, as the TFS-to-TFS engine does.
class OwnContextEngine : public RevisionEngine {
public:
    using RevisionEngine::RevisionEngine;
    // The first argument is not used. Each call makes a new context over the given workspace and
    // batch size.
    std::unique_ptr<toolkit::BatchingContext> CreateBatchingContext(int, tfs::Workspace& workspace,
                                                                    int batchSize) override {
        return std::make_unique<toolkit::BatchingContext>(workspace, batchSize);
    }
};

// Source and target items have different serializers. The Rig constructor hands the same pair to
// the group manager, so a change to one of these has to be made there too.
class RigSession : public CommonVersionControlSession {
protected:
    SerializerPtr CreateSourceSerializer() override { return std::make_shared<enginetest::ItemSerializer>(); }
    SerializerPtr CreateTargetSerializer() override {
        return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
    }
};

class Rig {
public:
    // Serves both as the id of the configured session and as the id under which RecordMigrated
    // writes its entries, so that the session finds them.
    static constexpr const char* SessionId = "branches";

    // `fixture`: a fixture script (docs/tfs-store.md) applied to a new collection with team
    // project $/P; `settings`: session settings, key and value.
    Rig(const std::string& folder, const std::string& fixture,
        const std::vector<std::pair<std::string, std::string>>& settings = {}, int serverVersion = 1)
        : m_folder(folder) {
        // Comes first, because the collection, the database, the work folder and the workspaces
        // all lie below this folder.
        core::CreateDirectories(folder);
        tfs::CollectionOptions options;
        options.ServerVersion = serverVersion;
        m_collection = tfs::TfsTeamProjectCollection::Create(folder + "/collection", options);
        // The identity and the project are put in front of the test's own script, so that script
        // can use $/P without creating it.
        tfs::FixtureScript(*m_collection).Apply("identity VANTREL\\alice\nproject P\n" + fixture, "fixture");

        m_database = testsupport::CreateTestDatabase(folder);
        // Made current before the session is configured and started. The destructor withdraws it.
        toolkit::DataAccessManager::SetCurrent(m_database);

        auto provider = std::make_unique<enginetest::TableProvider>();
        // The plain pointer is taken before ownership moves into the setup. It is how a test still
        // reaches the provider afterwards, and it is valid only while the session keeps the
        // endpoint.
        m_provider = provider.get();
        m_provider->SetWorkingDirectory(folder + "/work");
        // Keeps the pause between retries to a millisecond, so that a test which provokes them
        // stays quick.
        m_provider->SetRetryPause(std::chrono::milliseconds(1));
        auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>(
            "target", m_collection->Uri(), false, "", folder + "/workspaces");
        // The endpoint gets the open collection object itself, so the engine writes to the very
        // collection that the rig reads back.
        target->SetCollection(m_collection);
        m_target = target.get();
        toolkit::SessionSetup setup;
        setup.Id = SessionId;
        setup.Mappings = {{"/src", "$/P", false, toolkit::LineEndingType::Default}};
        setup.Source = std::move(provider);
        setup.Target = std::move(target);
        setup.ConfigurationFolder = folder;
        m_session.Configure(std::move(setup));
        m_session.Settings().SetValue("SessionContinuationWarning", "false");
        m_session.Settings().SetValue(MigrationEngineSettings::UnattendedMode, "true");
        m_session.Settings().SetValue(MigrationEngineSettings::MigrateLabelsOnly, "true");
        // The test's settings are set after the defaults above, so a pair with the same key is the
        // last one set.
        for (const auto& [key, value] : settings) {
            m_session.Settings().SetValue(key, value);
        }
        m_session.SetConsoleOutput(false);
        // The session reads its settings when it starts; without engines it ends at once.
        m_session.Synchronize(toolkit::SystemType::Source);
        // Waits until the start has ended, so that no session thread is still at work when the
        // test goes on.
        m_session.WaitForThreads();
        // The manager gets a plain pointer to the session, so it must not outlive it.
        m_manager = std::make_unique<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<enginetest::ItemSerializer>(),
            std::make_shared<toolkit::TfsMigrationItemSerialzier>(), &m_session,
            toolkit::MigrationDirection::SourceToTfs);
        m_prompt = std::make_shared<core::ScriptedUserPrompt>();
        core::UserPrompt::Install(m_prompt);
    }

    // The order matters: the engine was built over the manager and the session, so it is detached
    // before the session is cleaned up and the manager is released. The current database is
    // cleared only if it is still this rig's, so that a rig created in the meantime keeps its own.
    ~Rig() {
        core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
        m_session.SetMigrationEngine(nullptr);
        m_session.CleanupSession();
        m_manager.reset();
        if (toolkit::DataAccessManager::Current() == m_database) {
            toolkit::DataAccessManager::SetCurrent(nullptr);
        }
    }

    tfs::VersionControlServer& Server() { return m_collection->GetVersionControlServer(); }
    RigSession& Session() { return m_session; }
    enginetest::TableProvider& Provider() { return *m_provider; }

    // Records a source revision as migrated to a changeset, as an earlier run would have.
    void RecordMigrated(const std::string& revision, int changeset) {
        // Only the database is passed on and no changeset is created, so the number has to be that
        // of a changeset which the fixture script made.
        testsupport::RecordMigrated(*m_database, SessionId, revision, changeset);
    }

    std::shared_ptr<toolkit::TfsMigrationItem> TfsItem(const std::string& path, bool folder = false) {
        // The item names a path without a changeset; where a version matters, the action carries
        // it.
        return std::make_shared<toolkit::TfsMigrationItem>(
            m_target, path, &m_session, toolkit::TfsMigrationItem::UnknownChangeset, 0, folder);
    }
    // A source item whose content the provider serves.
    std::shared_ptr<CommonMigrationItem> SourceItem(const std::string& path, const std::string& revision,
                                                    std::optional<std::string> content = std::nullopt,
                                                    bool folder = false) {
        if (content) {
            // The key joins path and revision: "$/P/rel/a.txt" in revision "r5" is stored as
            // "$/P/rel/a.txt@r5". Without content the table stays as it is, which is what folders
            // need.
            m_provider->Contents[path + "@" + revision] = *content;
        }
        auto item = std::make_shared<CommonMigrationItem>(&m_session, path, revision);
        item->SetIsDirectory(folder);
        return item;
    }

    // A group being built; Save stores and promotes it.
    class Group {
    public:
        // The name has three uses: it identifies the group, it is its comment, and the helpers
        // below take it as the revision of the source items they make.
        Group(Rig& rig, const std::string& name) : m_rig(rig), m_group(rig.m_manager->Create(name)) {
            m_group->SetOwner("alice");
            m_group->SetComment(name);
            // Each group of a rig gets a change time one second after the group before it, so the
            // times rise in the order of creation.
            m_group->SetChangeTimeUtc(core::DateTime::FromUtcParts(2021, 1, 1).AddSeconds(++rig.m_groups));
        }
        // Adds the action to the group at once and returns it, and the callers then fill in
        // source, version and flags. That is in time as long as it happens before Save.
        std::shared_ptr<toolkit::IMigrationAction> Action(toolkit::ChangeAction code,
                                                          const std::string& target, bool folder = false) {
            auto action =
                m_group->CreateAction(code, folder ? toolkit::ItemType::Folder : toolkit::ItemType::File);
            action->SetTargetTargetItem(m_rig.TfsItem(target, folder));
            m_group->AddAction(action);
            return action;
        }
        Group& Add(const std::string& target, const std::string& content, bool folder = false) {
            auto action = Action(toolkit::ChangeAction::Add, target, folder);
            // Because the group's name is the revision, the same path can have different content
            // in two groups. For a folder the content argument is ignored.
            action->SetSourceItem(m_rig.SourceItem(target, m_group->Name(),
                                                   folder ? std::nullopt : std::optional(content), folder));
            return *this;
        }
        // An add whose source item has a path of its own (one that path cleaning changed).
        Group& AddFrom(const std::string& source, const std::string& target, const std::string& content) {
            auto action = Action(toolkit::ChangeAction::Add, target);
            action->SetSourceItem(m_rig.SourceItem(source, m_group->Name(), content));
            return *this;
        }
        Group& Branch(const std::string& source, const std::string& target, const std::string& version,
                      bool folder = false, const std::string& content = {}) {
            auto action = Action(toolkit::ChangeAction::Branch, target, folder);
            // An empty source leaves the action without a TFS item to start from, which is the
            // case of a source that never reached TFS.
            if (!source.empty()) {
                action->SetTargetSourceItem(m_rig.TfsItem(source, folder));
            }
            // This is a source revision such as "r1", not a changeset number; the entries of
            // RecordMigrated tie the two together.
            action->SetVersion(version);
            action->SetRecursive(folder);
            // The source item stands at the target path in this group's revision. Its content is
            // what a file gets if the branch has to be turned into an add.
            action->SetSourceItem(m_rig.SourceItem(target, m_group->Name(),
                                                   folder ? std::nullopt : std::optional(content), folder));
            return *this;
        }
        // A folder branched without what lies below it.
        Group& BranchAlone(const std::string& source, const std::string& target, const std::string& version) {
            Branch(source, target, version, true);
            // Branch has just appended its action, so the last one in the group is the one to
            // change.
            m_group->Actions().back()->SetRecursive(false);
            return *this;
        }
        Group& Merge(const std::string& source, const std::string& target, const std::string& from,
                     const std::string& to, bool folder = false, const std::string& content = {}) {
            auto action = Action(toolkit::ChangeAction::Merge, target, folder);
            if (!source.empty()) {
                action->SetTargetSourceItem(m_rig.TfsItem(source, folder));
            }
            // The range is given in source revisions and includes both ends: "r2" to "r3",
            // recorded as changesets 5 and 6, merges both of them.
            action->SetVersion(from);
            action->SetMergeVersionTo(to);
            action->SetRecursive(folder);
            action->SetSourceItem(m_rig.SourceItem(target, m_group->Name(),
                                                   folder ? std::nullopt : std::optional(content), folder));
            return *this;
        }
        Group& Undelete(const std::string& deleted, const std::string& target, bool folder = false,
                        const std::string& content = {}) {
            auto action = Action(toolkit::ChangeAction::Undelete, target, folder);
            // No version is set, so the action names the deleted item by its path alone.
            action->SetTargetSourceItem(m_rig.TfsItem(deleted, folder));
            // Only a file gets a source item with content; a folder comes back with what it held.
            if (!folder) {
                action->SetSourceItem(m_rig.SourceItem(target, m_group->Name(), content));
            }
            return *this;
        }
        Group& Rename(const std::string& from, const std::string& to, bool folder = false) {
            auto action = Action(toolkit::ChangeAction::Rename, to, folder);
            // No source item is set, so a rename carries no content. An edit of the same file
            // needs an action of its own.
            action->SetTargetSourceItem(m_rig.TfsItem(from, folder));
            return *this;
        }
        Group& Delete(const std::string& target, bool folder = false) {
            Action(toolkit::ChangeAction::Delete, target, folder);
            return *this;
        }
        // `source`: the source path the content comes from (default: the target's own).
        Group& Edit(const std::string& target, const std::string& content, const std::string& source = {}) {
            auto action = Action(toolkit::ChangeAction::Edit, target);
            // The content is stored under the path that is used here, so a differing `source`
            // keeps the target path out of the provider's table.
            action->SetSourceItem(
                m_rig.SourceItem(source.empty() ? target : source, m_group->Name(), content));
            return *this;
        }
        // `version`: the source revision the label gives the item ("" = none named).
        // `targetChangeset`: the target version a converter worked out for the item ("" = none).
        Group& Label(const std::string& label, const std::string& target, const std::string& version,
                     bool recursive = false, const std::string& targetChangeset = {}) {
            // The `recursive` flag also decides the item type: a recursive label is made as a
            // folder action, any other as a file action.
            auto action = Action(toolkit::ChangeAction::Label, target, recursive);
            action->SetLabel(label);
            action->SetRecursive(recursive);
            // Unlike in a branch or merge, the version here is a target changeset. The source
            // revision travels in the source item instead.
            action->SetVersion(targetChangeset);
            action->SetSourceItem(m_rig.SourceItem(target, version));
            return *this;
        }
        Group& Unlabel(const std::string& label, const std::string& target, bool recursive = false) {
            auto action = Action(toolkit::ChangeAction::DeleteLabel, target, recursive);
            action->SetLabel(label);
            action->SetRecursive(recursive);
            return *this;
        }
        // Nothing is stored before this call, so a group that is built but not saved is not seen
        // by Migrate.
        void Save() { m_rig.m_manager->SaveAndPromote({m_group}, std::nullopt); }

    private:
        Rig& m_rig;
        std::shared_ptr<toolkit::ChangeGrouping> m_group;
    };

    // The returned group refers to this rig and must not be used after it is gone.
    Group NewGroup(const std::string& name) { return Group(*this, name); }

    // Runs a new engine over the pending groups; the failure's message, or "" when it ran through.
    std::string Migrate(bool ownContexts = false) {
        // Both engines are built over the same session, manager and log; they differ only in who
        // makes the batching contexts.
        std::shared_ptr<RevisionEngine> engine =
            ownContexts ? std::make_shared<OwnContextEngine>(m_session, *m_manager, m_session.MessageLog())
                        : std::make_shared<RevisionEngine>(m_session, *m_manager, m_session.MessageLog());
        // The table is copied here, so a test may fill it until it calls Migrate, even after
        // saving the groups. Later changes do not reach this engine.
        engine->Subtrees = Subtrees;
        m_session.SetMigrationEngine(engine);
        try {
            engine->Run();
        } catch (const std::exception& failure) {
            // The exception ends here and its text is returned, so a test can check the failure
            // and the state left behind in the same run.
            return failure.what();
        }
        return {};
    }

    // What the engine is told a folder branch brings (see RevisionEngine).
    std::map<std::string, std::vector<CommonMigrationEngine::BranchedItem>> Subtrees;

    // Errors of phase Migration in the message log, as "context: text".
    std::vector<std::string> MigrationErrors(const std::string& type = "Error") {
        std::vector<std::string> errors;
        for (const auto& message : testing::ReadMessages(m_session.MessageLog()->MessagesPath())) {
            // The type has to match exactly. Passing "Warning" returns the warnings instead of the
            // errors, not both.
            if (message.Type == type && message.Phase == "Migration") {
                errors.push_back(message.Context + ": " + message.Text);
            }
        }
        return errors;
    }

    toolkit::ChangeStatus StatusOf(const std::string& name) {
        // When several rows share the name, the one with the highest id counts.
        auto statement = m_database->GetSqlConnection().Prepare(
            "SELECT Status FROM ChangeGroups WHERE Name = ? ORDER BY ChangeGroupId DESC LIMIT 1");
        statement.Bind(1, name);
        // A name without a row gives Analysis, so a test that expects Complete or Pending also
        // fails when the group was not stored.
        return statement.Step() ? static_cast<toolkit::ChangeStatus>(statement.ColumnInt(0))
                                : toolkit::ChangeStatus::Analysis;
    }

    // "path" lines of the live tree below a folder (a folder ends in '/'), in path order.
    std::vector<std::string> Tree(const std::string& folder) {
        std::vector<std::string> lines;
        // The folder itself is part of the result: the tree of "$/P/dev" starts with "$/P/dev/".
        for (const auto& item :
             Server().GetItems(folder, tfs::VersionSpec::Latest(), tfs::RecursionType::Full)) {
            lines.push_back(item.ServerItem + (item.IsFolder() ? "/" : ""));
        }
        return lines;
    }
    std::string Content(const std::string& path) { return Server().GetFileContent(path); }
    bool Exists(const std::string& path) { return Server().ServerItemExists(path); }
    // The items of a label as "path@changeset", in path order.
    std::vector<std::string> LabelItems(const std::string& label) {
        std::vector<std::string> items;
        // Every label that matches the name adds its items to the one list.
        for (const auto& found : Server().QueryLabels(label, {}, {}, true)) {
            for (const auto& item : found.Items) {
                items.push_back(item.ServerItem + "@" + std::to_string(item.ChangesetId));
            }
        }
        std::sort(items.begin(), items.end());
        return items;
    }
    // The latest changeset's change types by path ("add $/P/x").
    std::vector<std::string> LastChanges() {
        std::vector<std::string> lines;
        const auto changeset = Server().GetChangeset(Server().GetLatestChangesetId(), true);
        for (const auto& change : changeset.Changes) {
            lines.push_back(tfs::ToString(change.ChangeType) + " " + change.Item.ServerItem);
        }
        // Whole lines are sorted, so the change type comes before the path: all "Add" lines
        // precede the "Merge" lines.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    std::string m_folder;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
    std::shared_ptr<toolkit::DataAccessManager> m_database;
    // Members are destroyed in reverse order, so the session goes before the database and the
    // collection declared above it.
    RigSession m_session;
    // This pointer and the next do not own anything; the endpoints were moved into the session's
    // setup.
    enginetest::TableProvider* m_provider = nullptr;
    toolkit::TfsVersionControlTargetEndpoint* m_target = nullptr;
    std::unique_ptr<toolkit::SqlChangeGroupingMananger> m_manager;
    std::shared_ptr<core::ScriptedUserPrompt> m_prompt;
    // Counts the groups made so far and supplies the seconds of their change times.
    int m_groups = 0;
};

} // namespace vantrel::framework::branchtest
