/*
 * Checks the text that identifies a changeset: type, UTC date, author and an MD5 digest of the
 * comment and files, joined by bars, with the name added for tags. Most tests start from a new
 * GoldenChangeset, alter it and compare the result with one fixed value. The later ones follow the
 * cached identifier, which content setters and access to the mutable file list drop, but which
 * outlives ClearFiles.
 */
#include "TestHistory.h"

#include "platform/core/Hashing.h"
#include "platform/core/testing/ScopedZone.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace vantrel::framework::testing {
namespace {

using core::DateTime;

// The identifier is stored in the conversion history and compared on every later run: this value
// is fixed here so that any change to the identifier's form fails this test.
constexpr const char* GoldenIdentifier =
    "File|2024-01-02T10:00:00.000Z|alice|bac7198cf8ed42927750a20d0d0d755d";

// Each call builds new objects, so a test may change the result without touching that of another.
std::shared_ptr<TestChangeset> GoldenChangeset() {
    auto changeset = MakeChangeset();
    changeset->SetAuthor("alice");
    changeset->SetComment("Fix the build");
    changeset->SetDate(DateTime::FromUtcParts(2024, 1, 2, 10, 0, 0));
    // Added out of order: the identifier is computed in the converter's sorted order.
    auto b = TestItem::Make("/trunk/b.c", CommonChangeKind::Add | CommonChangeKind::Edit, "12");
    auto a = TestItem::Make("/trunk/a.c", CommonChangeKind::Edit, "12");
    a->SetBranch("trunk");
    b->SetBranch("trunk");
    changeset->Files() = {b, a};
    return changeset;
}

TEST(ChangesetIdentifier, MatchesTheFixedValue) {
    EXPECT_EQ(GoldenChangeset()->ChangesetIdentifier(), GoldenIdentifier);
}

TEST(ChangesetIdentifier, DoesNotDependOnTheZoneOrTheLocale) {
    core::testing::ScopedZone zone("America/New_York");
    // Copied into a string because later setlocale calls may overwrite the text behind the
    // returned pointer; the copy is needed to restore the locale at the end.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Whichever of these the machine has: decimal commas, other date forms, other collation.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8", "C.UTF-8"}) {
        // Stops at the first locale that could be set. With none of them installed the test still
        // runs, under the locale already in force.
        if (std::setlocale(LC_ALL, name)) {
            break;
        }
    }
    EXPECT_EQ(GoldenChangeset()->ChangesetIdentifier(), GoldenIdentifier);

    // A local time of the same instant names the same change.
    auto local = GoldenChangeset();
    // In New York this instant is 05:00 on the same day, so an identifier made from local clock
    // time would differ.
    local->SetDate(DateTime::FromUtcParts(2024, 1, 2, 10, 0, 0).ToLocal());
    EXPECT_EQ(local->ChangesetIdentifier(), GoldenIdentifier);
    std::setlocale(LC_ALL, before.c_str());
}

TEST(ChangesetIdentifier, IsTheSameForTheSameContentAndDiffersForOtherContent) {
    auto first = GoldenChangeset();
    auto second = GoldenChangeset();
    // Id differs between two objects of equal content, so the identifier cannot be built from it.
    EXPECT_NE(first->Id(), second->Id());
    EXPECT_EQ(first->ChangesetIdentifier(), second->ChangesetIdentifier());

    struct Case {
        const char* name;
        void (*change)(TestChangeset&);
    };
    const Case cases[] = {
        {"author", [](TestChangeset& c) { c.SetAuthor("bob"); }},
        {"comment", [](TestChangeset& c) { c.SetComment("Fix the build again"); }},
        {"date", [](TestChangeset& c) { c.SetDate(c.Date().AddMilliseconds(1)); }},
        {"type", [](TestChangeset& c) { c.SetType(CommonChangesetType::Branch); }},
        {"file revision", [](TestChangeset& c) { c.Files()[0]->SetRevision("13"); }},
        {"file branch", [](TestChangeset& c) { c.Files()[0]->SetBranch("dev"); }},
        {"file kind", [](TestChangeset& c) { c.Files()[0]->SetChangeKind(CommonChangeKind::Delete); }},
        {"file name", [](TestChangeset& c) { c.Files()[1]->SetName("/trunk/c.c"); }},
        {"file removed", [](TestChangeset& c) { c.Files().pop_back(); }},
        // Fields are separated, so moving text from one field to the next is a different change.
        {"field boundary",
         [](TestChangeset& c) {
             // Without a separator, "/trunk/a.c" with revision "12" and "/trunk/a.c1" with
             // revision "2" would both read "/trunk/a.c12".
             c.Files()[0]->SetName("/trunk/a.c1");
             c.Files()[0]->SetRevision("2");
         }},
    };
    for (const Case& test : cases) {
        auto changed = GoldenChangeset();
        // This also fills the cache before the change, so a row fails as well when its change
        // leaves the old identifier cached.
        ASSERT_EQ(changed->ChangesetIdentifier(), GoldenIdentifier);
        test.change(*changed);
        EXPECT_NE(changed->ChangesetIdentifier(), GoldenIdentifier) << test.name;
    }
}

TEST(ChangesetIdentifier, TagsCarryTheirNameAndFreeTextCannotForgeTheFieldBoundaries) {
    // In the name and author a bar becomes %7C and a percent sign %25. The percent sign has to be
    // escaped too, or a name holding "%7C" would read the same as one holding a bar. The comment
    // needs no escaping, as only its digest appears.
    auto tag = MakeChangeset();
    tag->SetType(CommonChangesetType::Tag);
    tag->SetName("REL|1%");
    tag->SetAuthor("al|ice");
    tag->SetComment("Tag comment");
    tag->SetDate(DateTime::FromUtcParts(2024, 3, 4, 5, 6, 7, 890));
    EXPECT_EQ(tag->ChangesetIdentifier(),
              "Tag|REL%7C1%25|2024-03-04T05:06:07.890Z|al%7Cice|" + core::Md5Hex("Tag comment"));

    // Without files the digest covers the comment alone; a non-tag carries no name.
    auto plain = MakeChangeset();
    plain->SetName("ignored");
    // The empty author still keeps its place between two bars, and the date is the largest one,
    // which a new changeset starts with.
    EXPECT_EQ(plain->ChangesetIdentifier(), "File|9999-12-31T23:59:59.999Z||" + core::Md5Hex(""));
}

TEST(ChangesetIdentifier, IsTheSameBeforeAndAfterTheCommentIsCleaned) {
    auto raw = GoldenChangeset();
    // Adds the control characters 01 and 7F and the bytes of U+FFFF to the golden comment. The
    // identifier has to leave them out itself, or a changeset stored before cleaning would not be
    // recognised after it.
    raw->SetComment(std::string("Fix the\x01 build\x7f") + "\xef\xbf\xbf");
    const std::string before = raw->ChangesetIdentifier();
    EXPECT_EQ(before, GoldenIdentifier);
    raw->SetComment(PathMatcher::CleanCommentText(raw->Comment()));
    EXPECT_EQ(raw->Comment(), "Fix the build");
    EXPECT_EQ(raw->ChangesetIdentifier(), before);
}

TEST(ChangesetIdentifier, FollowsTheContentThroughTheCache) {
    auto changeset = GoldenChangeset();
    EXPECT_EQ(changeset->ChangesetIdentifier(), GoldenIdentifier);
    EXPECT_TRUE(changeset->HasCachedIdentifier());

    // Reading the read-only view keeps the cache; the mutable list drops it.
    EXPECT_EQ(changeset->ReadOnlyFiles().size(), 2u);
    EXPECT_TRUE(changeset->HasCachedIdentifier());
    changeset->Files()[0]->SetRevision("99");
    // Looked at before the next call to ChangesetIdentifier, which would fill the cache again.
    EXPECT_FALSE(changeset->HasCachedIdentifier());
    EXPECT_NE(changeset->ChangesetIdentifier(), GoldenIdentifier);

    // Every content setter drops it, the comment and the dates included.
    struct Case {
        const char* name;
        void (*change)(TestChangeset&);
    };
    const Case cases[] = {
        {"name", [](TestChangeset& c) { c.SetName("r1"); }},
        {"author", [](TestChangeset& c) { c.SetAuthor("a"); }},
        {"date", [](TestChangeset& c) { c.SetDate(DateTime::MinValue()); }},
        {"start date", [](TestChangeset& c) { c.SetStartDate(DateTime::MinValue()); }},
        {"end date", [](TestChangeset& c) { c.SetEndDate(DateTime::MaxValue()); }},
        {"comment", [](TestChangeset& c) { c.SetComment("other"); }},
        {"type", [](TestChangeset& c) { c.SetType(CommonChangesetType::Tag); }},
        {"file list", [](TestChangeset& c) { c.SetFiles({}); }},
    };
    for (const Case& test : cases) {
        auto fresh = GoldenChangeset();
        // Called only to fill the cache; without it the check below would pass even if the setter
        // dropped nothing.
        fresh->ChangesetIdentifier();
        test.change(*fresh);
        EXPECT_FALSE(fresh->HasCachedIdentifier()) << test.name;
    }
}

// Emptying the list with SetFiles drops the identifier, whereas ClearFiles has to preserve it, so
// the files can be released while the changeset is still recognised.
TEST(ChangesetIdentifier, ClearFilesKeepsTheIdentifierOfTheFormerContent) {
    auto computed = GoldenChangeset();
    computed->ChangesetIdentifier();
    computed->ClearFiles();
    EXPECT_TRUE(computed->ReadOnlyFiles().empty());
    EXPECT_EQ(computed->ChangesetIdentifier(), GoldenIdentifier);

    // Also when nothing was computed before the list was emptied.
    auto uncomputed = GoldenChangeset();
    // Nothing is cached at this point, so the identifier has to be secured before the files go.
    uncomputed->ClearFiles();
    EXPECT_EQ(uncomputed->ChangesetIdentifier(), GoldenIdentifier);
    EXPECT_EQ(uncomputed->ToString(), GoldenIdentifier);
}

TEST(ChangesetIdentifier, ManyFilesDigestTheWholeTextInSlices) {
    auto changeset = MakeChangeset();
    changeset->SetComment("bulk import");
    changeset->SetDate(DateTime::FromUtcParts(2020, 6, 1));
    std::string whole = "bulk import";
    std::vector<std::shared_ptr<TestItem>> files;
    // Enough files for several slices and a partial last one.
    for (int i = 0; i < 2 * detail::IdentifierDigest::FilesPerSlice + 17; ++i) {
        char name[32];
        // Padding to five digits makes the order by name equal to the order by number, so the
        // expected text can be built in the same loop.
        std::snprintf(name, sizeof name, "/p/f%05d", i);
        files.push_back(TestItem::Make(name, CommonChangeKind::Add, std::to_string(i)));
        // Each file adds a NUL and its name, a NUL and its revision, a NUL and its empty branch,
        // then a NUL and the kind, 1 for Add. The expression starts from a std::string so that
        // each NUL is appended as a character.
        whole += std::string(1, '\0') + name + '\0' + std::to_string(i) + '\0' + '\0' + "1";
    }
    changeset->SetFiles(files);
    EXPECT_EQ(changeset->ChangesetIdentifier(), "File|2020-06-01T00:00:00.000Z||" + core::Md5Hex(whole));
}

TEST(ChangesetIdentifier, FreshChangesetDefaults) {
    auto changeset = MakeChangeset();
    EXPECT_EQ(changeset->Date(), DateTime::MaxValue());
    // The start at the largest date and the end at the smallest form an empty span: the first real
    // date is below one and above the other, so it can replace both.
    EXPECT_EQ(changeset->StartDate(), DateTime::MaxValue());
    EXPECT_EQ(changeset->EndDate(), DateTime::MinValue());
    EXPECT_EQ(changeset->Type(), CommonChangesetType::File);
    EXPECT_TRUE(changeset->CanConsolidate());
    EXPECT_FALSE(changeset->OrderFilesByDependency());
    // Holds for an empty list because there is no file that is anything but a delete.
    EXPECT_TRUE(changeset->ContainsOnlyDeletes());

    auto item = TestItem::Make("/x");
    auto fresh = std::make_shared<TestItem>();
    EXPECT_EQ(fresh->ChangeKind(), CommonChangeKind::None);
    EXPECT_EQ(fresh->Date(), DateTime::MinValue());
    EXPECT_EQ(fresh->ItemType(), CommonItemType::File);
    EXPECT_FALSE(fresh->Recursive());
}

} // namespace
} // namespace vantrel::framework::testing
