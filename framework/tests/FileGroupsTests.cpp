/*
 * Sorts a changeset's files into groups by their dependencies and checks the order: a file comes
 * in a later group than everything it waits for, and files within a group keep their order in the
 * list. Tests fill a changeset with SetFiles, record dependencies with the prerequisite first and
 * the waiting file second, and compare the names that GetFileGroups returns. Cycles, removed files
 * and prerequisites without a change are covered too. GetFileGroups also has a side effect under
 * test: it rewrites the old name of a rename whose folder is renamed in the same changeset.
 */
#include "TestHistory.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testing {
namespace {

using Groups = std::vector<std::vector<std::string>>;
using toolkit::MigrationException;

// Keeps the order of the groups and of the files within them, so a comparison of names also checks
// the order.
Groups NamesOf(const TestChangeset::FileGroups& groups) {
    Groups names;
    for (const auto& group : groups) {
        names.emplace_back();
        for (const auto& item : group) {
            names.back().push_back(item->Name());
        }
    }
    return names;
}

TEST(FileGroups, WithoutDependenciesAllFilesFormOneGroup) {
    auto changeset = MakeChangeset();
    changeset->SetFiles({TestItem::Make("/b"), TestItem::Make("/a")});
    // The order is that of the list, not of the names: "/b" stays before "/a".
    EXPECT_EQ(NamesOf(changeset->GetFileGroups()), (Groups{{"/b", "/a"}}));
    EXPECT_EQ(changeset->GetOrderedFiles().size(), 2u);
}

TEST(FileGroups, ChainsMakeOneLevelPerStep) {
    auto a = TestItem::Make("/a");
    auto b = TestItem::Make("/b");
    auto c = TestItem::Make("/c");
    auto free1 = TestItem::Make("/free1");
    auto free2 = TestItem::Make("/free2");
    auto changeset = MakeChangeset();
    changeset->SetFiles({c, free1, b, a, free2});
    changeset->AddFileDependency(a, b);
    changeset->AddFileDependency(b, c);
    // b also waits for a file of level 0: it still lands in level 1.
    changeset->AddFileDependency(free2, b);
    changeset->AddFileDependency(nullptr, b); // ignored

    // A file's level is one more than the highest level among its prerequisites: a is 0, b is 1
    // and c is 2. Level 0 takes its files in list order, so from c, free1, b, a, free2 it keeps
    // free1, a, free2.
    EXPECT_EQ(NamesOf(changeset->GetFileGroups()), (Groups{{"/free1", "/a", "/free2"}, {"/b"}, {"/c"}}));
    std::vector<std::string> ordered;
    for (const auto& item : changeset->GetOrderedFiles()) {
        ordered.push_back(item->Name());
    }
    EXPECT_EQ(ordered, (std::vector<std::string>{"/free1", "/a", "/free2", "/b", "/c"}));
    EXPECT_EQ(changeset->Successors(a), (TestChangeset::FileList{b}));
    // Prerequisites come back in the order they were recorded, and the null one has left no trace.
    EXPECT_EQ(changeset->Prerequisites(b), (TestChangeset::FileList{a, free2}));
}

TEST(FileGroups, RefusesCyclesAndSelfDependencies) {
    auto a = TestItem::Make("/a");
    auto b = TestItem::Make("/b");
    auto c = TestItem::Make("/c");
    auto changeset = MakeChangeset();
    changeset->SetFiles({a, b, c});

    EXPECT_THROW(changeset->AddFileDependency(a, a), MigrationException);
    changeset->AddFileDependency(a, b);
    try {
        // The direct reverse of a recorded dependency is refused at once, with an error that names
        // both files and the changeset.
        changeset->AddFileDependency(b, a);
        FAIL() << "a two-item cycle was accepted";
    } catch (const MigrationException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("\"/a\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"/b\""), std::string::npos) << text;
        EXPECT_NE(text.find(changeset->ChangesetIdentifier()), std::string::npos) << text;
    }

    // A longer cycle cannot be refused when it is recorded; ordering names it instead of looping.
    changeset->AddFileDependency(b, c);
    // This closes the loop a, b, c, a. It relies on the refused call above having left the
    // dependency of b on a in place.
    changeset->AddFileDependency(c, a);
    try {
        changeset->GetFileGroups();
        FAIL() << "a three-item cycle was ordered";
    } catch (const MigrationException& failure) {
        const std::string text = failure.what();
        for (const char* name : {"\"/a\"", "\"/b\"", "\"/c\""}) {
            EXPECT_NE(text.find(name), std::string::npos) << text;
        }
    }
}

TEST(FileGroups, RefusesAPrerequisiteWithoutAChange) {
    auto unchanged = TestItem::Make("/unchanged", CommonChangeKind::None);
    auto waiting = TestItem::Make("/waiting");
    auto changeset = MakeChangeset();
    changeset->SetFiles({unchanged, waiting});
    // Recording the dependency is accepted; only the ordering throws. The prerequisite is in the
    // list but has no change, so it would never get a place in a group, and dropping the
    // dependency silently would hide that.
    changeset->AddFileDependency(unchanged, waiting);
    EXPECT_THROW(changeset->GetFileGroups(), MigrationException);
}

TEST(FileGroups, RemovedFilesPassTheirPrerequisitesOn) {
    auto a = TestItem::Make("/a");
    auto b = TestItem::Make("/b");
    auto c = TestItem::Make("/c");
    auto changeset = MakeChangeset();
    changeset->SetFiles({c, b, a});
    changeset->AddFileDependency(a, b);
    changeset->AddFileDependency(b, c);

    // File c waited only for b. It takes over b's prerequisite a, so it stays behind a instead of
    // moving up into the same group.
    changeset->RemoveFile(b);
    EXPECT_EQ(changeset->ReadOnlyFiles(), (TestChangeset::FileList{c, a}));
    EXPECT_EQ(changeset->Prerequisites(c), (TestChangeset::FileList{a}));
    EXPECT_EQ(NamesOf(changeset->GetFileGroups()), (Groups{{"/a"}, {"/c"}}));

    // A prerequisite that left Files another way no longer holds anything back.
    changeset->Files().erase(changeset->Files().begin() + 1); // a
    // Erasing from Files directly bypasses RemoveFile. Only prerequisites still in the list count
    // for the order, so c moves to the first group.
    EXPECT_EQ(NamesOf(changeset->GetFileGroups()), (Groups{{"/c"}}));

    // Removing a dependency again.
    auto x = TestItem::Make("/x");
    auto y = TestItem::Make("/y");
    changeset->SetFiles({y, x});
    changeset->AddFileDependency(x, y);
    changeset->RemoveFileDependency(x, y);
    // With the dependency gone both files share one group again, in list order.
    EXPECT_EQ(NamesOf(changeset->GetFileGroups()), (Groups{{"/y", "/x"}}));
}

TEST(FileGroups, RenamesInsideARenamedFolderReferToItsNewPlace) {
    struct Case {
        const char* name;
        const char* fileOld;
        bool adjust;
        const char* expected;
    };
    const Case cases[] = {
        {"inside the folder", "/a/x", true, "/b/x"},
        {"deeper inside", "/a/s/x", true, "/b/s/x"},
        {"not asked to adjust", "/a/x", false, "/a/x"},
        {"a sibling sharing the prefix", "/ab/x", true, "/ab/x"},
        {"the folder itself", "/a", true, "/b"},
    };
    // The old name changes only if it is the folder's old name or lies below it: "/a/s/x" becomes
    // "/b/s/x", while "/ab/x" merely starts with the same letters and stays. The folder's group
    // comes first, so by the file's turn "/a" has already become "/b".
    for (const Case& test : cases) {
        auto folder = TestItem::MakeRename("/b", "/a", CommonItemType::Folder);
        auto file = TestItem::MakeRename("/b/x", test.fileOld);
        auto changeset = MakeChangeset();
        changeset->SetFiles({file, folder});
        changeset->AddFileDependency(folder, file);
        const auto groups = NamesOf(changeset->GetFileGroups(test.adjust));
        // The groups are the same in every case; adjusting names has no influence on the order.
        EXPECT_EQ(groups, (Groups{{"/b"}, {"/b/x"}})) << test.name;
        EXPECT_EQ(file->PreviousRevision()->Name(), test.expected) << test.name;
    }

    // The innermost renamed folder wins.
    auto outer = TestItem::MakeRename("/b", "/a", CommonItemType::Folder);
    auto inner = TestItem::MakeRename("/b/t", "/a/s", CommonItemType::Folder);
    auto file = TestItem::MakeRename("/b/t/x", "/a/s/x");
    auto changeset = MakeChangeset();
    changeset->SetFiles({file, inner, outer});
    changeset->AddFileDependency(outer, inner);
    changeset->AddFileDependency(inner, file);
    // The inner folder turns "/a/s/x" into "/b/t/x". Taking the outer one alone would give
    // "/b/s/x", a place that the inner rename has already left.
    changeset->GetFileGroups();
    EXPECT_EQ(file->PreviousRevision()->Name(), "/b/t/x");

    // A folder moved twice (/a -> /b, then that /b -> /c) takes its file along both moves.
    auto first = TestItem::MakeRename("/b", "/a", CommonItemType::Folder);
    auto second = TestItem::MakeRename("/c", "/b", CommonItemType::Folder);
    auto moved = TestItem::MakeRename("/c/x", "/a/x");
    auto twice = MakeChangeset();
    twice->SetFiles({moved, second, first});
    twice->AddFileDependency(first, second);
    twice->AddFileDependency(second, moved);
    // The first move turns "/a/x" into "/b/x" and the second turns that into "/c/x"; stopping
    // after one would leave "/b/x". The file depends on the first move only through the second,
    // yet both must be applied, in that order.
    twice->GetFileGroups();
    EXPECT_EQ(moved->PreviousRevision()->Name(), "/c/x");
}

} // namespace
} // namespace vantrel::framework::testing
