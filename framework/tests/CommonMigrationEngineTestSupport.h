/*
 * Wires a whole migration together in one folder, so that a test only adds groups, sets settings,
 * scripts answers and runs an engine. AddFileGroup stores a group in the database and its file
 * content in the provider's table. An engine from CreateEngine then works on the same session and
 * manager and gets its file contents through that provider. The constructor also replaces two
 * process-wide objects, the current DataAccessManager and the installed UserPrompt. When several
 * Migration objects are alive, the one built last therefore owns both.
 */
#pragma once

// A small migration for the engine's tests: a target collection (identities alice, bob and
// carol; team project $/Proj), a migration database, a session whose source endpoint serves
// file contents from a table, and builders of change groups.

#include "framework/CommonMigrationEngine.h"
#include "framework/CommonMigrationItem.h"
#include "framework/CommonProvider.h"
#include "framework/tests/TestDatabase.h"

#include "platform/core/Files.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace vantrel::framework::enginetest {

// Contents by "path@revision".
class TableProvider : public CommonProvider {
public:
    // AddFileGroup uses the group's name as the revision, so a group "r1" for $/Proj/a.txt is
    // stored under "$/Proj/a.txt@r1".
    std::map<std::string, std::string> Contents;

protected:
    // An unknown path and revision pair gives false and leaves workingPath untouched; the key must
    // match exactly, including case.
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem*) override {
        auto found = Contents.find(serverPath + "@" + revision);
        if (found == Contents.end()) {
            return false;
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before true is returned. Binary mode keeps line endings as the test wrote them.
        std::ofstream(workingPath, std::ios::binary) << found->second;
        return true;
    }
};

// Turns a CommonMigrationItem into one XML element and back. Loading takes whatever the root
// element is, so the element name used for writing is not checked.
class ItemSerializer : public toolkit::IMigrationItemSerializer {
public:
    std::shared_ptr<toolkit::IMigrationItem> LoadItem(const std::string& text,
                                                      toolkit::ChangeGroupingMananger& manager) override {
        pugi::xml_document document;
        document.load_string(text.c_str());
        auto item = std::make_shared<CommonMigrationItem>();
        item->ReadXml(document.document_element());
        // ReadXml sees only the XML element, so the session is attached here from the manager that
        // is loading the item.
        item->SetSession(manager.Session());
        return item;
    }
    std::string SerializeItem(const toolkit::IMigrationItem& item) override {
        pugi::xml_document document;
        auto element = document.append_child("TestItem");
        // A cast to a reference throws std::bad_cast for another item type; CanSerialize makes the
        // same test with a pointer and answers false instead.
        dynamic_cast<const CommonMigrationItem&>(item).WriteXml(element);
        std::ostringstream text;
        document.save(text, "", pugi::format_raw);
        return text.str();
    }
    bool CanSerialize(const toolkit::IMigrationItem& item) const override {
        return dynamic_cast<const CommonMigrationItem*>(&item) != nullptr;
    }
};

// Workspace failures fail their item, as a converter's session makes them.
class TestSession : public toolkit::VersionControlSession {
public:
    // An exception in the event is rethrown as it is and takes precedence over a failure. A
    // failure of severity Error becomes a VersionControlException; a lower severity is passed over
    // and the work goes on.
    void NonFatalError(const void*, const tfs::ExceptionEventArgs& e) override {
        if (e.Exception) {
            std::rethrow_exception(e.Exception);
        }
        if (e.Failure && e.Failure->Severity == tfs::SeverityType::Error) {
            throw tfs::VersionControlException(e.Failure->Message, e.Failure->Code, e.Failure->ServerItem);
        }
    }
};

class Migration {
public:
    // Builds from the bottom up: collection, identities and project, database, endpoints, session,
    // manager, prompt. The default mapping covers the whole team project; tests of narrower
    // targets pass their own.
    explicit Migration(const std::string& folder,
                       std::vector<toolkit::VersionControlMapping> mappings =
                           {{"src", "$/Proj", false, toolkit::LineEndingType::Default}})
        : m_folder(folder) {
        core::CreateDirectories(folder);
        m_collection = tfs::TfsTeamProjectCollection::Create(folder + "/collection");
        // Added by their bare names; the tests meet them again as changeset owners in the form
        // VANTREL\alice.
        for (const char* user : {"alice", "bob", "carol"}) {
            m_collection->GetIdentityManagementService().AddIdentity(user);
        }
        Server().CreateTeamProject("Proj", "Team project");
        m_database = testsupport::CreateTestDatabase(folder);
        toolkit::DataAccessManager::SetCurrent(m_database);

        auto provider = std::make_unique<TableProvider>();
        // The raw pointer has to be taken before the provider is moved into the setup below;
        // afterwards the local unique_ptr is empty.
        m_provider = provider.get();
        m_provider->SetWorkingDirectory(folder + "/work");
        // Keeps a test that runs into download retries short.
        m_provider->SetRetryPause(std::chrono::milliseconds(1));
        auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>(
            "target", m_collection->Uri(), false, "", folder + "/workspaces");
        target->SetCollection(m_collection);
        toolkit::SessionSetup setup;
        // The tests repeat this id as a literal for the user mapping file, the message log, the
        // workspace name and history look-ups, so a change here must be made there too.
        setup.Id = "checkin-test";
        setup.Mappings = std::move(mappings);
        setup.Source = std::move(provider);
        setup.Target = std::move(target);
        setup.ConfigurationFolder = folder;
        m_session.Configure(std::move(setup));
        // The manager is given the address of m_session, so the session has to outlive it.
        m_manager = std::make_unique<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<ItemSerializer>(), std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
            &m_session, toolkit::MigrationDirection::SourceToTfs);
        // The same object is installed for the engine and kept here, so answers a test pushes
        // through Prompt() are the ones the engine receives.
        m_prompt = std::make_shared<core::ScriptedUserPrompt>();
        core::UserPrompt::Install(m_prompt);
    }

    // Installs a headless prompt in place of the scripted one. The current database is cleared
    // only if it is still this object's, since a later Migration may have set its own. An earlier
    // Migration does not get its prompt or database back, so it should not run an engine after
    // this one has existed.
    ~Migration() {
        core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
        m_manager.reset();
        if (toolkit::DataAccessManager::Current() == m_database) {
            toolkit::DataAccessManager::SetCurrent(nullptr);
        }
    }

    tfs::TfsTeamProjectCollection& Collection() { return *m_collection; }
    tfs::VersionControlServer& Server() { return m_collection->GetVersionControlServer(); }
    toolkit::DataAccessManager& Database() { return *m_database; }
    TestSession& Session() { return m_session; }
    toolkit::SqlChangeGroupingMananger& Manager() { return *m_manager; }
    TableProvider& Provider() { return *m_provider; }
    core::ScriptedUserPrompt& Prompt() { return *m_prompt; }
    const std::string& Folder() const { return m_folder; }

    // Settings belong to the session, so they stay in force for later engines of the same
    // Migration.
    void SetSetting(const std::string& key, const std::string& value) {
        m_session.Settings().SetValue(key, value);
    }

    // Each call gives a new engine over the same session, manager and database. Calling it twice
    // is how the tests play a second or resumed run.
    std::unique_ptr<CommonMigrationEngine> CreateEngine() {
        return std::make_unique<CommonMigrationEngine>(m_session, *m_manager);
    }

    std::shared_ptr<toolkit::TfsMigrationItem> TfsItem(const std::string& path, bool directory = false) {
        auto* target = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(m_session.Target());
        return std::make_shared<toolkit::TfsMigrationItem>(
            target, path, &m_session, toolkit::TfsMigrationItem::UnknownChangeset, 0, directory);
    }

    // One group that adds (or, with `edit`, edits) one file; saved and promoted.
    std::shared_ptr<toolkit::ChangeGrouping> AddFileGroup(const std::string& name, const std::string& owner,
                                                          const std::string& comment,
                                                          const core::DateTime& time, const std::string& path,
                                                          const std::string& content, bool edit = false) {
        // The name serves three purposes: group name, revision of the source item and second half
        // of the content key. Reusing it with the same path replaces the earlier content.
        auto group = m_manager->Create(name);
        group->SetOwner(owner);
        group->SetComment(comment);
        group->SetChangeTimeUtc(time);
        auto action = group->CreateAction(edit ? toolkit::ChangeAction::Edit : toolkit::ChangeAction::Add,
                                          toolkit::ItemType::File);
        action->SetSourceItem(std::make_shared<CommonMigrationItem>(&m_session, path, name));
        action->SetTargetTargetItem(TfsItem(path));
        group->AddAction(action);
        m_provider->Contents[path + "@" + name] = content;
        m_manager->SaveAndPromote({group}, std::nullopt);
        return group;
    }

    // A file checked in directly (not by the migration).
    void CheckInDirectly(const std::string& path, const std::string& content) {
        // The path must start with "$/Proj", because that prefix is cut off by its length:
        // $/Proj/A/x.txt becomes A/x.txt below the local folder.
        const std::string local = m_folder + "/direct";
        core::CreateDirectories(local);
        auto workspace =
            Server().CreateWorkspace("direct", "", "", {tfs::WorkingFolder{"$/Proj", local, false}});
        const std::string file = local + path.substr(std::string("$/Proj").size());
        core::CreateDirectories(file.substr(0, file.find_last_of('/')));
        std::ofstream(file) << content;
        workspace->PendAdd(file);
        workspace->CheckIn(workspace->GetPendingChanges(), "direct");
        // Frees the workspace name, so that the helper can be called again on the same server.
        Server().DeleteWorkspace("direct");
    }

    // Reads the newest row of that name straight from the database. A name without a row also
    // gives Analysis, so that value does not prove that the group exists.
    toolkit::ChangeStatus StatusOf(const std::string& name) {
        auto statement = m_database->GetSqlConnection().Prepare(
            "SELECT Status FROM ChangeGroups WHERE Name = ? ORDER BY ChangeGroupId DESC LIMIT 1");
        statement.Bind(1, name);
        return statement.Step() ? static_cast<toolkit::ChangeStatus>(statement.ColumnInt(0))
                                : toolkit::ChangeStatus::Analysis;
    }

private:
    std::string m_folder;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
    std::shared_ptr<toolkit::DataAccessManager> m_database;
    // Declared before m_manager, which holds its address; members are destroyed in reverse order.
    TestSession m_session;
    // Not owned: the provider was moved into the session's setup.
    TableProvider* m_provider = nullptr;
    std::unique_ptr<toolkit::SqlChangeGroupingMananger> m_manager;
    std::shared_ptr<core::ScriptedUserPrompt> m_prompt;
};

} // namespace vantrel::framework::enginetest
