/*
 * Checks which pends and check-ins the server refuses, and how the refusal reaches the caller. A
 * refused pend is reported to NonFatalError when a handler is connected and is thrown as a typed
 * exception when none is, and the table test runs every row both ways. The later tests cover path
 * limits, permissions, and check-ins that collide with work from a second workspace. Those refused
 * check-ins must leave the pending changes in place, because some tests go on to use them.
 */
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// A server path of exactly `total` characters, in names short enough for the local disk.
std::string Long(std::size_t total) {
    // The prefix is already four characters, so a total below 4 still gives these four.
    std::string path = "$/P/";
    std::size_t segment = 0;
    while (path.size() < total) {
        // A new name starts after 50 characters only if more than 20 are still to come, so the
        // path cannot end in a slash or a very short name. Long(248) has four names of 50 and one
        // of 40. Long(259) reaches 258 with five names of 50, and its last name grows to 51. A
        // last name can reach 70 characters at most.
        if (segment == 50 && total - path.size() > 20) {
            path += "/";
            segment = 0;
        } else {
            path += "x";
            ++segment;
        }
    }
    return path;
}

// Each row pends something the server refuses; the failure must come with its own code through
// NonFatalError, and as its own exception type when nobody handles the event.
struct Refusal {
    const char* Name;
    std::function<void(TestCollection&)> Setup;
    std::function<void(TestCollection&)> Pend;
    const char* Code;
    std::function<void(TestCollection&)> Throws;
};

// The call has to throw, and a call that returns is recorded as a failure. An exception outside
// VersionControlException is not caught here and fails the test through the framework.
void ExpectType(const std::function<void()>& call,
                const std::function<bool(const VersionControlException&)>& isType) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const VersionControlException& e) {
        EXPECT_TRUE(isType(e)) << "wrong type for " << e.what();
    }
}

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing. A class derived
// from E passes as well.
template <class E> bool Is(const VersionControlException& e) {
    return dynamic_cast<const E*>(&e) != nullptr;
}

// A row holds a name, a setup that must succeed, the pend to be refused, the expected failure code
// and a check of the exception type. The pend runs twice on the same collection, so the first
// refusal must leave nothing behind that would change the second.
TEST(Validation, EachRefusedPendHasItsCodeAndType) {
    auto nothing = [](TestCollection&) {};
    std::vector<
        std::tuple<const char*, std::function<void(TestCollection&)>, std::function<void(TestCollection&)>,
                   const char*, std::function<bool(const VersionControlException&)>>>
        rows{
            {"folder path over 247", nothing,
             [](TestCollection& t) {
                 // Creating a directory makes this a folder pend, which is held to the limit of
                 // 247. The next row writes a file and so meets the limit of 258.
                 std::filesystem::create_directories(t.Local(Long(248)));
                 t.Ws->PendAdd(Long(248));
             },
             FailureCodes::PathTooLong, Is<PathTooLongException>},
            {"file path over 258", nothing,
             [](TestCollection& t) {
                 t.Write(Long(259), "x");
                 t.Ws->PendAdd(Long(259));
             },
             FailureCodes::PathTooLong, Is<PathTooLongException>},
            {"forbidden character", nothing,
             [](TestCollection& t) {
                 // The local disk takes this name, so the file is there and the refusal is about
                 // the server path.
                 t.Write("$/P/a:b", "x");
                 t.Ws->PendAdd("$/P/a:b");
             },
             FailureCodes::InvalidPathCharacter, Is<InvalidPathException>},
            {"name ending in a dot", nothing,
             [](TestCollection& t) {
                 t.Write("$/P/name.", "x");
                 t.Ws->PendAdd("$/P/name.");
             },
             FailureCodes::InvalidPathSegment, Is<InvalidPathException>},
            {"name ending in a blank", nothing,
             [](TestCollection& t) {
                 t.Write("$/P/name ", "x");
                 t.Ws->PendAdd("$/P/name ");
             },
             FailureCodes::InvalidPathSegment, Is<InvalidPathException>},
            {"reserved device name", nothing,
             [](TestCollection& t) {
                 t.Write("$/P/com1.txt", "x");
                 t.Ws->PendAdd("$/P/com1.txt");
             },
             FailureCodes::ReservedName, Is<ReservedNameException>},
            {"team project folder", nothing, [](TestCollection& t) { t.Ws->PendDelete("$/P"); },
             FailureCodes::TeamProjectPendingChange, Is<TeamProjectPendingChangeException>},
            {"item already exists", [](TestCollection& t) { t.Add("$/P/f", "1"); },
             [](TestCollection& t) { t.Ws->PendAdd("$/P/f"); }, FailureCodes::ItemExists,
             Is<ItemExistsException>},
            {"missing branch source", nothing,
             [](TestCollection& t) { t.Ws->PendBranch("$/P/none", "$/P/b", VersionSpec::Latest()); },
             FailureCodes::BranchSourceNotFound, Is<BranchSourceNotFoundException>},
            {"blocked delete",
             [](TestCollection& t) {
                 // The edit pended on the child is what blocks the delete of its folder.
                 t.Add("$/P/d/f", "1");
                 t.Ws->PendEdit("$/P/d/f");
             },
             [](TestCollection& t) { t.Ws->PendDelete("$/P/d"); }, FailureCodes::PendingChild,
             Is<PendingChildException>},
            {"change already pending",
             [](TestCollection& t) {
                 t.Add("$/P/f", "1");
                 t.Ws->PendEdit("$/P/f");
             },
             [](TestCollection& t) { t.Ws->PendEdit("$/P/f"); }, FailureCodes::ChangeAlreadyPending,
             Is<ChangeAlreadyPendingException>},
            {"add onto pending delete (a version-0 server)",
             [](TestCollection& t) {
                 // The file is written again after the pended delete, so the add has something on
                 // disk and fails only because of that delete.
                 t.Add("$/P/f", "1");
                 t.Ws->PendDelete("$/P/f");
                 t.Write("$/P/f", "again");
             },
             [](TestCollection& t) { t.Ws->PendAdd("$/P/f"); }, FailureCodes::PendingDeleteConflict,
             Is<PendingDeleteConflictException>},
            {"missing item", nothing, [](TestCollection& t) { t.Ws->PendEdit("$/P/none"); },
             FailureCodes::ItemNotFound, Is<ItemNotFoundException>},
            {"unmapped path", [](TestCollection& t) { t.Ws->Cloak("$/P/hidden"); },
             [](TestCollection& t) { t.Ws->PendAdd("$/P/hidden/f"); }, FailureCodes::MappingNotFound,
             Is<MappingNotFoundException>},
        };
    for (const auto& [name, setup, pend, code, isType] : rows) {
        SCOPED_TRACE(name);
        CollectionOptions options;
        // The server version is picked by the row's name: a name containing "version-0" gets
        // version 0 and the others get 1. Rewording that row's name would change what it tests.
        options.ServerVersion = std::string(name).find("version-0") == std::string::npos ? 1 : 0;
        TestCollection t(options);
        setup(t);
        std::vector<Failure> failures;
        {
            // The connection lives only to the end of this block. The second pend below must run
            // without a handler, or it would report the failure instead of throwing.
            auto c = t.Server->NonFatalError.Connect(
                [&](const ExceptionEventArgs& e) { failures.push_back(*e.Failure); });
            pend(t);
        }
        // ASSERT leaves the whole test, so the rows after a failing one do not run; it also guards
        // the use of failures[0].
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].Code, code);
        EXPECT_EQ(failures[0].Severity, SeverityType::Error);
        EXPECT_FALSE(failures[0].Message.empty());
        ExpectType([&] { pend(t); }, isType);
    }
}

TEST(Validation, LimitsAreCountedInUtf16Units) {
    TestCollection t;
    // 4 + 100 + 1 + 100 + 1 + 52 = 258 units of two-byte characters: a file path at the limit.
    auto name = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "\xC3\xA9";
        return s;
    };
    // In UTF-8 this path takes 4 + 200 + 1 + 200 + 1 + 104 = 510 bytes, so a limit counted in
    // bytes would refuse it.
    std::string path = "$/P/" + name(100) + "/" + name(100) + "/" + name(52);
    t.Write(path, "x");
    EXPECT_EQ(t.Ws->PendAdd(path), 3); // with its two parent folders
    // One more character makes 259 units, the first length that is refused.
    std::string over = path + "e";
    t.Write(over, "x");
    EXPECT_THROW(t.Ws->PendAdd(over), PathTooLongException);
}

TEST(Validation, AFolderRenameOrBranchThatPushesAChildPastTheLimitIsRefusedWhole) {
    TestCollection t;
    auto name = [](char c, int n) { return std::string(static_cast<std::size_t>(n), c); };
    // $/P/f/<100>/<100>/<40>.txt is 252 characters; under a 10-character folder name it is 261.
    auto child = "$/P/f/" + name('a', 100) + "/" + name('b', 100) + "/" + name('c', 40) + ".txt";
    t.Add(child, "x");
    // This file would fit below the longer folder names. It is here to show that a refused folder
    // change does not pend the children that fit.
    t.Add("$/P/f/short.txt", "s");
    std::vector<Failure> failures;
    auto c =
        t.Server->NonFatalError.Connect([&](const ExceptionEventArgs& e) { failures.push_back(*e.Failure); });
    // With a handler connected, the refusal shows as a count of 0 and not as an exception.
    EXPECT_EQ(t.Ws->PendRename("$/P/f", "$/P/" + name('g', 10)), 0);
    EXPECT_EQ(t.Ws->PendBranch("$/P/f", "$/P/" + name('h', 10), VersionSpec::Latest()), 0);
    ASSERT_EQ(failures.size(), 2u);
    for (const auto& f : failures) {
        EXPECT_EQ(f.Code, FailureCodes::PathTooLong);
        EXPECT_NE(f.Message.find("is 261 characters long"), std::string::npos) << f.Message;
    }
    EXPECT_NE(failures[1].Message.find("cannot be pended whole"), std::string::npos);
    EXPECT_TRUE(t.Ws->GetPendingChanges().empty());
    // A short target name fits, and the count is the folder, its two nested folders and the two
    // files.
    EXPECT_EQ(t.Ws->PendBranch("$/P/f", "$/P/h", VersionSpec::Latest()), 5);
}

TEST(Validation, CheckinRefusesAnUnknownOwnerAndAMissingPermission) {
    TestCollection t;
    t.Write("$/P/f", "1");
    t.Ws->PendAdd("$/P/f");
    // The refused check-in leaves the add pended, and the two check-ins after it work on that same
    // change.
    EXPECT_THROW(t.Checkin("x", "CORP\\ghost"), IdentityNotFoundException);
    t.Collection->GetIdentityManagementService().AddIdentity("CORP\\ann");
    t.Server->DenyPermission(t.Server->AuthorizedUser(), "$/P", Permissions::CheckinOther);
    // The identity is now known, also without its domain, so what stops this check-in is the
    // denied right to check in for another user.
    EXPECT_THROW(t.Checkin("x", "ann"), AuthorizationException);
    EXPECT_NO_THROW(t.Checkin("mine"));
    auto permissions = t.Server->GetEffectivePermissions(t.Server->AuthorizedUser(), "$/P/f");
    // The denial was set on $/P and is looked up on a file below it, so it applies down the tree.
    // The vectors are compared in order, not as sets.
    EXPECT_EQ(permissions, (std::vector<std::string>{"Read", "Checkin", "Label"}));
}

TEST(Validation, ACheckinFindsChangesMadeSinceThePend) {
    TestCollection t;
    t.Add("$/P/f", "1");
    t.Ws->PendEdit("$/P/f");
    t.Write("$/P/f", "mine");
    // The second workspace maps the same server root to a folder of its own, so the two sets of
    // local files stay apart.
    auto other = t.Server->CreateWorkspace("other", {}, {}, {{"$/", t.Folder.Path() + "/other", false}});
    other->Get();
    other->PendEdit("$/P/f");
    // t.Write would go through the mapping of the first workspace, so the file is written
    // directly.
    core::WriteFileAtomically(other->GetLocalItemForServerItem("$/P/f"), "theirs");
    other->CheckIn(other->GetPendingChanges(), "theirs");
    // This edit was pended against the version before "theirs", so the check-in must not overwrite
    // the newer one.
    EXPECT_THROW(t.Checkin("mine"), VersionConflictException);
}

TEST(Validation, ACheckinFindsAnItemAddedAtItsPathSinceThePendAndTakesAPathItsOwnDeleteFrees) {
    TestCollection t;
    t.Add("$/P/old", "old");
    t.Write("$/P/new", "mine");
    t.Ws->PendAdd("$/P/new");
    auto other = t.Server->CreateWorkspace("other", {}, {}, {{"$/", t.Folder.Path() + "/other", false}});
    other->Get();
    core::WriteFileAtomically(other->GetLocalItemForServerItem("$/P/new"), "theirs");
    other->PendAdd("$/P/new");
    other->CheckIn(other->GetPendingChanges(), "theirs");
    EXPECT_THROW(t.Checkin("mine"), ItemExistsException);
    EXPECT_EQ(t.Server->GetItem("$/P/new").DownloadContent(), "theirs");
    // The losing add is still pended and would make the next check-in fail too.
    t.Ws->UndoAll();

    // A delete and a new item at the same path in one check-in: the path is free for it.
    t.Ws->PendDelete("$/P/old");
    t.Write("$/P/old", "again");
    t.Ws->PendAdd("$/P/old");
    // The id is read before the check-in, while the server still has the old item. A different id
    // afterwards shows that a new item was made and the old one was not carried on.
    int before = t.Server->GetItem("$/P/old").ItemId;
    t.Checkin("delete and add");
    EXPECT_NE(t.Server->GetItem("$/P/old").ItemId, before);
    EXPECT_EQ(t.Server->GetItem("$/P/old").DownloadContent(), "again");
}

} // namespace
} // namespace vantrel::tfs
