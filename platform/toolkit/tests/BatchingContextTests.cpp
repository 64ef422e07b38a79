/*
 * Flushes batching contexts against a collection in a temporary folder and checks what ends up
 * pending, on disk and on the server. The Pend calls only queue items; Flush then takes them batch
 * by batch, pends each batch in the workspace and has its contents downloaded. Listeners for
 * downloads and failures are connected before the flush, since that is when they are called.
 * Pending changes belong to the workspace and outlive the context that made them, so tests that
 * flush more than once in one workspace undo everything in between.
 */
#include "EngineTestConverter.h"

#include "platform/core/Files.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/BatchingContext.h"
#include "platform/toolkit/BatchingContext2010.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::toolkit::enginetest {
namespace {

// A collection with $/Proj holding a.txt, and a workspace mapping $/Proj.
class BatchingContextTest : public ::testing::Test {
protected:
    // The file is written at its mapped local path before the add is pended, and the check-in
    // makes it an item of the server. The tests need that: a.txt is what an edit or delete can
    // succeed on and what an add must collide with.
    void SetUp() override {
        m_collection = tfs::TfsTeamProjectCollection::Create(m_folder.Path() + "/collection");
        auto& server = m_collection->GetVersionControlServer();
        server.CreateTeamProject("Proj");
        m_workspace =
            TfsUtil::CreateWorkspace(server, "batching", m_folder.Path() + "/ws",
                                     {VersionControlMapping{"", "$/Proj", false, LineEndingType::Default}});
        const auto local = TfsUtil::GetLocalPathForServerItem(*m_workspace, "$/Proj/a.txt");
        core::WriteFileAtomically(local, "a\n");
        m_workspace->PendAdd("$/Proj/a.txt");
        m_workspace->CheckIn({}, "a");
    }
    tfs::VersionControlServer& Server() { return m_collection->GetVersionControlServer(); }
    std::string Local(const std::string& server) {
        return TfsUtil::GetLocalPathForServerItem(*m_workspace, server);
    }
    // Each change becomes text such as "Edit $/Proj/a.txt", in the order the workspace lists them,
    // so one comparison covers kind, path and order.
    std::vector<std::string> Pending() {
        std::vector<std::string> pending;
        for (const auto& change : m_workspace->GetPendingChanges()) {
            pending.push_back(tfs::ToString(change.ChangeType) + " " + change.ServerItem);
        }
        return pending;
    }

    // Declared first and so destroyed last: the collection and the workspace keep their files in
    // this folder and are released before it.
    core::TemporaryFolder m_folder;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
    std::shared_ptr<tfs::Workspace> m_workspace;
};

TEST_F(BatchingContextTest, PendsEveryChangeOfABatchThenDownloadsItsContents) {
    // A batch size of 2 splits the four changes below into two batches: a.txt with b.txt, then sub
    // with sub/c.txt.
    BatchingContext context(*m_workspace, 2);
    std::vector<std::vector<std::string>> batches;
    context.Hold(context.OnDownloadItems.Connect(
        [&](const std::vector<BatchedItem>& items, const std::vector<std::string>& paths) {
            // Every change of the batch is pended before its first download.
            EXPECT_EQ(m_workspace->GetPendingChanges().size() % 2, 0u);
            batches.push_back(paths);
            // With a listener connected the downloads are its job. The two vectors run in
            // parallel: paths[i] is where items[i] has to be written.
            for (std::size_t i = 0; i < items.size(); ++i) {
                items[i].Item->Download(paths[i]);
            }
        }));
    context.PendEdit("$/Proj/a.txt", std::make_shared<ScriptedItem>("a", "a2\n"));
    context.PendAdd(Local("$/Proj/b.txt"), std::make_shared<ScriptedItem>("b", "b\n"));
    // The folder is queued ahead of the file inside it, and the pending list checked below keeps
    // that order.
    context.PendAdd("$/Proj/sub", std::make_shared<ScriptedItem>("sub", "", true));
    context.PendAdd("$/Proj/sub/c.txt", std::make_shared<ScriptedItem>("c", "c\n"));
    // Four items are still queued although the batch size is 2: a full batch does not start a
    // flush by itself.
    ASSERT_EQ(context.Items().size(), 4u);
    EXPECT_EQ(context.Items()[1].Target, "$/Proj/b.txt") << "a local path is kept as its server path";
    context.Flush();
    EXPECT_TRUE(context.Items().empty());

    // The folder's path is handed to the listener as well, so a listener has to cope with items
    // that have no file contents.
    EXPECT_EQ(batches,
              (std::vector<std::vector<std::string>>{{Local("$/Proj/a.txt"), Local("$/Proj/b.txt")},
                                                     {Local("$/Proj/sub"), Local("$/Proj/sub/c.txt")}}));
    EXPECT_EQ(Pending(), (std::vector<std::string>{"Edit $/Proj/a.txt", "Add $/Proj/b.txt", "Add $/Proj/sub",
                                                   "Add $/Proj/sub/c.txt"}));
    // Checking in shows that the downloaded contents, not just the pending changes, reach the
    // server: a.txt held "a\n" before and holds "a2\n" now.
    m_workspace->CheckIn({}, "batch");
    EXPECT_EQ(Server().GetFileContent("$/Proj/a.txt"), "a2\n");
    EXPECT_EQ(Server().GetFileContent("$/Proj/sub/c.txt"), "c\n");
    EXPECT_TRUE(Server().GetItem("$/Proj/sub").IsFolder());
}

TEST_F(BatchingContextTest, WithoutListenersEachItemDownloadsItselfOverTheReadOnlyFile) {
    BatchingContext context(*m_workspace, 10);
    // The get of the check-in left a.txt read-only.
    std::filesystem::permissions(Local("$/Proj/a.txt"), std::filesystem::perms::owner_read);
    // Nobody is connected to OnDownloadItems here, so the flush itself has the item write its
    // contents, and the owner's missing write permission must not stop it.
    context.PendEdit("$/Proj/a.txt", std::make_shared<ScriptedItem>("a", "changed\n"));
    context.Flush();
    EXPECT_EQ(core::ReadFile(Local("$/Proj/a.txt")), "changed\n");
}

TEST_F(BatchingContextTest, ItemFailuresGoToTheirEventOrAreThrown) {
    // Each case queues one change that must fail. Merge says which of the two failure events has
    // to receive it, and Code is the failure code expected there.
    struct Case {
        const char* Name;
        std::function<void(BatchingContext&)> Pend;
        bool Merge;
        std::string Code;
    };
    const std::vector<Case> cases = {
        {"add of an existing item",
         [](BatchingContext& c) { c.PendAdd("$/Proj/a.txt", std::make_shared<ScriptedItem>("a", "x")); },
         false, tfs::FailureCodes::ItemExists},
        {"edit of a missing item",
         [](BatchingContext& c) { c.PendEdit("$/Proj/none.txt", std::make_shared<ScriptedItem>("n", "x")); },
         false, tfs::FailureCodes::ItemNotFound},
        {"target without a working folder",
         [](BatchingContext& c) { c.PendAdd("$/Other/x.txt", std::make_shared<ScriptedItem>("x", "x")); },
         false, tfs::FailureCodes::MappingNotFound},
        {"merge from a missing source",
         [](BatchingContext& c) {
             c.PendMerge("$/Proj/none", "$/Proj/a.txt", tfs::RecursionType::None, 2, 3, nullptr);
         },
         true, tfs::FailureCodes::ItemNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            BatchingContext context(*m_workspace, 10);
            std::vector<std::string> single, merge;
            context.Hold(
                context.SingleItemError.Connect([&](BatchingContext& sender, const BatchedItemEventArgs& e) {
                    // The handler gets the very context that is being flushed, which lets it queue
                    // further changes on it.
                    EXPECT_EQ(&sender, &context);
                    single.push_back(e.Code());
                }));
            context.Hold(context.MergeError.Connect(
                [&](BatchingContext&, const BatchedItemEventArgs& e) { merge.push_back(e.Code()); }));
            c.Pend(context);
            context.PendAdd("$/Proj/after.txt", std::make_shared<ScriptedItem>("after", "after\n"));
            context.Flush();
            // The failure is reported exactly once, and the other event stays silent: a failed
            // merge does not show up as a single-item error as well, nor the other way round.
            EXPECT_EQ(c.Merge ? merge : single, std::vector<std::string>{c.Code});
            EXPECT_TRUE((c.Merge ? single : merge).empty());
            EXPECT_EQ(Pending(), std::vector<std::string>{"Add $/Proj/after.txt"})
                << "the next item still pends";
            // Takes back the add of after.txt, which would otherwise still be pending in the next
            // block and the next case.
            m_workspace->UndoAll();
        }
        {
            BatchingContext unheard(*m_workspace, 10);
            c.Pend(unheard);
            EXPECT_THROW(unheard.Flush(), tfs::VersionControlException)
                << "with nobody listening it is thrown";
            m_workspace->UndoAll();
        }
    }
}

TEST_F(BatchingContextTest, AFailureAHandlerLetsPassStillFailsTheItem) {
    // A handler that only logs, as a session's base handler may.
    std::vector<std::string> logged;
    // The connection is kept in a variable so that the handler stays connected until the test
    // ends.
    auto connection = Server().NonFatalError.Connect([&](const tfs::ExceptionEventArgs& e) {
        if (e.Failure) {
            logged.push_back(e.Failure->Code);
        }
    });
    BatchingContext context(*m_workspace, 10);
    std::vector<std::string> failures;
    context.Hold(context.SingleItemError.Connect(
        [&](BatchingContext&, const BatchedItemEventArgs& e) { failures.push_back(e.Item().Target); }));
    // Three requests for one path: the add fails because a.txt exists, the first delete pends, and
    // the second finds the delete already there. The server reports two failures, but only the add
    // is charged to its item.
    context.PendAdd("$/Proj/a.txt", std::make_shared<ScriptedItem>("a", "x"));
    context.PendDelete("$/Proj/a.txt");
    context.PendDelete("$/Proj/a.txt"); // pending already: nothing is lost
    context.Flush();
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_EQ(failures, std::vector<std::string>{"$/Proj/a.txt"}) << "only the add failed";
    EXPECT_EQ(Pending(), std::vector<std::string>{"Delete $/Proj/a.txt"});
}

// Adds, edits and deletes next to each other go to the workspace as one request; a failure in
// it is still charged to its own item, whether the server's failure handler raises it (which
// takes the request back) or lets it pass.
TEST_F(BatchingContextTest, ARequestOfSeveralChangesChargesAFailureToItsItem) {
    for (bool raising : {true, false}) {
        SCOPED_TRACE(raising ? "handler raises" : "handler lets it pass");
        // Made anew in each pass, so the handler that throws is gone before the pass whose handler
        // lets the failure through.
        auto handler = Server().NonFatalError.Connect([raising](const tfs::ExceptionEventArgs& e) {
            if (raising && e.Failure) {
                throw tfs::VersionControlException(e.Failure->Message, e.Failure->Code,
                                                   e.Failure->ServerItem);
            }
        });
        BatchingContext context(*m_workspace, 10);
        std::vector<std::string> failures;
        context.Hold(context.SingleItemError.Connect(
            [&](BatchingContext&, const BatchedItemEventArgs& e) { failures.push_back(e.Item().Target); }));
        // The failing add sits between two good ones, so a change before it and a change after it
        // must both survive, even when the exception takes the whole request back.
        context.PendAdd("$/Proj/one.txt", std::make_shared<ScriptedItem>("1", "1\n"));
        context.PendAdd("$/Proj/a.txt", std::make_shared<ScriptedItem>("a", "exists\n"));
        context.PendAdd("$/Proj/two.txt", std::make_shared<ScriptedItem>("2", "2\n"));
        context.Flush();
        EXPECT_EQ(failures, std::vector<std::string>{"$/Proj/a.txt"});
        EXPECT_EQ(Pending(), (std::vector<std::string>{"Add $/Proj/one.txt", "Add $/Proj/two.txt"}));
        EXPECT_EQ(core::ReadFile(Local("$/Proj/two.txt")), "2\n") << "the pended items were downloaded";
        EXPECT_EQ(core::ReadFile(Local("$/Proj/a.txt")), "a\n") << "the failed item was not";
        m_workspace->UndoAll();
    }
}

// A failure handler may pend a replacement, as the add that replaces a branch whose source is
// missing; it is pended and downloaded in the same flush. One that keeps failing ends the flush.
TEST_F(BatchingContextTest, AReplacementAHandlerPendsIsFlushedToo) {
    BatchingContext context(*m_workspace, 10);
    int replacements = 0;
    context.Hold(context.SingleItemError.Connect([&](BatchingContext& sender, const BatchedItemEventArgs& e) {
        // Either code counts as a missing source. The replacement goes to the failed item's own
        // target, on the context that is still flushing.
        if (e.Code() == tfs::FailureCodes::BranchSourceNotFound ||
            e.Code() == tfs::FailureCodes::ItemNotFound) {
            ++replacements;
            sender.PendAdd(e.Item().Target, std::make_shared<ScriptedItem>("copy", "as added\n"));
        }
    }));
    context.PendBranch("$/Proj/none.txt", "$/Proj/copy.txt", 2, false, false,
                       std::make_shared<ScriptedItem>("copy", "as branched\n"));
    context.Flush();
    // One call is enough because the add succeeds. The contents "as added" show that the failed
    // branch's item was not downloaded over it.
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(Pending(), std::vector<std::string>{"Add $/Proj/copy.txt"});
    EXPECT_EQ(core::ReadFile(Local("$/Proj/copy.txt")), "as added\n");
    m_workspace->UndoAll();

    BatchingContext stubborn(*m_workspace, 10);
    stubborn.Hold(
        stubborn.SingleItemError.Connect([](BatchingContext& sender, const BatchedItemEventArgs& e) {
            sender.PendEdit(e.Item().Target, std::make_shared<ScriptedItem>("x", "x"));
        }));
    // The handler answers each failed edit with the same failing edit, so the queue would never
    // run dry. The flush has to give up with a migration error and leave nothing queued.
    stubborn.PendEdit("$/Proj/none.txt", std::make_shared<ScriptedItem>("x", "x"));
    EXPECT_THROW(stubborn.Flush(), VersionControlMigrationException);
    EXPECT_TRUE(stubborn.Items().empty());
}

TEST_F(BatchingContextTest, TheAbortCheckRunsBeforeEveryBatch) {
    // A batch size of 1 makes two batches. The check passes before the first and throws before the
    // second, so one.txt is pended and two.txt never reaches the workspace.
    BatchingContext context(*m_workspace, 1);
    int checks = 0;
    context.SetAbortCheck([&] {
        if (++checks == 2) {
            throw MigrationAbortedException("stopped");
        }
    });
    context.PendAdd("$/Proj/one.txt", std::make_shared<ScriptedItem>("1", "1"));
    context.PendAdd("$/Proj/two.txt", std::make_shared<ScriptedItem>("2", "2"));
    EXPECT_THROW(context.Flush(), MigrationAbortedException);
    EXPECT_EQ(Pending(), std::vector<std::string>{"Add $/Proj/one.txt"});
}

TEST_F(BatchingContextTest, TheLevelTwoContextPendsAFolderBranchOnceForItsSubtree) {
    for (const char* file : {"$/Proj/src/x.txt", "$/Proj/src/y.txt"}) {
        // The folder src does not exist locally yet, and writing the file needs it. Each file's
        // contents are its own server path.
        TfsUtil::EnsurePathToFileExists(Local(file));
        core::WriteFileAtomically(Local(file), file);
    }
    m_workspace->PendAdd("$/Proj/src", true);
    const int changeset = m_workspace->CheckIn({}, "src");
    // Both contexts get the same three branches. The handler refers to the local failures vector
    // and stays held by the context after the lambda returns, so a context passed in here must not
    // be flushed again.
    const auto pend = [&](BatchingContext& context) {
        std::vector<std::string> failures;
        context.Hold(context.SingleItemError.Connect(
            [&](BatchingContext&, const BatchedItemEventArgs& e) { failures.push_back(e.Code()); }));
        // The first branch takes the whole folder, the second a file that the first already
        // covers, and the third a file to a place outside rel, which has to be pended by itself.
        // No item is given, so there is nothing to download.
        context.PendBranch("$/Proj/src", "$/Proj/rel", changeset, true, true, nullptr);
        context.PendBranch("$/Proj/src/x.txt", "$/Proj/rel/x.txt", changeset, false, false, nullptr);
        context.PendBranch("$/Proj/src/y.txt", "$/Proj/other/y.txt", changeset, false, false, nullptr);
        context.Flush();
        return failures;
    };
    BatchingContext levelOne(*m_workspace, 10);
    EXPECT_EQ(pend(levelOne), std::vector<std::string>{tfs::FailureCodes::ItemExists})
        << "item by item, the file branch meets the folder's";
    m_workspace->UndoAll();

    // The request for rel/x.txt is dropped instead of failing. The list below also holds
    // rel/y.txt, which was pended through the folder alone, and an add of the folder other, which
    // the last branch needs as its parent.
    BatchingContext2010 levelTwo(*m_workspace, 10);
    EXPECT_TRUE(pend(levelTwo).empty());
    EXPECT_EQ(Pending(), (std::vector<std::string>{"Branch $/Proj/rel", "Branch $/Proj/rel/x.txt",
                                                   "Branch $/Proj/rel/y.txt", "Add $/Proj/other",
                                                   "Branch $/Proj/other/y.txt"}));
}

} // namespace
} // namespace vantrel::toolkit::enginetest
