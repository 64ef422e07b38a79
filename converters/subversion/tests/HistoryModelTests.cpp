// The Subversion history model: changesets, their identifiers and group names, history items and
// the sources of copies.

#include "converters/subversion/ChangesetLink.h"
#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/SVNHistoryItem.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion {
namespace {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;

// Checks how SVNChangeset and SVNHistoryItem derive what the rest of the converter asks of them:
// identifiers, group names, file order, and whether an item is a copy. Entry and Item build the
// smallest inputs, and each test then adds only the state its question depends on. A changeset
// made from a log entry serves as the base for a tag changeset, and both share one revision while
// their group names stay apart. The last tests move to items, where the answers come from an
// attached change record or from a made-up previous revision that owns its changeset.
svn::LogEntry Entry(svn::RevisionNumber revision, std::string author, std::optional<core::DateTime> date,
                    std::string message) {
    svn::LogEntry entry;
    entry.Revision = revision;
    entry.Author = std::move(author);
    entry.Date = date;
    entry.Message = std::move(message);
    return entry;
}

// Only the name is set. The item has no change record, change kind or previous revision until a
// test gives it one.
std::shared_ptr<SVNHistoryItem> Item(std::string name) {
    auto item = std::make_shared<SVNHistoryItem>();
    item->SetName(std::move(name));
    return item;
}

TEST(SVNChangesetTest, ARevisionChangesetTakesTheLogEntryAndIsIdentifiedByItsRevision) {
    const auto date = core::DateTime::FromUtcParts(2024, 2, 2, 10, 30);
    auto changeset = SVNChangeset::FromLogEntry(Entry(1000, "bob", date, "Edit a"));
    EXPECT_EQ(changeset->Revision(), 1000);
    EXPECT_EQ(changeset->Type(), CommonChangesetType::File);
    EXPECT_EQ(changeset->Author(), "bob");
    EXPECT_EQ(changeset->Date(), date);
    EXPECT_EQ(changeset->Comment(), "Edit a");
    EXPECT_EQ(changeset->ChangesetIdentifier(), "1000");
    EXPECT_EQ(changeset->ChangeGroupName(), "1000");
    EXPECT_TRUE(changeset->TagName().empty());

    // The identifier was already read as 1000 above, so a value remembered from that first call
    // would fail here.
    changeset->SetRevision(1001);
    EXPECT_EQ(changeset->ChangesetIdentifier(), "1001") << "a new revision is a new identifier";
}

TEST(SVNChangesetTest, ARevisionWithoutAuthorOrDateGetsAnEmptyAuthorAndTheEarliestDate) {
    auto changeset = SVNChangeset::FromLogEntry(Entry(7, "", std::nullopt, ""));
    EXPECT_EQ(changeset->Author(), "");
    // The latest date would make every later back-dated check-in jump to the end of time.
    EXPECT_EQ(changeset->Date(), core::DateTime::MinValue());
}

TEST(SVNChangesetTest, ATagChangesetKeepsTheRevisionThatMadeItAndIsNamedByTheTag) {
    auto revision =
        SVNChangeset::FromLogEntry(Entry(3, "alice", core::DateTime::FromUtcParts(2024, 2, 3), "Tag"));
    auto tag = SVNChangeset::MakeTag(*revision, "release-1");
    EXPECT_EQ(tag->Type(), CommonChangesetType::Tag);
    EXPECT_TRUE(tag->IsTag());
    EXPECT_EQ(tag->Revision(), 3);
    EXPECT_EQ(tag->Name(), "release-1");
    EXPECT_EQ(tag->TagName(), "release-1");
    EXPECT_EQ(tag->Author(), "alice");
    EXPECT_EQ(tag->Comment(), "Tag");
    EXPECT_EQ(tag->ChangesetIdentifier(), "3");
    EXPECT_EQ(tag->ChangeGroupName(), "tag:release-1");

    // The link takes the revision changeset first and then the list of tags made from it. The list
    // has one entry, so front() is valid.
    ChangesetLink link{revision, {tag}};
    EXPECT_EQ(link.TagChangesets.front()->Revision(), link.Changeset->Revision());
}

TEST(SVNChangesetTest, TagGroupNamesNeverReadAsRevisions) {
    auto revision = SVNChangeset::FromLogEntry(Entry(2024, "alice", std::nullopt, ""));
    // The tag name is made of the same digits as the revision on purpose: only the prefix keeps
    // "tag:2024" and "2024" from falling into one group.
    auto tag = SVNChangeset::MakeTag(*revision, "2024");
    const std::string tagGroup = tag->ChangeGroupName();
    EXPECT_NE(tagGroup, revision->ChangeGroupName()) << "a tag named 2024 and revision 2024 make two groups";
    // The two readers split the names between them. Each gives nullopt for a name of the other
    // sort, so a caller can try one and then the other.
    EXPECT_EQ(SVNChangeset::RevisionOfGroupName(tagGroup), std::nullopt);
    EXPECT_EQ(SVNChangeset::RevisionOfGroupName(revision->ChangeGroupName()), 2024);
    EXPECT_EQ(SVNChangeset::TagOfGroupName(tagGroup), "2024");
    EXPECT_EQ(SVNChangeset::TagOfGroupName(revision->ChangeGroupName()), std::nullopt);
}

TEST(SVNChangesetTest, OnlyPlainDecimalGroupNamesReadAsRevisions) {
    struct Row {
        const char* What;
        const char* Name;
        std::optional<std::int32_t> Revision;
    };
    // The limit rows sit on both sides of the largest 32-bit signed value: 2147483647 is read, and
    // one more gives nullopt instead of wrapping to a negative revision. Reading is wider than
    // writing, since "007" reads as 7. Signs and blanks, which many number parsers accept, are
    // refused.
    const Row rows[] = {
        {"decimal digits", "42", 42},
        {"revision zero", "0", 0},
        {"leading zeros", "007", 7},
        {"the largest revision", "2147483647", 2147483647},
        {"beyond a revision number", "2147483648", std::nullopt},
        {"a tag group", "tag:42", std::nullopt},
        {"a sign", "+42", std::nullopt},
        {"a negative number", "-1", std::nullopt},
        {"blanks", " 42", std::nullopt},
        {"trailing text", "42a", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SVNChangeset::RevisionOfGroupName(row.Name), row.Revision) << row.What;
    }
}

TEST(SVNChangesetTest, FilesAreSortedWithAFolderRightBeforeItsContents) {
    auto changeset = SVNChangeset::FromLogEntry(Entry(5, "bob", std::nullopt, "x"));
    // The names are given out of order and chosen to defeat a plain string sort. '-' comes before
    // '/' in ASCII, so such a sort would put /trunk-b between /trunk and /trunk/a and part the
    // folder from its contents.
    changeset->Files() = {Item("/trunk-b"), Item("/trunk/z"), Item("/trunk"), Item("/trunk/a")};
    changeset->ChangesetIdentifier();
    std::vector<std::string> names;
    for (const auto& file : changeset->ReadOnlyFiles()) {
        names.push_back(file->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"/trunk", "/trunk/a", "/trunk/z", "/trunk-b"}));
}

TEST(SVNHistoryItemTest, ActionAndCopyQuestionsNeedAChangeRecord) {
    auto madeUp = Item("/trunk/a");
    // The kind says both Add and Branch, yet the item has no ChangedPath. HasAction and IsCopy
    // answer from that record alone, so both stay false.
    madeUp->SetChangeKind(CommonChangeKind::Add | CommonChangeKind::Branch);
    EXPECT_FALSE(madeUp->HasAction(svn::ChangeAction::Add)) << "whatever its change kind";
    EXPECT_FALSE(madeUp->IsCopy());
    EXPECT_TRUE(madeUp->NeedsClassification());

    auto copied = Item("/branches/b");
    // The third and fourth values are the copy source and its revision, here /trunk at 4. A copy
    // is still recorded with the Add action, so HasAction(Add) and IsCopy are true together.
    copied->SetChangeItem(
        svn::ChangedPath{"/branches/b", svn::ChangeAction::Add, "/trunk", 4, svn::NodeKind::Directory});
    EXPECT_TRUE(copied->HasAction(svn::ChangeAction::Add));
    EXPECT_FALSE(copied->HasAction(svn::ChangeAction::Replace));
    EXPECT_TRUE(copied->IsCopy());

    auto modified = Item("/trunk/a");
    // An empty source path with InvalidRevision is how a record says that nothing was copied.
    modified->SetChangeItem(svn::ChangedPath{"/trunk/a", svn::ChangeAction::Modify, "", svn::InvalidRevision,
                                             svn::NodeKind::File});
    EXPECT_TRUE(modified->HasAction(svn::ChangeAction::Modify));
    EXPECT_FALSE(modified->IsCopy());
}

TEST(SVNHistoryItemTest, ThePreviousRevisionOfACopyNamesTheSourceAndKeepsItsRevisionChangesetAlive) {
    auto branch = Item("/branches/b");
    // The source item is made from a path, a revision number and a type only. The item's own
    // Revision() gives the text "4", while its changeset gives the number 4.
    branch->SetPreviousRevision(SVNHistoryItem::MakePreviousRevision("/trunk", 4, CommonItemType::Folder));
    const auto& source = branch->PreviousRevision();
    EXPECT_EQ(source->Name(), "/trunk");
    EXPECT_EQ(source->Revision(), "4");
    EXPECT_EQ(source->ItemType(), CommonItemType::Folder);
    EXPECT_EQ(source->ChangeKind(), CommonChangeKind::None);
    // The item has to own this changeset. With a non-owning reference it would be gone once
    // MakePreviousRevision returned, and the lines below would have nothing to read.
    ASSERT_NE(source->EffectiveChangeset(), nullptr) << "nobody else holds the bare changeset";
    EXPECT_EQ(source->EffectiveChangeset()->ChangesetIdentifier(), "4");
    ASSERT_NE(source->Changeset(), nullptr);
    EXPECT_EQ(source->Changeset()->Revision(), 4);

    auto copy = std::make_shared<SVNHistoryItem>();
    copy->CopyProperties(*source);
    // This compares pointers: the copied item shares the changeset and does not get an equal one
    // of its own.
    EXPECT_EQ(copy->EffectiveChangeset(), source->EffectiveChangeset());
}

} // namespace
} // namespace vantrel::converters::subversion
