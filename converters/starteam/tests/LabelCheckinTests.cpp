// The migration engine's labels over a fixture store and a TFS collection store: an item whose
// change the conversion history records is labelled at its changeset; one whose change was never
// migrated at the changeset of its latest migrated revision at or before the label's time (a
// Warning), never at a later one; one without any migrated revision is left out (an Error). A new
// engine reads the migrated revisions from the database, and one that already has them adds the
// groups it checks in.

#include "converters/starteam/StarTeamMigrationEngine.h"
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamMigrationItemSerializer.h"
#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"
#include "framework/tests/LogReading.h"
#include "framework/tests/TestDatabase.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::StarTeamMigration;
namespace st = vantrel::starteam;

class LabelCheckinTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
        database = framework::testsupport::CreateTestDatabase(migration.Path());
        toolkit::DataAccessManager::SetCurrent(database);
        collection = migration.Target();
        auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>(
            "target", collection->Uri(), false, "", migration.Path() + "/workspaces");
        target->SetCollection(collection);
        toolkit::SessionSetup setup;
        setup.Id = "st-labels";
        setup.Settings.SetValue("UnattendedMode", "true");
        // Runs that find only labels pending migrate them.
        setup.Settings.SetValue("MigrateLabelsOnly", "true");
        setup.Mappings = {{"Proj:\\Proj", "$/T/main", false}};
        setup.Source = migration.Store().Endpoint("Proj");
        setup.Target = std::move(target);
        setup.ConfigurationFolder = migration.Path();
        session.Configure(std::move(setup));
        session.SetConsoleOutput(false);
        session.GroupMappingsByView();
        manager = std::make_unique<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<StarTeamMigrationItemSerializer>(),
            std::make_shared<toolkit::TfsMigrationItemSerialzier>(), &session,
            toolkit::MigrationDirection::SourceToTfs);

        st::Server& server = session.Provider()->GetServer();
        const st::View view = *session.Provider()->FindView("Proj");
        const st::Type fileType = server.TypeForName(st::TypeNames::FILE);
        for (const st::Folder& folder : view.RootFolder().SubFolders())
            for (const st::Item& file : folder.GetItems(fileType))
                files.emplace(file.Name(), file);
    }
    void TearDown() override {
        manager.reset();
        session.CleanupSession();
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    std::shared_ptr<toolkit::TfsMigrationItem> Tfs(const std::string& path, bool folder = false) {
        return std::make_shared<toolkit::TfsMigrationItem>(
            dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(session.Target()), path, &session,
            toolkit::TfsMigrationItem::UnknownChangeset, 0, folder);
    }
    // The revision `version` of a file of the fixture, as a source item of the change `change`.
    std::shared_ptr<StarTeamMigrationItem> Source(const std::string& name, int version,
                                                  const std::string& change) {
        const st::Item revision = files.at(name).GetFromHistoryByVersion(version);
        const std::string folder = files.at(name).ParentFolder()->Name();
        return std::make_shared<StarTeamMigrationItem>(
            *session.Provider(), "Proj", "\\Proj\\" + folder + "\\" + name, revision.DotNotation(),
            revision.ModifiedTime(), change, files.at(name).ItemID(), version, false);
    }
    std::string TargetOf(const std::string& name) {
        return "$/T/main/" + files.at(name).ParentFolder()->Name() + "/" + name;
    }
    core::DateTime TimeOf(const std::string& name, int version) {
        return files.at(name).GetFromHistoryByVersion(version).ModifiedTime();
    }

    // A group that adds (version 1) or edits a file, named after its change; its folders first.
    void Revision(const std::string& change, const std::string& name, int version) {
        auto group = manager->Create(change);
        group->SetOwner("ann");
        group->SetComment(change);
        group->SetChangeTimeUtc(TimeOf(name, version));
        if (version == 1) {
            for (const std::string& folder :
                 {std::string("$/T/main"), "$/T/main/" + files.at(name).ParentFolder()->Name()}) {
                if (collection->GetVersionControlServer().ServerItemExists(folder) ||
                    std::find(madeFolders.begin(), madeFolders.end(), folder) != madeFolders.end())
                    continue;
                madeFolders.push_back(folder);
                auto add = group->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::Folder);
                add->SetSourceItem(std::make_shared<StarTeamMigrationItem>(
                    *session.Provider(), "Proj", "\\Proj", "1.0", TimeOf(name, version), change, 1, 1, true));
                add->SetTargetTargetItem(Tfs(folder, true));
                group->AddAction(add);
            }
        }
        auto action = group->CreateAction(
            version == 1 ? toolkit::ChangeAction::Add : toolkit::ChangeAction::Edit, toolkit::ItemType::File);
        action->SetSourceItem(Source(name, version, change));
        action->SetTargetTargetItem(Tfs(TargetOf(name)));
        group->AddAction(action);
        manager->SaveAndPromote({group}, std::nullopt);
    }
    // A label group at `time` over (file, version, change) items.
    void LabelGroup(const std::string& label, const core::DateTime& time,
                    const std::vector<std::tuple<std::string, int, std::string>>& items) {
        auto group = manager->Create("label:" + label);
        group->SetOwner("bob");
        group->SetComment("label " + label);
        group->SetChangeTimeUtc(time);
        for (const auto& [name, version, change] : items) {
            auto action = group->CreateAction(toolkit::ChangeAction::Label, toolkit::ItemType::File);
            action->SetSourceItem(Source(name, version, change));
            action->SetTargetTargetItem(Tfs(TargetOf(name)));
            action->SetLabel(label);
            group->AddAction(action);
        }
        manager->SaveAndPromote({group}, std::nullopt);
    }
    int ChangesetOf(const std::string& change) {
        auto row = database->GetSqlConnection().Prepare(
            "SELECT TfsChangeset FROM ConversionHistory WHERE SourceChangeId = ? AND TfsChangeset > 0");
        row.Bind(1, change);
        return row.Step() ? row.ColumnInt(0) : 0;
    }
    // "path@changeset" of a TFS label's items.
    std::vector<std::string> LabelItems(const std::string& label) {
        std::vector<std::string> items;
        for (const auto& found : collection->GetVersionControlServer().QueryLabels(label, "$/T", "", true))
            for (const auto& item : found.Items)
                items.push_back(item.ServerItem + "@" + std::to_string(item.ChangesetId));
        std::sort(items.begin(), items.end());
        return items;
    }
    std::vector<framework::testing::LoggedMessage> Messages(const std::string& type) {
        std::vector<framework::testing::LoggedMessage> found;
        for (const auto& message : framework::testing::ReadMessages(session.MessageLog()->MessagesPath()))
            if (message.Type == type)
                found.push_back(message);
        return found;
    }
    void Migrate() {
        StarTeamMigrationEngine engine(session, *manager, session.MessageLog());
        engine.Run();
    }

    StarTeamMigration migration{"harness.st"};
    std::shared_ptr<toolkit::DataAccessManager> database;
    std::shared_ptr<vantrel::tfs::TfsTeamProjectCollection> collection;
    StarTeamVersionControlSession session;
    std::unique_ptr<toolkit::SqlChangeGroupingMananger> manager;
    std::map<std::string, st::Item> files;
    std::vector<std::string> madeFolders;
};

TEST_F(LabelCheckinTest, ItemsTakeTheirRecordedChangesetElseTheLatestMigratedRevisionAtTheLabelsTime) {
    Revision("c1", "main.c", 1);
    Revision("c2", "readme.txt", 1);
    Revision("c3", "main.c", 2);
    Revision("c4", "readme.txt", 2);
    Migrate();
    ASSERT_GT(ChangesetOf("c4"), 0);

    // A label between readme's two revisions, in a run of a new engine: main.c's change is
    // recorded; readme's named change is not, so its revision at the label's time is taken (not
    // the later one); empty.txt never migrated.
    const core::DateTime between = TimeOf("readme.txt", 1).AddSeconds(30);
    ASSERT_LT(between, TimeOf("readme.txt", 2));
    LabelGroup("rel-1", between,
               {{"main.c", 1, "c1"}, {"readme.txt", 1, "never-migrated"}, {"empty.txt", 1, "gone"}});
    Migrate();
    EXPECT_EQ(LabelItems("rel-1"),
              (std::vector<std::string>{"$/T/main/doc/readme.txt@" + std::to_string(ChangesetOf("c2")),
                                        "$/T/main/src/main.c@" + std::to_string(ChangesetOf("c1"))}));
    const auto warnings = Messages("Warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].Text.find("rel-1"), std::string::npos) << warnings[0].Text;
    EXPECT_NE(warnings[0].Context.find("readme.txt"), std::string::npos) << warnings[0].Context;
    const auto errors = Messages("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Text.find("rel-1"), std::string::npos) << errors[0].Text;
    EXPECT_NE(errors[0].Context.find("empty.txt"), std::string::npos) << errors[0].Context;

    // The same engine goes on: a revision it checks in itself is found by a later label.
    StarTeamMigrationEngine engine(session, *manager, session.MessageLog());
    LabelGroup("rel-2", TimeOf("readme.txt", 2), {{"readme.txt", 2, "never-migrated"}});
    engine.Run();
    Revision("c5", "empty.txt", 1);
    LabelGroup("rel-3", TimeOf("empty.txt", 2), {{"empty.txt", 2, "never-migrated"}});
    engine.Run();
    EXPECT_EQ(LabelItems("rel-2"),
              (std::vector<std::string>{"$/T/main/doc/readme.txt@" + std::to_string(ChangesetOf("c4"))}));
    EXPECT_EQ(LabelItems("rel-3"),
              (std::vector<std::string>{"$/T/main/src/empty.txt@" + std::to_string(ChangesetOf("c5"))}));
}

} // namespace
} // namespace vantrel::converters::starteam
