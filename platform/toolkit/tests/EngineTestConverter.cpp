/*
 * Sets up a small migration into a local TFS collection, runs it through an engine that can report
 * each step of one chosen group, and reads the outcome back for comparison. Migration::Create lays
 * out the folder once; a Migration object then opens that folder, makes its database the current
 * one and owns the session and manager that an engine works on. Groups are filled by the action
 * builders and stored through AddGroup before an engine processes them. With a hook, CreateEngine
 * returns a SteppedEngine, which combines overrides, session events and a SQLite commit hook to
 * call back between steps. Engines and items refer to the session, so they must be gone before the
 * Migration is.
 */
#include "EngineTestConverter.h"

#include "platform/core/Hashing.h"
#include "platform/tfs/Identity.h"
#include "platform/toolkit/MigrationException.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace vantrel::toolkit::enginetest {

// --- items ---

std::function<void(const ScriptedItem&)>& ScriptedItem::OnDownload() {
    // One hook is shared by all scripted items and returned by reference, so a test assigns to the
    // result. It stays in force until it is assigned again, so a test that sets it should also
    // clear it.
    static std::function<void(const ScriptedItem&)> hook;
    return hook;
}

void ScriptedItem::Download(const std::string& localPath) {
    // The hook runs before the folder check, so folders reach it as well as files. If it throws,
    // nothing has been created or written at localPath.
    if (OnDownload()) {
        OnDownload()(*this);
    }
    if (m_directory) {
        core::CreateDirectories(localPath);
        return;
    }
    core::WriteFileAtomically(localPath, m_content);
}

std::shared_ptr<IMigrationItem> ScriptedItemSerializer::LoadItem(const std::string& text,
                                                                 ChangeGroupingMananger&) {
    if (text.empty() || (text[0] != 'D' && text[0] != 'F')) {
        throw std::runtime_error("not a scripted item: " + text);
    }
    // For a folder everything after the tag is the name; there is no separator and no content.
    if (text[0] == 'D') {
        return std::make_shared<ScriptedItem>(text.substr(1), std::string(), true);
    }
    // Only the first newline separates name from content, so later newlines stay in the content.
    // For "Fa.txt\nalpha\n" the separator is at 6: the name is the 5 characters from 1, "a.txt",
    // and the content starts at 7, "alpha\n". With nothing after the separator the content is
    // empty, which is valid.
    const auto separator = text.find('\n');
    if (separator == std::string::npos) {
        throw std::runtime_error("scripted item without content: " + text);
    }
    return std::make_shared<ScriptedItem>(text.substr(1, separator - 1), text.substr(separator + 1));
}

std::string ScriptedItemSerializer::SerializeItem(const IMigrationItem& item) {
    // The reference cast throws std::bad_cast for any other kind of item, where CanSerialize
    // answers false through the pointer cast. The text built below must stay in step with what
    // LoadItem parses.
    const auto& scripted = dynamic_cast<const ScriptedItem&>(item);
    if (scripted.IsDirectory()) {
        return "D" + scripted.DisplayName();
    }
    return "F" + scripted.DisplayName() + "\n" + scripted.Content();
}

bool ScriptedItemSerializer::CanSerialize(const IMigrationItem& item) const {
    return dynamic_cast<const ScriptedItem*>(&item) != nullptr;
}

// --- session and engines ---

void TestSession::NonFatalError(const void*, const tfs::ExceptionEventArgs& e) {
    // A carried exception comes first and is rethrown with its own type, so callers can still
    // catch it specifically.
    if (e.Exception) {
        std::rethrow_exception(e.Exception);
    }
    // A failure of any other severity falls through and returns normally, so the run goes on after
    // it.
    if (e.Failure && e.Failure->Severity == tfs::SeverityType::Error) {
        throw tfs::VersionControlException(e.Failure->Message, e.Failure->Code, e.Failure->ServerItem);
    }
}

tfs::WorkspaceCheckInParameters
TestEngine::CreateCheckinParameters(ChangeGrouping& group, const std::vector<tfs::PendingChange>& changes) {
    auto parameters = SourceToTfsMigrationEngine::CreateCheckinParameters(group, changes);
    // The base class fills in the parameters first; only the date is replaced, so this must come
    // after that call.
    parameters.CheckinDate = group.ChangeTimeUtc();
    return parameters;
}

std::optional<int> TestEngine::FindCheckinByToken(const std::string& token) {
    if (OnTokenLookup) {
        OnTokenLookup(token);
    }
    return SourceToTfsMigrationEngine::FindCheckinByToken(token);
}

void TestEngine::Branch(IMigrationAction& action, BatchingContext& context) {
    // The history gives the changeset as text, and an empty string means that the version has no
    // entry. The group named by the action's version must therefore have been migrated earlier in
    // the same session.
    const auto changeset =
        GetChangeIdFromConversionHistory(Manager().SessionId(), action.Version(), SystemType::Tfs);
    if (changeset.empty()) {
        throw VersionControlMigrationException(
            "its source version '" + action.Version() + "' was never migrated", false);
    }
    context.PendBranch(TargetSourcePathOf(action), TargetPathOf(action), std::stoi(changeset),
                       action.GetItemType() == ItemType::Folder, action.Recursive(), action.SourceItem());
}

void TestEngine::Merge(IMigrationAction& action, BatchingContext& context) {
    // The check comes before the base call, so nothing is pended for an unmapped target and the
    // reason is kept in the action's state.
    if (!context.Workspace().TryGetLocalItemForServerItem(TargetPathOf(action))) {
        action.SetState(ActionState::NoWorkspaceMapping);
        return;
    }
    SourceToTfsMigrationEngine::Merge(action, context);
}

// These names are also what ParseStep accepts, so a new step needs a case here and an entry in the
// list there.
const char* StepName(Step step) {
    switch (step) {
    case Step::Pend:
        return "pend";
    case Step::Download:
        return "download";
    case Step::Intent:
        return "intent";
    case Step::Checkin:
        return "checkin";
    case Step::History:
        return "history";
    case Step::Processed:
        return "processed";
    case Step::Complete:
        return "complete";
    case Step::Commit:
        return "commit";
    case Step::None:
        break;
    }
    return "none";
}

Step ParseStep(const std::string& name) {
    // Each candidate is compared by its StepName, so the two functions cannot disagree on
    // spelling. Both "none" and an unknown name give Step::None, and a caller cannot tell them
    // apart.
    for (auto step : {Step::Pend, Step::Download, Step::Intent, Step::Checkin, Step::History, Step::Processed,
                      Step::Complete, Step::Commit}) {
        if (name == StepName(step)) {
            return step;
        }
    }
    return Step::None;
}

SteppedEngine::SteppedEngine(VersionControlSession& session, ChangeGroupingMananger& manager,
                             std::string group, std::function<void(Step)> hook)
    : TestEngine(session, manager), m_group(std::move(group)), m_hook(std::move(hook)) {
    // Installed before the run holds anything: the hook sees every commit of this thread's
    // connection to the migration database, before it is durable.
    m_migrationDb = DataAccessManager::Current()->GetSqlConnection().Handle();
    // SQLite keeps a single commit hook per connection, so this replaces any earlier one. The
    // callback receives this object as a raw pointer, which is why the destructor has to take it
    // out again.
    sqlite3_commit_hook(
        m_migrationDb,
        [](void* context) -> int {
            auto* engine = static_cast<SteppedEngine*>(context);
            // The flag is cleared before the hook is called, so one completion yields at most one
            // Commit step, even if further commits follow.
            if (std::exchange(engine->m_commitArmed, false) && engine->m_hook) {
                engine->m_hook(Step::Commit);
            }
            // Zero lets the commit go ahead; any other value would make SQLite turn it into a
            // rollback.
            return 0;
        },
        this);
    // A group starts before anything of it is pended.
    m_starting = session.MigratingChangeStarting.Connect(
        [this](VersionControlSession&, const ChangeGroupEventArgs& e) {
            // The event may come without a group, and then there is no name to compare.
            if (e.ChangeGroup()) {
                After(*e.ChangeGroup(), Step::Intent);
            }
        });
    m_complete = session.MigratingChangeComplete.Connect(
        [this](VersionControlSession&, const ChangeGroupEventArgs& e) {
            if (e.ChangeGroup()) {
                After(*e.ChangeGroup(), Step::Complete);
            }
        });
}

SteppedEngine::~SteppedEngine() {
    // The connection can outlive this engine, and its next commit would otherwise call into a
    // destroyed object. The handle must still be open here, so the engine has to be destroyed
    // before the Migration it came from.
    sqlite3_commit_hook(m_migrationDb, nullptr, nullptr);
}

void SteppedEngine::After(const ChangeGrouping& group, Step step) {
    if (group.Name() == m_group && m_hook) {
        // Arming comes before the hook call, so a commit made by the hook itself during Complete
        // already counts as the Commit step. Steps of other groups neither arm the flag nor reach
        // the hook.
        if (step == Step::Complete) {
            m_commitArmed = true;
        }
        m_hook(step);
    }
}

void SteppedEngine::InitializeBatchingContext(BatchingContext& context) {
    TestEngine::InitializeBatchingContext(context);
    // Downloads come after every change of the batch is pended: the first download marks the
    // end of the pends. The hook learns which group through the items' action.
    context.Hold(context.OnDownloadItems.Connect([this](const std::vector<BatchedItem>& items,
                                                        const std::vector<std::string>& paths) {
        // The first item alone decides which group the batch belongs to. Pend is reported each
        // time downloads are raised for that group, and before the loop below fetches anything.
        if (!items.empty() && items.front().MigrationAction && items.front().MigrationAction->ChangeGroup()) {
            After(*items.front().MigrationAction->ChangeGroup(), Step::Pend);
        }
        // The two vectors run in parallel: paths[i] is where items[i] goes, so there must be a
        // path for each item.
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].Item->Download(paths[i]);
        }
    }));
}

std::vector<tfs::PendingChange>
SteppedEngine::ValidatePendingChanges(ChangeGrouping& group, std::vector<tfs::PendingChange> changes) {
    // Reported before the base validates, unlike the check-in and history overrides, which report
    // after their base call. A hook that throws here leaves the changes unvalidated.
    After(group, Step::Download);
    return TestEngine::ValidatePendingChanges(group, std::move(changes));
}

bool SteppedEngine::Checkin(ChangeGrouping& group, int& changeset) {
    // The step is reported whether the base returns true or false; only an exception from the base
    // skips it.
    const bool done = TestEngine::Checkin(group, changeset);
    After(group, Step::Checkin);
    return done;
}

void SteppedEngine::UpdateConversionHistory(const std::string& sessionId, std::int64_t changeGroupId,
                                            const std::string& sourceChangeId, int tfsChangeset,
                                            const core::DateTime& utcWhen, int sourceSystem,
                                            const std::string& comment, MigrationDirection direction) {
    TestEngine::UpdateConversionHistory(sessionId, changeGroupId, sourceChangeId, tfsChangeset, utcWhen,
                                        sourceSystem, comment, direction);
    // No group object arrives here, so After cannot be used. The source change id is compared
    // instead, which relies on it being the group's name, such as "r2".
    if (m_group == sourceChangeId && m_hook) {
        m_hook(Step::History);
    }
}

void SteppedEngine::MarkChangeGroupProcessed(ChangeGrouping& group, int changeset) {
    TestEngine::MarkChangeGroupProcessed(group, changeset);
    After(group, Step::Processed);
}

// --- the migration folder ---

namespace {

std::string CollectionFolder(const std::string& folder) {
    return folder + "/collection";
}
std::string DatabaseFile(const std::string& folder) {
    return folder + "/migration.db";
}

std::shared_ptr<DataAccessManager> OpenDatabase(const std::string& folder) {
    DatabaseSettings settings;
    settings.Name = "migration";
    settings.FilePath = DatabaseFile(folder);
    auto database = std::make_shared<DataAccessManager>(settings);
    // This runs when the folder is created and again each time a Migration opens it, so it has to
    // keep the rows that are already there.
    database->CreateSchema(false);
    return database;
}

} // namespace

void Migration::Create(const std::string& folder) {
    core::CreateDirectories(folder);
    auto collection = tfs::TfsTeamProjectCollection::Create(CollectionFolder(folder));
    auto& identities = collection->GetIdentityManagementService();
    // These are the owners that AddHistory gives its groups; a group for another user needs that
    // identity added here.
    for (const char* user : {"alice", "bob", "carol"}) {
        identities.AddIdentity(user);
    }
    auto& server = collection->GetVersionControlServer();
    // This project is the $/Proj that the constructor maps and under which the history's paths
    // lie.
    server.CreateTeamProject("Proj", "Team project for the migration");
    // Check-ins are dated back to the source's times, which lie before the project's creation.
    server.ResetCheckinDates(core::DateTime::FromUtcParts(2000, 1, 1));
    // Called for its effect on the file: the returned manager is dropped at once, and a Migration
    // opens the database again.
    OpenDatabase(folder);
}

Migration::Migration(std::string folder) : m_folder(std::move(folder)) {
    m_collection = tfs::TfsTeamProjectCollection::Open(CollectionFolder(m_folder));
    m_database = OpenDatabase(m_folder);
    // SteppedEngine takes its connection from Current(), so this must be done before an engine is
    // created. A second Migration replaces the entry, and engines made after that would hook the
    // other database.
    DataAccessManager::SetCurrent(m_database);

    auto target = std::make_unique<TfsVersionControlTargetEndpoint>("target", m_collection->Uri(), false, "",
                                                                    m_folder + "/workspaces");
    // The endpoint gets the collection that is already open, so both work on the same object. It
    // must happen before the endpoint is moved into the setup; from then on it is reached through
    // Target().
    target->SetCollection(m_collection);
    SessionSetup setup;
    setup.Id = "engine-test";
    setup.Mappings = {VersionControlMapping{"src", "$/Proj", false, LineEndingType::Default}};
    setup.Target = std::move(target);
    setup.ConfigurationFolder = m_folder;
    m_session = std::make_unique<TestSession>();
    m_session->Configure(std::move(setup));
    // Source items are stored by the scripted serializer and target items by the TFS one. The
    // manager receives the session as a raw pointer, so the session has to outlive it.
    m_manager = std::make_unique<SqlChangeGroupingMananger>(std::make_shared<ScriptedItemSerializer>(),
                                                            std::make_shared<TfsMigrationItemSerialzier>(),
                                                            m_session.get(), MigrationDirection::SourceToTfs);
}

Migration::~Migration() {
    // Teardown runs against the order of construction: the manager points to the session, so it
    // goes first, and the database and collection stay until both are gone.
    m_manager.reset();
    m_session.reset();
    // Cleared only if it is still this database, so that a Migration opened later keeps its own
    // entry.
    if (DataAccessManager::Current() == m_database) {
        DataAccessManager::SetCurrent(nullptr);
    }
    m_database.reset();
    m_collection.reset();
}

TfsVersionControlTargetEndpoint& Migration::Target() {
    return dynamic_cast<TfsVersionControlTargetEndpoint&>(*m_session->Target());
}

void Migration::SetSetting(const std::string& key, const std::string& value) {
    m_session->Settings().SetValue(key, value);
}

std::shared_ptr<TfsMigrationItem> Migration::TfsItem(const std::string& path, bool directory, int changeset) {
    // The item is given raw pointers to the endpoint and the session, so it is usable only as long
    // as this Migration exists.
    return std::make_shared<TfsMigrationItem>(&Target(), path, m_session.get(), changeset, 0, directory);
}

std::shared_ptr<ChangeGrouping> Migration::AddGroup(const std::string& name, const std::string& owner,
                                                    const std::string& comment, const core::DateTime& time,
                                                    const std::function<void(ChangeGrouping&)>& fill) {
    auto group = m_manager->Create(name);
    group->SetOwner(owner);
    group->SetComment(comment);
    group->SetChangeTimeUtc(time);
    // The actions must be added inside fill, because the group is saved right after it. If fill
    // throws, the group is never saved.
    fill(*group);
    m_manager->SaveAndPromote({group}, std::nullopt);
    return group;
}

void Migration::Add(ChangeGrouping& group, const std::string& path, const std::string& content) {
    auto action = group.CreateAction(ChangeAction::Add, ItemType::File);
    // The same path names the source item and the target. The content travels in the source item,
    // and Download later writes it to the workspace.
    action->SetSourceItem(std::make_shared<ScriptedItem>(path, content));
    action->SetTargetTargetItem(TfsItem(path));
    group.AddAction(action);
}

void Migration::AddFolder(ChangeGrouping& group, const std::string& path) {
    auto action = group.CreateAction(ChangeAction::Add, ItemType::Folder);
    action->SetSourceItem(std::make_shared<ScriptedItem>(path, std::string(), true));
    action->SetTargetTargetItem(TfsItem(path, true));
    group.AddAction(action);
}

void Migration::Edit(ChangeGrouping& group, const std::string& path, const std::string& content) {
    auto action = group.CreateAction(ChangeAction::Edit, ItemType::File);
    action->SetSourceItem(std::make_shared<ScriptedItem>(path, content));
    action->SetTargetTargetItem(TfsItem(path));
    group.AddAction(action);
}

void Migration::Rename(ChangeGrouping& group, const std::string& from, const std::string& to) {
    auto action = group.CreateAction(ChangeAction::Rename, ItemType::File);
    // The old path goes in as the target's source and the new one as its target. No source item is
    // set, so a rename carries no content.
    action->SetTargetSourceItem(TfsItem(from));
    action->SetTargetTargetItem(TfsItem(to));
    group.AddAction(action);
}

void Migration::Delete(ChangeGrouping& group, const std::string& path, bool folder) {
    // One flag sets both the action's item type and the target item's kind, which keeps the two in
    // agreement.
    auto action = group.CreateAction(ChangeAction::Delete, folder ? ItemType::Folder : ItemType::File);
    action->SetTargetTargetItem(TfsItem(path, folder));
    group.AddAction(action);
}

void Migration::AddHistory() {
    // Hours count from 10:00 UTC on 1 January 2020, so at(0) is 10:00 and at(6) is 16:00. The
    // groups' times rise in order and lie after the year 2000 date set in Create.
    const auto at = [](int hour) { return core::DateTime::FromUtcParts(2020, 1, 1, 10 + hour); };
    AddGroup("r1", "alice", "Initial import", at(0), [&](ChangeGrouping& g) {
        AddFolder(g, "$/Proj/src");
        Add(g, "$/Proj/src/a.txt", "alpha\n");
        Add(g, "$/Proj/src/b.txt", "beta\n");
    });
    // Each later group builds on earlier ones, so their order matters: c.txt exists only through
    // this rename, and r3 then deletes it.
    AddGroup("r2", "bob", "Edit a, rename b", at(1), [&](ChangeGrouping& g) {
        Edit(g, "$/Proj/src/a.txt", "alpha 2\n");
        Rename(g, "$/Proj/src/b.txt", "$/Proj/src/c.txt");
    });
    AddGroup("r3", "carol", "Docs; c is dropped", at(2), [&](ChangeGrouping& g) {
        Delete(g, "$/Proj/src/c.txt");
        AddFolder(g, "$/Proj/docs");
        Add(g, "$/Proj/docs/readme.md", "read me\n");
    });
    AddGroup("r4", "alice", "Branch src to rel", at(3), [&](ChangeGrouping& g) {
        auto action = g.CreateAction(ChangeAction::Branch, ItemType::Folder);
        action->SetTargetSourceItem(TfsItem("$/Proj/src", true));
        action->SetTargetTargetItem(TfsItem("$/Proj/rel", true));
        // TestEngine::Branch turns "r2" into the changeset that r2 became, from before r3 deletes
        // c.txt. The branch therefore does not start from the latest state of src.
        action->SetVersion("r2");
        action->SetRecursive(true);
        g.AddAction(action);
    });
    // This file exists only through the branch in r4; src/a.txt is left as r2 made it.
    AddGroup("r5", "bob", "Edit on rel", at(4),
             [&](ChangeGrouping& g) { Edit(g, "$/Proj/rel/a.txt", "alpha rel\n"); });
    AddGroup("r6", "carol", "Bring c back", at(5), [&](ChangeGrouping& g) {
        // Source and target are the same path, since the file comes back to where r3 deleted it.
        auto action = g.CreateAction(ChangeAction::Undelete, ItemType::File);
        action->SetTargetSourceItem(TfsItem("$/Proj/src/c.txt"));
        action->SetTargetTargetItem(TfsItem("$/Proj/src/c.txt"));
        g.AddAction(action);
    });
    AddGroup("r7", "alice", "Label v1", at(6), [&](ChangeGrouping& g) {
        auto action = g.CreateAction(ChangeAction::Label, ItemType::Folder);
        action->SetTargetTargetItem(TfsItem("$/Proj/src", true));
        action->SetLabel("v1");
        action->SetRecursive(true);
        g.AddAction(action);
    });
}

std::unique_ptr<TestEngine> Migration::CreateEngine(const std::string& hookGroup,
                                                    std::function<void(Step)> hook) {
    // Without a hook the group name is ignored and the plain engine runs, with no commit hook
    // installed.
    if (hook) {
        return std::make_unique<SteppedEngine>(*m_session, *m_manager, hookGroup, std::move(hook));
    }
    return std::make_unique<TestEngine>(*m_session, *m_manager);
}

ChangeStatus Migration::StatusOf(const std::string& name) {
    // Taking the connection first writes out any held parts, so the status includes completions
    // that were still in memory. If a name was stored more than once, the row with the highest id
    // counts.
    auto statement = m_database->GetSqlConnection().Prepare(
        "SELECT Status FROM ChangeGroups WHERE Name = ?1 ORDER BY ChangeGroupId DESC LIMIT 1");
    statement.Bind(1, name);
    if (!statement.Step()) {
        throw std::runtime_error("no group named " + name);
    }
    return static_cast<ChangeStatus>(statement.ColumnInt(0));
}

std::vector<ActionState> Migration::ActionStatesOf(const std::string& name) {
    // For an unknown name MAX yields NULL, which matches no row, so the result is an empty vector
    // where StatusOf throws. ActionId settles the order between equal OrderIndex values.
    auto statement = m_database->GetSqlConnection().Prepare(
        "SELECT a.State FROM MigrationActions a WHERE a.ChangeGroupId = (SELECT MAX(ChangeGroupId) FROM "
        "ChangeGroups WHERE Name = ?1) ORDER BY a.OrderIndex, a.ActionId");
    statement.Bind(1, name);
    std::vector<ActionState> states;
    while (statement.Step()) {
        states.push_back(static_cast<ActionState>(statement.ColumnInt(0)));
    }
    return states;
}

std::string DescribeTarget(tfs::VersionControlServer& server) {
    std::ostringstream out;
    const int latest = server.GetLatestChangesetId();
    // Changeset 1 is left out; if it is the latest, the description begins with the tree.
    for (int id = 2; id <= latest; ++id) {
        const auto changeset = server.GetChangeset(id, true);
        out << "C" << changeset.ChangesetId << " " << changeset.Owner << " | " << changeset.Comment << " | "
            << changeset.CreationDate.ToIsoString() << "\n";
        std::vector<std::string> changes;
        for (const auto& change : changeset.Changes) {
            changes.push_back("  " + tfs::ToString(change.ChangeType) + " " + change.Item.ServerItem);
        }
        // Sorted as text, so two targets that list the same changes in a different order still
        // compare equal.
        std::sort(changes.begin(), changes.end());
        for (const auto& line : changes) {
            out << line << "\n";
        }
    }
    for (const auto& item : server.GetItems("$/", tfs::VersionSpec::Latest(), tfs::RecursionType::Full)) {
        out << (item.IsFolder() ? "D " : "F ") << item.ServerItem;
        if (!item.IsFolder()) {
            // The content is written as it is and a newline follows in any case, so a file holding
            // "alpha 2\n" is followed by a blank line.
            out << " " << server.GetFileContent(item.ServerItem);
        }
        out << "\n";
    }
    for (const auto& label : server.QueryLabels("*", "", "", true)) {
        // A label contributes its name, scope and number of items, not the items themselves.
        out << "L " << label.Name << " " << label.Scope << " " << label.Items.size() << "\n";
    }
    return out.str();
}

} // namespace vantrel::toolkit::enginetest
