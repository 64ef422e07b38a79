/*
 * Exercises a workspace against a real collection: path mapping, Get, pending, undo, conflicts,
 * check-in and the state of the local files. Many tests open a second workspace, or a second
 * connection to the same collection, to show what was stored rather than what one object
 * remembers. Several rely on the read-only bit, which Get and check-in set and PendEdit clears.
 * Handlers stay active as long as their connection object lives, so the inner blocks decide which
 * handler sees which call.
 */
#include "platform/core/Hashing.h"
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// Looks at the owner's write bit only. A missing file gives false, so a false result does not
// prove that the file exists. stat follows links, so for a link the answer is about its target.
bool IsReadOnly(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

TEST(Workspace, DeepestWorkingFolderWinsAndACloakHidesItsSubtree) {
    TestCollection t;
    // This mapping lies inside the one for $/, so $/P/deep/x matches both and must take the longer
    // one. It becomes /elsewhere/x, without the P/deep part.
    t.Ws->Map("$/P/deep", t.Folder.Path() + "/elsewhere");
    t.Ws->Cloak("$/P/deep/secret");
    EXPECT_EQ(t.Ws->GetLocalPathForServerItem("$/P/a/b.txt"), t.Root + "/P/a/b.txt");
    EXPECT_EQ(t.Ws->GetLocalPathForServerItem("$/P/deep/x"), t.Folder.Path() + "/elsewhere/x");
    EXPECT_THROW(t.Ws->GetLocalPathForServerItem("$/P/deep/secret/y"), MappingNotFoundException);
    EXPECT_EQ(t.Ws->GetServerItemForLocalItem(t.Folder.Path() + "/elsewhere/x"), "$/P/deep/x");
    // The three are the root mapping, the deeper mapping and the cloak, which counts as a working
    // folder too.
    EXPECT_EQ(t.Ws->Folders().size(), 3u);
}

TEST(Workspace, GetWritesReadOnlyFilesAndChangesetOneClearsThePath) {
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    t.Add("$/P/d/b.txt", "b");
    // This workspace maps $/P itself, so d/b.txt lands directly below the local folder with no P
    // in between.
    auto other = t.Server->CreateWorkspace("other", {}, {}, {{"$/P", t.Folder.Path() + "/o", false}});
    auto status = other->Get();
    // A lower bound is enough here, since the folder may be counted as an operation besides the
    // two files.
    EXPECT_GE(status.NumOperations, 2);
    auto local = other->GetLocalItemForServerItem("$/P/d/b.txt");
    EXPECT_EQ(core::ReadFile(local), "b");
    EXPECT_TRUE(IsReadOnly(local));

    // Changeset 1 is older than both adds, so nothing exists below $/P/d at that version and the
    // local file is removed. The request names only that folder, so a.txt has to stay.
    other->Get({"$/P/d"}, VersionSpec::Changeset(1), RecursionType::Full, GetOptions::None);
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_TRUE(std::filesystem::exists(other->GetLocalItemForServerItem("$/P/a.txt")));
}

TEST(Workspace, AWritableUnpendedFileIsAConflictUnlessOverwritten) {
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    auto other = t.Server->CreateWorkspace("other", {}, {}, {{"$/P", t.Folder.Path() + "/o", false}});
    auto local = other->GetLocalItemForServerItem("$/P/a.txt");
    // No Get has run yet, so the local folder must be made before a file can be put there.
    core::CreateDirectories(t.Folder.Path() + "/o");
    // The file is writable and was not put there by Get, so Get must treat it as the user's work.
    core::WriteFileAtomically(local, "local edit");
    std::vector<std::string> raised;
    auto c = t.Server->Conflict.Connect([&](const ConflictEventArgs& e) { raised.push_back(e.ServerItem); });
    EXPECT_EQ(other->Get().NumConflicts, 1);
    EXPECT_EQ(raised, (std::vector<std::string>{"$/P/a.txt"}));
    EXPECT_EQ(core::ReadFile(local), "local edit");
    auto conflicts = other->QueryConflicts({}, false);
    ASSERT_EQ(conflicts.size(), 1u);
    // Keeping the local file settles the conflict but leaves the local text on disk, which is why
    // the Get with Overwrite below still has something to replace.
    conflicts[0].Resolution = Resolution::AcceptYours;
    other->ResolveConflict(conflicts[0]);
    EXPECT_TRUE(other->QueryConflicts({}, false).empty());
    other->Get({"$/P"}, VersionSpec::Latest(), RecursionType::Full, GetOptions::Overwrite);
    EXPECT_EQ(core::ReadFile(local), "a");
}

TEST(Workspace, PendingChangesComeInPendOrderWithTheirTypesAndSources) {
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    t.Write("$/P/new/n.txt", "n");
    t.Ws->PendAdd("$/P/new/n.txt"); // also pends its folder, first
    t.Ws->PendRename("$/P/a.txt", "$/P/b.txt");
    auto pending = t.Ws->GetPendingChanges();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].ServerItem, "$/P/new");
    EXPECT_EQ(pending[0].ItemType, ItemType::Folder);
    EXPECT_EQ(pending[1].ServerItem, "$/P/new/n.txt");
    EXPECT_EQ(pending[1].ChangeType, ChangeType::Add);
    EXPECT_EQ(pending[2].ChangeType, ChangeType::Rename);
    EXPECT_EQ(pending[2].SourceServerItem, "$/P/a.txt");
    EXPECT_EQ(pending[2].ServerItem, "$/P/b.txt");
    // With full recursion the folder and its file both match; without it only the folder's own row
    // does.
    EXPECT_EQ(t.Ws->GetPendingChanges("$/P/new", RecursionType::Full).size(), 2u);
    EXPECT_EQ(t.Ws->GetPendingChanges("$/P/new", RecursionType::None).size(), 1u);
}

TEST(Workspace, ABatchAddPendsEachMissingFolderOnceBeforeItsFiles) {
    TestCollection t;
    // This folder is already checked in, so the batch must not pend it again and adds only 4.txt
    // below it.
    t.AddFolder("$/P/old");
    // $/P/A/B names the folder $/P/a/b pended just before it (paths ignore case); $/P/old exists.
    std::vector<std::string> files = {"$/P/a/b/1.txt", "$/P/A/B/2.txt", "$/P/a/3.txt", "$/P/old/4.txt",
                                      "$/P/c/5.txt"};
    for (const auto& f : files)
        t.Write(f, f);
    EXPECT_EQ(t.Ws->PendAdd(files), 8);
    std::vector<std::string> pended;
    for (const auto& c : t.Ws->GetPendingChanges())
        pended.push_back(c.ServerItem);
    // The second file keeps the spelling it was asked for, although its folder was pended as
    // $/P/a/b.
    std::vector<std::string> expected = {"$/P/a",       "$/P/a/b",       "$/P/a/b/1.txt", "$/P/A/B/2.txt",
                                         "$/P/a/3.txt", "$/P/old/4.txt", "$/P/c",         "$/P/c/5.txt"};
    EXPECT_EQ(pended, expected);
    t.Checkin("batch");
    // The lookup uses the lower-case folder names, so it also shows that 2.txt ended up in the one
    // folder.
    EXPECT_EQ(t.Server->GetItem("$/P/a/b/2.txt").ItemType, ItemType::File);
    EXPECT_EQ(t.Server->GetItem("$/P/c").ItemType, ItemType::Folder);
}

TEST(Workspace, UndoOneBelowAPathOrAllRestoresTheCommittedFiles) {
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    t.Add("$/P/d/b.txt", "b");
    t.Ws->PendEdit("$/P/a.txt");
    t.Write("$/P/a.txt", "scratch");
    // A folder rename is a single pending change, whatever the folder holds, so undoing it below
    // counts as 1.
    t.Ws->PendRename("$/P/d", "$/P/e");
    t.Write("$/P/z.txt", "z");
    t.Ws->PendAdd("$/P/z.txt");
    EXPECT_EQ(t.Ws->Undo("$/P/a.txt", RecursionType::None), 1);
    EXPECT_EQ(core::ReadFile(t.Local("$/P/a.txt")), "a");
    EXPECT_TRUE(IsReadOnly(t.Local("$/P/a.txt")));
    // The undo names the folder by its new path, since that is where the pending change now
    // stands. The local files move back to the old path.
    EXPECT_EQ(t.Ws->Undo("$/P/e", RecursionType::Full), 1);
    EXPECT_TRUE(std::filesystem::exists(t.Local("$/P/d/b.txt")));
    // Only the add of z.txt is left by now.
    EXPECT_EQ(t.Ws->UndoAll(), 1);
    EXPECT_TRUE(t.Ws->GetPendingChanges().empty());
}

TEST(Workspace, AHandlerThatThrowsStopsThePendAndAHandledFailureLetsTheRestGoOn) {
    TestCollection t;
    t.Add("$/P/a", "a");
    t.Write("$/P/b", "b");
    struct Stop : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    {
        auto c = t.Server->NonFatalError.Connect(
            [](const ExceptionEventArgs& e) { throw Stop(e.Failure->Message); });
        // The handler's own exception type comes out of PendAdd unchanged. The block ends its
        // connection before the counting handler takes over.
        EXPECT_THROW(t.Ws->PendAdd("$/P/a"), Stop);
    }
    int failures = 0;
    auto c = t.Server->NonFatalError.Connect([&](const ExceptionEventArgs&) { ++failures; });
    std::filesystem::create_directories(t.Local("$/P"));
    EXPECT_EQ(t.Ws->PendAdd("$/P", true), 1); // $/P/a exists, $/P/b is added, the project itself refused
    EXPECT_EQ(failures, 2);
}

TEST(Workspace, AFailureHandlerSeesWhatTheBatchPendedBeforeAndAStoppedBatchKeepsIt) {
    // A batch's rows are written together at its end; a handler reads the store through requests
    // of its own, so it must find what the batch pended before the failing item, and what it
    // pends itself must not clash with the rows the batch pends after it.
    TestCollection t;
    // $/P/missing gets no local file, and that is what makes the middle item of the batch fail.
    for (const auto* name : {"a", "c", "x"})
        t.Write(std::string("$/P/") + name, name);
    const std::vector<std::string> batch{"$/P/a", "$/P/missing", "$/P/c"};
    std::vector<std::string> seen;
    {
        // Runs in the middle of the batch. It lists the pending changes first and pends x
        // afterwards, so x is not in what it saw.
        auto c = t.Server->NonFatalError.Connect([&](const ExceptionEventArgs&) {
            for (const auto& change : t.Ws->GetPendingChanges())
                seen.push_back(change.ServerItem);
            t.Ws->PendAdd("$/P/x");
        });
        // The count covers the batch's own items, a and c; x was pended by the handler and is not
        // included.
        EXPECT_EQ(t.Ws->PendAdd(batch), 2);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"$/P/a"}));
    std::vector<std::string> pending;
    std::set<int> ids;
    for (const auto& change : t.Ws->GetPendingChanges()) {
        pending.push_back(change.ServerItem);
        ids.insert(change.PendingChangeId);
    }
    // x stands between a and c because it was pended while the batch was at its failing item.
    EXPECT_EQ(pending, (std::vector<std::string>{"$/P/a", "$/P/x", "$/P/c"}));
    EXPECT_EQ(ids.size(), 3u);
    t.Checkin("three");
    // Ids are never given twice, not even after the rows that had them were checked in.
    t.Write("$/P/d", "d");
    t.Ws->PendAdd(std::vector<std::string>{"$/P/d"});
    ASSERT_EQ(t.Ws->GetPendingChanges().size(), 1u);
    // The set is sorted, so rbegin is the highest id given so far.
    EXPECT_GT(t.Ws->GetPendingChanges()[0].PendingChangeId, *ids.rbegin());
    t.Checkin("d");

    // A handler that stops the batch keeps what it pended before the failing item.
    struct Stop : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    t.Write("$/P/e", "e");
    t.Write("$/P/g", "g");
    {
        auto c = t.Server->NonFatalError.Connect(
            [](const ExceptionEventArgs& e) { throw Stop(e.Failure->Message); });
        EXPECT_THROW(t.Ws->PendAdd(std::vector<std::string>{"$/P/e", "$/P/missing", "$/P/g"}), Stop);
    }
    // A new connection reads only what was stored, so e must have been written although the batch
    // was stopped. g comes after the failing item and was not reached.
    auto again = TfsTeamProjectCollection::Open(t.Collection->Uri());
    auto kept = again->GetVersionControlServer().GetWorkspace("ws")->GetPendingChanges();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].ServerItem, "$/P/e");
}

TEST(Workspace, PendingIdsAreNeverGivenTwiceAcrossConnectionsRollbacksAndReopening) {
    // Each connection numbers its pends from a block it took; a block whose taking was rolled back
    // or that another connection has passed since is not used again.
    TestCollection t;
    auto second = TfsTeamProjectCollection::Open(t.Collection->Uri());
    auto other = second->GetVersionControlServer().CreateWorkspace("other", {}, {},
                                                                   {{"$/", t.Folder.Path() + "/o", false}});
    // The pend helper writes its file directly and makes no folders, so both local folders must
    // exist first.
    std::filesystem::create_directories(t.Folder.Path() + "/o/P");
    std::filesystem::create_directories(t.Root + "/P");
    // Pends through the list form of PendAdd, with a list of one, since that is the path whose
    // numbering is under test.
    auto pend = [&](Workspace& ws, const std::string& path) {
        core::WriteFileAtomically(ws.GetLocalItemForServerItem(path), path);
        ws.PendAdd(std::vector<std::string>{path});
    };
    {
        // The first pend of this connection, inside a transaction that rolls back.
        core::SqliteTransaction undone(t.Server->StoreHandle()->Db());
        // The transaction is never committed, so the end of the block rolls back the pend together
        // with the numbering done in it.
        pend(*t.Ws, "$/P/undone.txt");
    }
    ASSERT_TRUE(t.Ws->GetPendingChanges().empty());
    // The two connections take turns, so ids that both drew from the same range would collide
    // here.
    pend(*other, "$/P/o1.txt");
    pend(*t.Ws, "$/P/a1.txt");
    pend(*other, "$/P/o2.txt");
    pend(*t.Ws, "$/P/a2.txt");
    std::set<int> ids;
    int count = 0;
    for (auto* ws : {t.Ws.get(), other.get()})
        for (const auto& change : ws->GetPendingChanges()) {
            ids.insert(change.PendingChangeId);
            ++count;
        }
    // The rows are counted apart from the set of ids: four rows with four different ids means no
    // id was shared.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ids.size(), 4u);

    auto reopened = TfsTeamProjectCollection::Open(t.Collection->Uri());
    auto ws = reopened->GetVersionControlServer().GetWorkspace("ws");
    pend(*ws, "$/P/a3.txt");
    // A reopened collection must go on above the ids of both earlier connections, not only above
    // those of its own workspace.
    EXPECT_GT(ws->GetPendingChanges().back().PendingChangeId, *ids.rbegin());
}

TEST(Workspace, ABatchOfManyStatementsSeesEveryRowItPendedBefore) {
    // More rows than one statement writes: each item must still find the rows pended before it,
    // written or not, and the ids follow the pend order.
    TestCollection t;
    std::vector<std::string> batch;
    for (int i = 0; i < 150; ++i) {
        // The files are spread over three folders in turn, so f0 goes to d0, f1 to d1, f2 to d2
        // and f3 to d0 again. Each folder must be pended once, though its files are not next to
        // each other.
        batch.push_back("$/P/d" + std::to_string(i % 3) + "/f" + std::to_string(i));
        t.Write(batch.back(), "x");
    }
    // Repeats the first item, the last one and two neighbours from the middle. Each repeat must be
    // refused, wherever its first row stands by then.
    for (int again : {0, 63, 64, 149})
        batch.push_back(batch[static_cast<std::size_t>(again)]);
    std::vector<std::string> failures;
    auto c = t.Server->NonFatalError.Connect(
        [&](const ExceptionEventArgs& e) { failures.push_back(e.Failure->Code); });
    EXPECT_EQ(t.Ws->PendAdd(batch), 153); // with the three folders
    EXPECT_EQ(failures, std::vector<std::string>(4, FailureCodes::ChangeAlreadyPending));
    auto pending = t.Ws->GetPendingChanges();
    ASSERT_EQ(pending.size(), 153u);
    for (std::size_t i = 1; i < pending.size(); ++i)
        EXPECT_LT(pending[i - 1].PendingChangeId, pending[i].PendingChangeId);
    EXPECT_EQ(pending[0].ServerItem, "$/P/d0");
    // 149 % 3 is 2, so the last new file lies in d2. The refused repeats after it add no rows.
    EXPECT_EQ(pending.back().ServerItem, "$/P/d2/f149");
    t.Checkin("many");
    // The 153 new items and $/P itself.
    EXPECT_EQ(t.Server->GetItems("$/P", VersionSpec::Latest(), RecursionType::Full).size(), 154u);
}

TEST(Workspace, OperationEventsComeInPairs) {
    TestCollection t;
    std::vector<std::string> events;
    // Connected after the fixture was built, so its set-up leaves no events in the list.
    auto a = t.Server->OperationStarting.Connect(
        [&](const OperationEventArgs& e) { events.push_back(std::string("+") + ToString(e.Type)); });
    auto b = t.Server->OperationFinished.Connect(
        [&](const OperationEventArgs& e) { events.push_back(std::string("-") + ToString(e.Type)); });
    t.Add("$/P/a", "a");
    EXPECT_EQ(events, (std::vector<std::string>{"+PendChanges", "-PendChanges", "+Checkin", "-Checkin"}));
}

TEST(Workspace, DeletingAWorkspaceTakesItsPendingChangesAndFreesTheName) {
    TestCollection t;
    t.Add("$/P/a", "a");
    t.Ws->PendDelete("$/P/a");
    t.Server->DeleteWorkspace("ws");
    EXPECT_THROW(t.Server->DeleteWorkspace("ws"), WorkspaceException);
    auto again = t.Server->CreateWorkspace("ws", {}, {}, {{"$/", t.Folder.Path() + "/again", false}});
    EXPECT_TRUE(again->GetPendingChanges().empty());
    EXPECT_EQ(t.Server->QueryWorkspaces(), (std::vector<std::string>{"ws"}));
    // The delete was only pended, never checked in, so it goes with the workspace and the item
    // stays.
    EXPECT_TRUE(t.Server->ServerItemExists("$/P/a"));
}

TEST(Workspace, PendingChangesSurviveReopeningTheCollection) {
    TestCollection t;
    t.Add("$/P/a", "a");
    t.Ws->PendDelete("$/P/a");
    auto again = TfsTeamProjectCollection::Open(t.Collection->Uri());
    // The name is given in capitals on purpose, as workspace names are looked up without regard to
    // case.
    auto ws = again->GetVersionControlServer().GetWorkspace("WS");
    ASSERT_EQ(ws->GetPendingChanges().size(), 1u);
    EXPECT_EQ(ws->GetPendingChanges()[0].ChangeType, ChangeType::Delete);
    // The name is still taken in the reopened collection, so creating it again must fail.
    EXPECT_THROW(again->GetVersionControlServer().CreateWorkspace("ws"), WorkspaceException);
}

TEST(Workspace, ACheckInLeavesItsFilesReadOnlyButNeverChangesAFileALinkPointsTo) {
    TestCollection t;
    t.Add("$/P/kept.txt", "one");
    EXPECT_TRUE(IsReadOnly(t.Local("$/P/kept.txt")));
    t.Ws->PendEdit("$/P/kept.txt");
    EXPECT_FALSE(IsReadOnly(t.Local("$/P/kept.txt")));
    t.Write("$/P/kept.txt", "two");

    // A workspace file that is a link checks in what it points to; the file outside stays as it was.
    const auto outside = t.Folder.Path() + "/outside.txt";
    // The mode is set explicitly after this write, because the mode a new file gets depends on the
    // process's umask.
    core::WriteFileAtomically(outside, "linked");
    ::chmod(outside.c_str(), 0644);
    std::filesystem::create_symlink(outside, t.Local("$/P/link.txt"));
    t.Ws->PendAdd("$/P/link.txt");
    t.Checkin("edit and link");

    EXPECT_TRUE(IsReadOnly(t.Local("$/P/kept.txt")));
    EXPECT_EQ(t.Server->GetItem("$/P/kept.txt").DownloadContent(), "two");
    EXPECT_EQ(t.Server->GetItem("$/P/link.txt").DownloadContent(), "linked");
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permission bits. Any change made through
    // the link would show here.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(Workspace, ACheckInOfMoreFilesThanItKeepsOpenStoresEachWholeAndOnlyASuccessMakesThemReadOnly) {
    TestCollection t;
    constexpr int Files = 300;
    auto path = [](int i) { return "$/P/many/f" + std::to_string(i) + ".txt"; };
    // Sizes around the ends of a read: empty, one byte, a block, just over a block.
    auto content = [](int i) {
        // Size and letter repeat at different intervals, so neighbouring files differ in both.
        // File 3 holds 65536 times 'd', and file 27 holds 65535 times 'b'.
        static const std::size_t sizes[] = {0, 1, 65535, 65536, 17};
        return std::string(sizes[i % 5], static_cast<char>('a' + i % 26));
    };
    // The folder is checked in beforehand, so the batch pends files only and the other workspace
    // gets the folder from its Get.
    t.AddFolder("$/P/many");
    std::vector<std::string> adds;
    for (int i = 0; i < Files; ++i) {
        t.Write(path(i), content(i));
        adds.push_back(path(i));
    }
    t.Ws->PendAdd(adds);
    // Another workspace takes the first path since: the check-in fails after reading every file,
    // and leaves them as they were.
    auto other = t.Server->CreateWorkspace("other", {}, {}, {{"$/", t.Folder.Path() + "/other", false}});
    other->Get();
    core::WriteFileAtomically(other->GetLocalItemForServerItem(path(0)), "theirs");
    other->PendAdd(path(0));
    WorkspaceCheckInParameters theirs;
    theirs.Comment = "theirs";
    other->CheckIn(theirs);
    // The path is taken by now, so the whole check-in is refused and not just its first file.
    EXPECT_THROW(t.Checkin("refused"), ItemExistsException);
    for (int i = 0; i < Files; ++i)
        ASSERT_FALSE(IsReadOnly(t.Local(path(i)))) << path(i);

    // Only the colliding add is dropped. The other 299 are still pended and go in, so the loop
    // below starts at 1.
    t.Ws->Undo(path(0), RecursionType::None);
    t.Checkin("many");
    for (int i = 1; i < Files; ++i) {
        EXPECT_TRUE(IsReadOnly(t.Local(path(i)))) << path(i);
        EXPECT_EQ(t.Server->GetItem(path(i)).DownloadContent(), content(i)) << path(i);
    }
}

} // namespace
} // namespace vantrel::tfs

namespace vantrel::tfs {
namespace {

// Covers content of more than 3 MiB in two versions, read back both into a file and into memory.
TEST(Workspace, ALargeFileIsKeptByItsHashAndComesBackWholeWithNothingLeftBehind) {
    testing::TestCollection t;
    std::string large(3 * 1024 * 1024 + 5, '\0');
    // The pattern repeats every 253 bytes, which divides no power of two, so blocks that were
    // swapped, lost or repeated would change the content and its hash.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 253);
    t.Add("$/P/big.bin", large);
    t.Ws->PendEdit("$/P/big.bin");
    t.Write("$/P/big.bin", large + "tail");
    t.Checkin("grown");

    // The add and the edit are the last two changesets, so the latest number less one is the
    // version before the tail was added.
    auto first =
        t.Server->GetItem("$/P/big.bin", VersionSpec::Changeset(t.Server->GetLatestChangesetId() - 1));
    auto latest = t.Server->GetItem("$/P/big.bin", VersionSpec::Latest());
    EXPECT_EQ(first.HashValue, core::Sha256Hex(large));
    EXPECT_EQ(first.ContentLength, static_cast<std::int64_t>(large.size()));
    EXPECT_EQ(latest.HashValue, core::Sha256Hex(large + "tail"));
    const auto copy = t.Folder.Path() + "/copy.bin";
    first.DownloadFile(copy);
    EXPECT_EQ(core::ReadFile(copy), large);
    EXPECT_EQ(latest.DownloadContent(), large + "tail");
    // Looks through the whole content folder for names with this marker; a completed check-in must
    // leave none.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(t.Folder.Path() + "/collection/content"))
        EXPECT_EQ(entry.path().filename().string().find(".incoming-"), std::string::npos) << entry.path();
}

} // namespace
} // namespace vantrel::tfs
