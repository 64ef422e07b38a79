#include "TestSupport.h"

#include "platform/core/Files.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

// A collection holding $/P/a.txt in two versions (changesets 2 and 3), behind a session
// whose target endpoint opens it by URI.
struct TargetFixture {
    TargetFixture() {
        collection = tfs::TfsTeamProjectCollection::Create(folder.Path() + "/collection");
        auto& server = collection->GetVersionControlServer();
        server.CreateTeamProject("P");
        auto workspace = server.CreateWorkspace("setup");
        workspace->Map("$/", folder.Path() + "/setup");
        core::CreateDirectories(folder.Path() + "/setup/P");
        core::WriteFileAtomically(folder.Path() + "/setup/P/a.txt", "first");
        workspace->PendAdd(folder.Path() + "/setup/P/a.txt");
        first = workspace->CheckIn(workspace->GetPendingChanges(), "add");
        ::chmod((folder.Path() + "/setup/P/a.txt").c_str(), 0644);
        workspace->PendEdit(folder.Path() + "/setup/P/a.txt");
        core::WriteFileAtomically(folder.Path() + "/setup/P/a.txt", "second");
        second = workspace->CheckIn(workspace->GetPendingChanges(), "edit");

        SessionSetup setup;
        setup.Id = "tfs-session";
        setup.Target = std::make_unique<TfsVersionControlTargetEndpoint>("main", collection->Uri(), false,
                                                                         "ws", folder.Path() + "/ws");
        session.Configure(std::move(setup));
    }

    TfsVersionControlTargetEndpoint& Target() {
        return dynamic_cast<TfsVersionControlTargetEndpoint&>(*session.Target());
    }

    TemporaryDatabase database;
    core::TemporaryFolder folder;
    std::shared_ptr<tfs::TfsTeamProjectCollection> collection;
    VersionControlSession session;
    int first = 0;
    int second = 0;
};

} // namespace

TEST(TfsMigrationItem, DownloadsTheVersionItNames) {
    TargetFixture fixture;
    TfsMigrationItem atFirst(&fixture.Target(), "$/P/a.txt", &fixture.session, fixture.first);
    TfsMigrationItem latest(&fixture.Target(), "$/P/a.txt", &fixture.session);
    atFirst.Download(fixture.folder.Path() + "/out/first.txt");
    latest.Download(fixture.folder.Path() + "/out/latest.txt");
    EXPECT_EQ(core::ReadFile(fixture.folder.Path() + "/out/first.txt"), "first");
    EXPECT_EQ(core::ReadFile(fixture.folder.Path() + "/out/latest.txt"), "second");
    EXPECT_EQ(atFirst.DisplayName(), "$/P/a.txt;C" + std::to_string(fixture.first));

    TfsMigrationItem missing(&fixture.Target(), "$/P/none.txt", &fixture.session);
    try {
        missing.Download(fixture.folder.Path() + "/out/none.txt");
        FAIL() << "downloaded a missing item";
    } catch (const MigrationException& e) {
        EXPECT_NE(std::string(e.what()).find("$/P/none.txt"), std::string::npos) << e.what();
    }
}

TEST(TfsMigrationItem, StoredWithItsActionAndReadBackAgainstTheSessionTarget) {
    TargetFixture fixture;
    auto serializer = std::make_shared<TfsMigrationItemSerialzier>();
    {
        SqlChangeGroupingMananger manager(std::make_shared<PathItemSerializer>("S"), serializer,
                                          &fixture.session, MigrationDirection::SourceToTfs);
        auto group = manager.Create("1");
        auto edit = group->CreateAction(ChangeAction::Undelete, ItemType::File);
        edit->SetTargetSourceItem(std::make_shared<TfsMigrationItem>(&fixture.Target(), "$/P/old name.txt",
                                                                     &fixture.session, 7, 42));
        edit->SetTargetTargetItem(std::make_shared<TfsMigrationItem>(&fixture.Target(), "$/P/a.txt",
                                                                     &fixture.session, fixture.first));
        group->AddAction(edit);
        group->Save();
        manager.PromoteAnalysisToPending();
    }
    fixture.database.Reopen();
    SqlChangeGroupingMananger manager(std::make_shared<PathItemSerializer>("S"), serializer, &fixture.session,
                                      MigrationDirection::SourceToTfs);
    auto group = manager.NextPending();
    ASSERT_NE(group, nullptr);
    const auto& action = *group->Actions().at(0);
    auto* source = dynamic_cast<TfsMigrationItem*>(action.TargetSourceItem().get());
    ASSERT_NE(source, nullptr) << "a TFS item is stored by the target serialiser";
    EXPECT_EQ(source->ServerPath(), "$/P/old name.txt");
    EXPECT_EQ(source->Changeset(), 7);
    EXPECT_EQ(source->DeletionId(), 42);
    auto* target = dynamic_cast<TfsMigrationItem*>(action.TargetTargetItem().get());
    ASSERT_NE(target, nullptr);
    target->Download(fixture.folder.Path() + "/out/a.txt");
    EXPECT_EQ(core::ReadFile(fixture.folder.Path() + "/out/a.txt"), "first");
}

TEST(TfsVersionControlTargetEndpoint, WorkspaceIsCreatedOnFirstUseAndReused) {
    TargetFixture fixture;
    EXPECT_EQ(fixture.collection->GetVersionControlServer().TryGetWorkspace("ws"), nullptr);
    auto& workspace = fixture.Target().Workspace();
    EXPECT_EQ(workspace.Name(), "ws");
    EXPECT_EQ(&fixture.Target().Workspace(), &workspace);

    TfsVersionControlTargetEndpoint unknown("nowhere", "", false, "ws", "/tmp/ws");
    try {
        unknown.TfsClient();
        FAIL() << "opened a server without a URI";
    } catch (const MigrationException& e) {
        EXPECT_NE(std::string(e.what()).find("'nowhere'"), std::string::npos) << e.what();
    }
}
