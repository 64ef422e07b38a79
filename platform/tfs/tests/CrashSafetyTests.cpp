/*
 * Checks that check-ins and pended changes are stored as a whole or not at all when a process dies
 * or validation fails. The crash tests fork a child that opens the collection by its URI and ends
 * through _exit. The parent waits, learns from the exit status how far the child came, and then
 * inspects the store. Afterwards the surviving pending changes are checked in, which shows that
 * the store still works.
 */
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// What must be equal before and after a failed check-in. The defaulted operator== compares all
// members, so a field added here joins the comparison by itself.
struct Snapshot {
    int Latest;
    std::vector<std::string> Items;
    std::size_t Pending;
    bool operator==(const Snapshot&) const = default;
};

// Opens the collection by its URI, so the snapshot does not go through the test's own objects.
// Deleted items are included, and each entry joins path, changeset and hash, so a change in one of
// them shows.
Snapshot Take(const std::string& uri) {
    auto collection = TfsTeamProjectCollection::Open(uri);
    auto& s = collection->GetVersionControlServer();
    Snapshot snap{s.GetLatestChangesetId(), {}, s.GetWorkspace("ws")->GetPendingChanges().size()};
    for (const auto& i : s.GetItems("$/", VersionSpec::Latest(), RecursionType::Full, DeletedState::Any))
        snap.Items.push_back(i.ServerItem + "#" + std::to_string(i.ChangesetId) + "#" + i.HashValue);
    return snap;
}

TEST(CrashSafety, AProcessThatDiesInsideACheckinLeavesTheStoreAsBefore) {
    TestCollection t;
    t.Add("$/P/keep.txt", "keep");
    t.Write("$/P/new.txt", "new");
    t.Write("$/P/big.bin", std::string(200 * 1024, 'z')); // large enough for the content folder
    t.Ws->PendAdd("$/P/new.txt");
    t.Ws->PendAdd("$/P/big.bin");
    t.Ws->PendEdit("$/P/keep.txt");
    t.Write("$/P/keep.txt", "changed");
    auto uri = t.Collection->Uri();
    // Taken after the pends, because the pending changes have to survive the crash too.
    auto before = Take(uri);
    {
        auto store = t.Server->StoreHandle();
        std::lock_guard lock(store->Mutex());
        // Makes the check-in end its process part-way. The setting lives in the store, so the
        // child meets it through its own connection.
        store->SetMeta("crash_during_checkin", "1");
    }

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner, or it would run the remaining tests a second
    // time; hence the catch-all and _exit. Status 1 means that the check-in returned or threw
    // without reaching the crash point, which exits with 86.
    if (child == 0) {
        // Its own connection, as another process would have.
        try {
            auto collection = TfsTeamProjectCollection::Open(uri);
            auto ws = collection->GetVersionControlServer().GetWorkspace("ws");
            ws->CheckIn(ws->GetPendingChanges(), "never lands");
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 86) << "the check-in did not reach the crash point";

    EXPECT_EQ(Take(uri), before);
    {
        auto store = t.Server->StoreHandle();
        std::lock_guard lock(store->Mutex());
        // Has to be switched off before the check-in below, which would otherwise end the test
        // process itself.
        store->SetMeta("crash_during_checkin", "0");
    }
    // The same pending changes check in once the process is healthy.
    auto collection = TfsTeamProjectCollection::Open(uri);
    auto ws = collection->GetVersionControlServer().GetWorkspace("ws");
    int c = ws->CheckIn(ws->GetPendingChanges(), "lands");
    // The check-in that died used up no changeset number.
    EXPECT_EQ(c, before.Latest + 1);
    EXPECT_EQ(collection->GetVersionControlServer().GetItem("$/P/big.bin").ContentLength, 200 * 1024);
    EXPECT_EQ(collection->GetVersionControlServer().GetItem("$/P/keep.txt").DownloadContent(), "changed");
}

TEST(CrashSafety, PendingChangesSurviveAProcessThatDiesRightAfterItsPends) {
    // The rows of a pend batch are written together when the request ends: a process that dies
    // the moment its pends return must leave every one of them behind.
    TestCollection t;
    t.Add("$/P/keep.txt", "keep");
    for (const auto* name : {"a.txt", "b.txt", "c.txt"})
        t.Write(std::string("$/P/new/") + name, name);
    auto uri = t.Collection->Uri();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Status 87 is reached only when both pends have returned; an exception falls through to
        // status 1.
        try {
            auto collection = TfsTeamProjectCollection::Open(uri);
            auto ws = collection->GetVersionControlServer().GetWorkspace("ws");
            ws->PendAdd(std::vector<std::string>{"$/P/new/a.txt", "$/P/new/b.txt", "$/P/new/c.txt"});
            ws->PendEdit(std::vector<std::string>{"$/P/keep.txt"}, RecursionType::None);
            ::_exit(87); // no destructor, no close: as a crash would leave it
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 87) << "the pends did not return";

    auto collection = TfsTeamProjectCollection::Open(uri);
    auto ws = collection->GetVersionControlServer().GetWorkspace("ws");
    std::vector<std::string> pending;
    for (const auto& c : ws->GetPendingChanges())
        pending.push_back(c.ServerItem + " " + ToString(c.ChangeType));
    // The folder $/P/new is pended along with its files though the child named only the files. The
    // list follows the order of the pends: by name, keep.txt would come before new.
    EXPECT_EQ(pending, (std::vector<std::string>{"$/P/new Add", "$/P/new/a.txt Add", "$/P/new/b.txt Add",
                                                 "$/P/new/c.txt Add", "$/P/keep.txt Edit"}));
    t.Write("$/P/keep.txt", "edited");
    WorkspaceCheckInParameters p;
    p.Comment = "after the crash";
    ws->CheckIn(p);
    EXPECT_EQ(collection->GetVersionControlServer().GetItem("$/P/new/b.txt").DownloadContent(), "b.txt");
    EXPECT_EQ(collection->GetVersionControlServer().GetItem("$/P/keep.txt").DownloadContent(), "edited");
}

TEST(CrashSafety, AFailedValidationWritesNothing) {
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    t.Write("$/P/b.txt", "b");
    t.Ws->PendAdd("$/P/b.txt");
    // The rename has nothing wrong with it and is paired with an add that must fail. Finding a.txt
    // under its old name below shows that the check-in was not applied in part.
    t.Ws->PendRename("$/P/a.txt", "$/P/c.txt");
    std::filesystem::remove(t.Local("$/P/b.txt")); // its content is gone: the whole check-in fails
    int latest = t.Server->GetLatestChangesetId();
    EXPECT_THROW(t.Checkin("fails"), VersionControlException);
    EXPECT_EQ(t.Server->GetLatestChangesetId(), latest);
    EXPECT_TRUE(t.Server->ServerItemExists("$/P/a.txt"));
    EXPECT_EQ(t.Ws->GetPendingChanges().size(), 2u);
}

} // namespace
} // namespace vantrel::tfs
