// The externals actions of a folder that no working folder maps. End to end the framework's
// mapping check fails the group on the folder itself before its externals action comes, so the
// actions are driven here, over a real repository and a real target workspace: unmapped, each of
// add, edit and delete marks its action and pends nothing; mapped, the add pends the file.
#include "converters/subversion/SVNAnalysisAlgorithms.h"
#include "converters/subversion/SVNMigrationEngine.h"
#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNMigrationItemSerializer.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "framework/tests/TestDatabase.h"
#include "platform/core/Files.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/svn/testing/SvnTestSupport.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/BatchingContext.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

// One session, engine and batching context serve four actions in a row. The three unmapped ones
// run first and must leave the batch empty, so the single entry counted at the end can only come
// from the mapped add.
TEST(ExternalsActions, AFolderThatNoWorkingFolderMapsIsMarkedAndPendsNothing) {
    core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
    core::TemporaryFolder folder;
    const svn::test::TestRepository repository("externals.dump");
    auto database = framework::testsupport::CreateTestDatabase(folder.Path());
    // The current database is global state, set before the session is configured and reset to null
    // at the end of the test.
    toolkit::DataAccessManager::SetCurrent(database);
    auto collection = tfs::TfsTeamProjectCollection::Create(folder.Path() + "/target");
    // Creates the team project that the mapping's target, $/Sample/trunk, lies in.
    tfs::FixtureScript(*collection).Apply("project Sample\n");

    auto provider = std::make_unique<SVNProvider>();
    provider->SetServer(repository.FileUrl());
    provider->SetWorkingDirectory(folder.Path() + "/work");
    auto target = std::make_unique<toolkit::TfsVersionControlTargetEndpoint>(
        "target", collection->Uri(), false, "", folder.Path() + "/workspaces");
    // The collection is handed over while the endpoint is still held here; the setup takes
    // ownership of it below.
    target->SetCollection(collection);
    SVNVersionControlSession session;
    toolkit::SessionSetup setup;
    setup.Id = "svn-externals";
    setup.Settings.SetValue("UnattendedMode", "true");
    setup.Settings.SetValue("ExternalsHandler", "MapToFile");
    // The only mapping. $/Sample/trunk/a falls below its target, $/Elsewhere/a does not, and that
    // difference alone separates the two halves of the test.
    setup.Mappings = {{"/trunk", "$/Sample/trunk", false}};
    setup.Source = std::move(provider);
    setup.Target = std::move(target);
    setup.ConfigurationFolder = folder.Path();
    session.Configure(std::move(setup));
    session.SetConsoleOutput(false);
    {
        toolkit::SqlChangeGroupingMananger manager(std::make_shared<SVNMigrationItemSerializer>(),
                                                   std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
                                                   &session, toolkit::MigrationDirection::SourceToTfs);
        SVNMigrationEngine engine(session, manager);
        toolkit::BatchingContext context(engine.TargetWorkspace(), 10);
        // Provider and endpoint were moved into the setup, so from here on both are reached
        // through the session.
        auto* endpoint = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(session.Target());
        // Revision 2 of externals.dump sets a definition on /trunk/a.
        const auto act = [&](toolkit::ChangeAction code, const std::string& source, const std::string& path) {
            auto group = manager.Create("2");
            // The item type is File although /trunk/a is a folder: the action concerns the file
            // generated from the folder's definition.
            auto action = group->CreateAction(code, toolkit::ItemType::File);
            action->SetSourceItem(
                std::make_shared<SVNMigrationItem>(*session.Provider(), source, "2", "2", false));
            // The target path comes from the caller and is not worked out from the mapping, which
            // lets the same source folder be tried inside and outside the mapped tree.
            action->SetTargetTargetItem(std::make_shared<toolkit::TfsMigrationItem>(
                endpoint, path, &session, toolkit::TfsMigrationItem::UnknownChangeset, 0, false));
            // The handler is called directly, so its effects show in the action's state and in the
            // shared context.
            engine.Unknown(*action, context);
            return action;
        };
        for (const auto code :
             {SVNAnalysisAlgorithms::ExternalsFileAdded, SVNAnalysisAlgorithms::ExternalsFileChanged,
              SVNAnalysisAlgorithms::ExternalsFileDeleted}) {
            SCOPED_TRACE(static_cast<int>(code));
            const auto action = act(code, "/trunk/a", "$/Elsewhere/a");
            EXPECT_EQ(action->State(), toolkit::ActionState::NoWorkspaceMapping);
            EXPECT_EQ(context.Count(), 0u);
            const auto* item = dynamic_cast<const SVNMigrationItem*>(action->SourceItem().get());
            // The text is still unset after the handler returns, so an unmapped target is turned
            // away before the definition is fetched.
            EXPECT_FALSE(item->ExternalsText()) << "no definition read for a file that is not written";
        }
        const auto mapped = act(SVNAnalysisAlgorithms::ExternalsFileAdded, "/trunk/a", "$/Sample/trunk/a");
        EXPECT_EQ(mapped->State(), toolkit::ActionState::Default);
        // An assertion, not an expectation: without exactly one pended change the checks of the
        // item below would mean little.
        ASSERT_EQ(context.Count(), 1u);
        const auto* item = dynamic_cast<const SVNMigrationItem*>(mapped->SourceItem().get());
        EXPECT_TRUE(item->IsExternalsFile());
        // MapToFile keeps the definition as it stands, relative URL and line end included. A text
        // that was never read compares as empty and fails here.
        EXPECT_EQ(item->ExternalsText().value_or(""), "^/vendor/v v\n");
    }
    session.CleanupSession();
    toolkit::DataAccessManager::SetCurrent(nullptr);
}

} // namespace
} // namespace vantrel::converters::subversion::test
