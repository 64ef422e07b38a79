#include "TestHistory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vantrel::framework::testing {
namespace {

using core::DateTime;

std::vector<std::string> Names(const std::vector<std::shared_ptr<TestItem>>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(item->Name());
    }
    return names;
}

template <class Comparer, class P>
void ExpectStrictWeakOrder(const Comparer& comparer, const std::vector<P>& values) {
    for (const auto& a : values) {
        EXPECT_FALSE(comparer(a, a));
        for (const auto& b : values) {
            EXPECT_EQ(comparer.Compare(std::to_address(a), std::to_address(b)),
                      -comparer.Compare(std::to_address(b), std::to_address(a)));
            for (const auto& c : values) {
                if (comparer(a, b) && comparer(b, c)) {
                    EXPECT_TRUE(comparer(a, c));
                }
            }
        }
    }
}

TEST(HistoryItemOrder, NamesSortSegmentBySegmentWithTheFolderBeforeItsContents) {
    struct Case {
        const char* name;
        const char* less;
        const char* greater;
    };
    const Case cases[] = {
        {"folder before its child", "/a", "/a/x"},
        {"contents before a sibling sharing the prefix", "/a/x", "/a-b"},
        {"contents before a sibling with a higher character", "/a/z", "/a0"},
        {"backslash paths the same way", "\\a\\x", "\\a-b"},
        {"upper case before lower case (ordinal)", "/B", "/a"},
        {"shorter segment first", "/ab/c", "/abc"},
        {"non-ASCII by code point", "/z", "/\xc3\xa9"},
    };
    for (const Case& test : cases) {
        auto less = TestItem::Make(test.less);
        auto greater = TestItem::Make(test.greater);
        EXPECT_LT(HistoryItemSecondaryComparer::Instance.Compare(less.get(), greater.get()), 0) << test.name;
        EXPECT_GT(HistoryItemSecondaryComparer::Instance.Compare(greater.get(), less.get()), 0) << test.name;
        EXPECT_LT(HistoryItemTertiaryComparer::Instance.Compare(less.get(), greater.get()), 0) << test.name;
    }
}

TEST(HistoryItemOrder, SortingKeepsEachFolderWithItsContents) {
    std::vector<std::shared_ptr<TestItem>> items;
    for (const char* name : {"/a-b", "/a/x/y", "/b", "/a0", "/a", "/a/x", "/a/w.txt"}) {
        items.push_back(TestItem::Make(name));
    }
    ExpectStrictWeakOrder(HistoryItemTertiaryComparer::Instance, items);
    std::sort(items.begin(), items.end(), HistoryItemTertiaryComparer::Instance);
    EXPECT_EQ(Names(items),
              (std::vector<std::string>{"/a", "/a/w.txt", "/a/x", "/a/x/y", "/a-b", "/a0", "/b"}));
}

TEST(HistoryItemOrder, PrimaryOrderIsAnIdentityOrder) {
    auto a = TestItem::Make("/same");
    auto b = TestItem::Make("/same");
    EXPECT_EQ(HistoryItemPrimaryComparer::Instance.Compare(a.get(), a.get()), 0);
    EXPECT_NE(HistoryItemPrimaryComparer::Instance.Compare(a.get(), b.get()), 0);
    EXPECT_EQ(HistoryItemSecondaryComparer::Instance.Compare(a.get(), b.get()), 0);

    // Items of equal name stay apart in a map keyed by identity.
    std::map<std::shared_ptr<TestItem>, int, HistoryItemPrimaryComparer> byItem;
    byItem[a] = 1;
    byItem[b] = 2;
    EXPECT_EQ(byItem.size(), 2u);
    EXPECT_EQ(&HistoryItemBase::PrimaryComparer(), &HistoryItemPrimaryComparer::Instance);

    // An absent item sorts first and equals only another absent one.
    const HistoryItemBase* none = nullptr;
    EXPECT_LT(HistoryItemSecondaryComparer::Instance.Compare(none, a.get()), 0);
    EXPECT_EQ(HistoryItemPrimaryComparer::Instance.Compare(none, none), 0);
}

TEST(ChangesetOrder, ByIdentityNameAndDate) {
    auto early = MakeChangeset();
    early->SetName("b");
    early->SetDate(DateTime::FromUtcParts(2020, 1, 1));
    auto late = MakeChangeset();
    late->SetName("a");
    late->SetDate(DateTime::FromUtcParts(2021, 1, 1));
    auto same = MakeChangeset();
    same->SetName("B");
    same->SetDate(DateTime::FromUtcParts(2020, 1, 1));

    EXPECT_LT(ChangesetTertiaryComparer::Instance.Compare(early.get(), late.get()), 0);
    EXPECT_EQ(ChangesetTertiaryComparer::Instance.Compare(early.get(), same.get()), 0);
    EXPECT_LT(ChangesetSecondaryComparer::Instance.Compare(late.get(), early.get()), 0);
    EXPECT_LT(ChangesetSecondaryComparer::Instance.Compare(same.get(), late.get()), 0); // ordinal: 'B' < 'a'
    EXPECT_EQ(ChangesetPrimaryComparer::Instance.Compare(early.get(), early.get()), 0);

    std::vector<std::shared_ptr<TestChangeset>> all{late, same, early};
    ExpectStrictWeakOrder(ChangesetPrimaryComparer::Instance, all);
    ExpectStrictWeakOrder(ChangesetSecondaryComparer::Instance, all);
    ExpectStrictWeakOrder(ChangesetTertiaryComparer::Instance, all);
    std::stable_sort(all.begin(), all.end(), ChangesetTertiaryComparer::Instance);
    EXPECT_EQ(all, (std::vector<std::shared_ptr<TestChangeset>>{same, early, late}));

    std::set<std::shared_ptr<TestChangeset>, ChangesetPrimaryComparer> byIdentity{early, late, same};
    EXPECT_EQ(byIdentity.size(), 3u);
}

TEST(HistoryItem, ChangeKindsAndLinks) {
    auto item = TestItem::Make("/x", CommonChangeKind::Branch | CommonChangeKind::Merge);
    EXPECT_EQ(ToInt(item->ChangeKind()), 66);
    EXPECT_TRUE(item->HasChangeKind(CommonChangeKind::Merge));
    EXPECT_TRUE(item->HasChangeKind(CommonChangeKind::Branch | CommonChangeKind::Delete));
    EXPECT_FALSE(item->HasChangeKind(CommonChangeKind::Delete));

    auto holder = MakeChangeset();
    auto content = MakeChangeset();
    item->SetChangeset(holder);
    EXPECT_EQ(item->EffectiveChangeset(), holder) << "falls back to the holder";
    item->SetEffectiveChangeset(content);
    EXPECT_EQ(item->EffectiveChangeset(), content);

    // CopyProperties copies all but the Id, and stores the effective changeset as read.
    auto other = TestItem::Make("/y", CommonChangeKind::Add, "7");
    other->SetBranch("dev");
    other->SetRecursive(true);
    other->SetItemType(CommonItemType::Folder);
    other->SetDate(DateTime::FromUtcParts(2022, 2, 2));
    other->SetPreviousRevision(TestItem::Make("/old"));
    other->SetChangeset(holder);
    auto copy = std::make_shared<TestItem>();
    copy->CopyProperties(*other);
    EXPECT_NE(copy->Id(), other->Id());
    EXPECT_EQ(copy->Name(), "/y");
    EXPECT_EQ(copy->Revision(), "7");
    EXPECT_EQ(copy->Branch(), "dev");
    EXPECT_TRUE(copy->Recursive());
    EXPECT_EQ(copy->ItemType(), CommonItemType::Folder);
    EXPECT_EQ(copy->Date(), other->Date());
    EXPECT_EQ(copy->PreviousRevision(), other->PreviousRevision());
    EXPECT_EQ(copy->Changeset(), holder);
    EXPECT_TRUE(copy->HasStoredEffectiveChangeset());
    copy->SetChangeset(content);
    EXPECT_EQ(copy->EffectiveChangeset(), holder) << "the copied fallback is now a stored value";

    // Items do not keep their changesets alive: a vanished stored changeset reads as none, never as
    // the holder.
    auto shortLived = MakeChangeset();
    item->SetEffectiveChangeset(shortLived);
    shortLived.reset();
    EXPECT_EQ(item->EffectiveChangeset(), nullptr);
}

TEST(Changeset, FindsFilesAndTellsWhetherItOnlyDeletes) {
    auto changeset = MakeChangeset();
    auto first = TestItem::Make("/a", CommonChangeKind::Delete, "1");
    auto second = TestItem::Make("/a", CommonChangeKind::Delete | CommonChangeKind::Rename, "2");
    changeset->SetFiles({first, second});
    EXPECT_EQ(changeset->FindFile("/a"), first);
    EXPECT_EQ(changeset->FindFile("/a", "2"), second);
    EXPECT_EQ(changeset->FindFile("/A"), nullptr);
    EXPECT_EQ(changeset->FindFile("/a", "3"), nullptr);
    EXPECT_TRUE(changeset->ContainsOnlyDeletes());
    changeset->Files().push_back(TestItem::Make("/b", CommonChangeKind::Edit));
    EXPECT_FALSE(changeset->ContainsOnlyDeletes());
}

} // namespace
} // namespace vantrel::framework::testing
