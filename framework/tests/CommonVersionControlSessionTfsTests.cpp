// The session and the analysis engine against a TFS target collection and its workspace.

#include "framework/CommonVersionConflictException.h"
#include "framework/tests/CommonAnalysisEngineTestSupport.h"

#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::framework::testconverter {
namespace {

// A collection with team project $/P holding $/P/d/x.txt, a workspace mapping $/ below the
// temporary folder, and a session whose target is that workspace.
class TfsTarget : public ::testing::Test {
protected:
    // The order is fixed by what each step needs: the project before the workspace content, the
    // file on disk before it is pended, and the check-in before the session is configured.
    void SetUp() override {
        collection = tfs::TfsTeamProjectCollection::Create(database.Folder() + "/collection");
        auto& server = collection->GetVersionControlServer();
        server.CreateTeamProject("P");
        root = database.Folder() + "/work";
        workspace = server.CreateWorkspace("ws", {}, {}, {{"$/", root, false}});
        std::filesystem::create_directories(root + "/P/d");
        core::WriteFileAtomically(root + "/P/d/x.txt", "x");
        workspace->PendAdd("$/P/d", true);
        tfs::WorkspaceCheckInParameters parameters;
        parameters.Comment = "fixture";
        // Leaves the workspace with no pending change, so that a test can count or search for its
        // own.
        workspace->CheckIn(parameters);

        auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>(
            "target", tfs::TfsTeamProjectCollection::FolderToUri(database.Folder() + "/collection"), false,
            "ws", root);
        // The endpoint gets the very objects that the test holds. What the session pends or undoes
        // is therefore visible through workspace, and both have to be set before the endpoint is
        // moved into the setup.
        target->SetCollection(collection);
        target->SetWorkspace(workspace);
        session = std::make_unique<TcSession>();
        toolkit::SessionSetup setup;
        setup.Id = "tfs1";
        setup.Mappings = {Mapping("/src", "$/P")};
        setup.ConfigurationFolder = database.Folder();
        setup.Target = std::move(target);
        session->Configure(std::move(setup));
    }
    void TearDown() override { session->CleanupSession(); }

    TcDatabase database;
    std::shared_ptr<tfs::TfsTeamProjectCollection> collection;
    std::shared_ptr<tfs::Workspace> workspace;
    std::string root;
    // Declared last and so destroyed first, while the workspace, the collection and the folder
    // still exist.
    std::unique_ptr<TcSession> session;
};

// The item in conflict lies below $/P/e, the new name of a folder whose rename is pending. The
// session replaces that rename with two changes of the same effect, a branch from $/P/d to $/P/e
// and a delete of $/P/d, which leave the item open to further changes.
TEST_F(TfsTarget, ARenameConflictBelowAPendingFolderRenameBecomesABranchAndADelete) {
    workspace->PendRename("$/P/d", "$/P/e");
    tfs::ConflictEventArgs conflict{
        "The item $/P/e/x.txt cannot be changed: a parent folder has a pending rename", "$/P/e/x.txt"};
    std::vector<std::string> passedOn;
    auto connection = session->SessionMessage.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::MigrationEventArgs& e) {
            passedOn.push_back(e.Description());
        });
    // Called right after Configure and without Synchronize, so neither the repair nor the message
    // log may depend on a run.
    session->Conflict(nullptr, conflict);
    EXPECT_TRUE(passedOn.empty()) << "the session repaired it";

    // Collected over the whole list, so the test does not depend on the order of the pending
    // changes. A rename of any item counts, not just one of the folder.
    bool branched = false;
    bool deleted = false;
    bool renamed = false;
    for (const auto& change : workspace->GetPendingChanges()) {
        renamed |= change.IsRename();
        // TFS server paths are the same whatever their case, hence the comparison without case.
        branched |= change.IsBranch() && core::EqualsIgnoreCase(change.ServerItem, "$/P/e") &&
                    core::EqualsIgnoreCase(change.SourceServerItem, "$/P/d");
        deleted |= change.IsDelete() && core::EqualsIgnoreCase(change.ServerItem, "$/P/d");
    }
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(branched);
    EXPECT_TRUE(deleted);
    const std::string messages = core::ReadFile(session->MessageLog()->MessagesPath());
    EXPECT_NE(messages.find("$/P/e/x.txt"), std::string::npos);
}

// The message has the wording of a rename conflict, but the only pending rename is of a file in
// $/P/d, which is no parent of $/P/q/z.txt. There is nothing to replace, so the conflict goes on
// to the framework.
TEST_F(TfsTarget, ARenameConflictWithoutAPendingRenameAboveIsPassedOn) {
    workspace->PendRename("$/P/d/x.txt", "$/P/d/y.txt");
    tfs::ConflictEventArgs conflict{
        "The item $/P/q/z.txt cannot be changed: a parent folder has a pending rename", "$/P/q/z.txt"};
    std::vector<std::string> passedOn;
    auto connection = session->SessionMessage.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::MigrationEventArgs& e) {
            passedOn.push_back(e.Description());
        });
    session->Conflict(nullptr, conflict);
    EXPECT_EQ(passedOn.size(), 1u);
    // The unrelated rename must survive the failed search for a parent.
    EXPECT_EQ(workspace->GetPendingChanges().size(), 1u) << "nothing undone";
}

// A second delete of an item asks for what is already pending, so it passes quietly. The message
// has a known conflict wording, so the request has to be considered before the text. The same
// failure for an edit is a conflict, since the edit cannot join the delete.
TEST_F(TfsTarget, ADeleteAlreadyPendedIsHandled) {
    workspace->PendDelete("$/P/d/x.txt");
    tfs::Failure failure;
    failure.Code = tfs::FailureCodes::ChangeAlreadyPending;
    failure.RequestType = tfs::RequestType::Delete;
    failure.ServerItem = "$/P/d/x.txt";
    failure.Message = "The item $/P/d/x.txt already has a pending delete.";
    EXPECT_NO_THROW(session->NonFatalError(nullptr, tfs::ExceptionEventArgs{failure, nullptr}));
    failure.RequestType = tfs::RequestType::Edit;
    EXPECT_THROW(session->NonFatalError(nullptr, tfs::ExceptionEventArgs{failure, nullptr}),
                 CommonVersionConflictException);
}

TEST_F(TfsTarget, ServerPathsAreMeasuredAlsoByTheLocalPathTheWorkspaceGivesThem) {
    // The manager and the engine are built by hand so that ValidateActions can be called alone,
    // with no analysis run.
    auto manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
        std::make_shared<TcSerializer>(), std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
        session.get(), toolkit::MigrationDirection::SourceToTfs);
    TcEngine engine(session.get(), manager.get());
    // Short enough for the server, too long once below the workspace's local folder.
    const std::string name(250 - 4, 'n');
    // The prefix has 4 characters and the name 246, which gives a server path of 250.
    const std::string serverPath = "$/P/" + name;
    // Both conditions have to hold for the result to mean anything: the server path must fit, so
    // that the exception can come only from the local path, which must be too long. The second
    // depends on the length of the temporary folder.
    ASSERT_LE(serverPath.size(), 258u);
    ASSERT_GT((root + "/P/" + name).size(), 258u);
    auto group = manager->Create("g");
    auto action = group->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::File);
    action->SetTargetTargetItem(TfsItem(serverPath, session.get()));
    group->AddAction(action);
    EXPECT_THROW(engine.ValidateActions(*group), toolkit::MigrationException);
}

// A first run: the target has no workspace yet. The local path is still measured, from the
// mappings and the workspace root as the migration will lay them out, and the analysis creates no
// workspace. A 258-character file path fits the server and is refused below a long root.
TEST(TfsTargetFirstRun, TheLocalPathLimitFiresBeforeAnyWorkspaceExistsAndNoneIsCreated) {
    TcDatabase database;
    auto collection = tfs::TfsTeamProjectCollection::Create(database.Folder() + "/collection");
    collection->GetVersionControlServer().CreateTeamProject("P");
    // The 60 extra characters take a 258-character server path over the local limit, while a
    // 20-character one still has room below a temporary folder of usual length.
    const std::string longRoot = database.Folder() + "/" + std::string(60, 'r');
    // The workspace name is left empty and no workspace is set, so the local path has to be worked
    // out from the mappings and this root.
    auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>("target", collection->Uri(),
                                                                             false, "", longRoot);
    target->SetCollection(collection);
    auto session = std::make_unique<TcSession>();
    toolkit::SessionSetup setup;
    // The look-up at the end derives the workspace name from this same id. If the two differed, it
    // would find nothing whatever the analysis did.
    setup.Id = "first";
    setup.Mappings = {Mapping("/src", "$/P")};
    setup.ConfigurationFolder = database.Folder();
    setup.Target = std::move(target);
    session->Configure(std::move(setup));
    auto manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
        std::make_shared<TcSerializer>(), std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
        session.get(), toolkit::MigrationDirection::SourceToTfs);
    TcEngine engine(session.get(), manager.get());

    struct Case {
        const char* Name;
        std::size_t Length; // of the server path
        bool Refused;
    };
    for (const auto& c : {Case{"a short path", 20, false}, Case{"258 characters", 258, true}}) {
        SCOPED_TRACE(c.Name);
        std::string serverPath = "$/P/";
        // Puts a slash at positions 49, 99, 149 and so on, counted from 0, which keeps each folder
        // or file name below 50 characters. Only the length of the whole path can then cause the
        // refusal. At 258 the last character is at position 257 and is an n, so the path does not
        // end in a slash.
        while (serverPath.size() < c.Length) {
            serverPath += (serverPath.size() % 50 == 49) ? '/' : 'n';
        }
        // A group for each case, so that the action of one is not validated again with the other.
        auto group = manager->Create(std::string("g") + c.Name);
        auto action = group->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::File);
        action->SetTargetTargetItem(TfsItem(serverPath, session.get()));
        group->AddAction(action);
        if (c.Refused) {
            EXPECT_THROW(engine.ValidateActions(*group), toolkit::MigrationException);
        } else {
            EXPECT_NO_THROW(engine.ValidateActions(*group));
        }
    }
    // Checked before the clean-up, while whatever the analysis might have created would still be
    // there.
    EXPECT_EQ(collection->GetVersionControlServer().TryGetWorkspace(toolkit::TfsUtil::WorkspaceName("first")),
              nullptr)
        << "the analysis made a workspace";
    EXPECT_FALSE(std::filesystem::exists(longRoot)) << "the analysis made the workspace folder";
    session->CleanupSession();
}

} // namespace
} // namespace vantrel::framework::testconverter
