// Which migrated changesets the end-to-end tests may compare with `cvs checkout -D` at their
// second: a wrong answer either hides a migration fault or reports one where there is none.

#include "CheckoutSeconds.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs::test {
namespace {

MigratedGroup Group(const std::string& time, std::vector<std::pair<std::string, std::string>> revisions) {
    MigratedGroup group;
    group.ChangeTimeUtc = time + ".000Z";
    group.Revisions = std::move(revisions);
    return group;
}

TEST(CheckoutSecondsTest, AGroupIsComparedOnlyWhenNoLaterRevisionIsDatedByItsSecond) {
    const RevisionDates dates = {
        {{"a.txt", "1.2"}, "2027-01-01T05:50:28"}, {{"gone.txt", "1.2"}, "2027-01-01T05:50:29"},
        {{"a.txt", "1.3"}, "2027-01-01T05:50:29"}, {{"sub/b.c", "1.2"}, "2027-01-01T05:50:30"},
        {{"x.txt", "1.1"}, "2027-01-01T05:50:31"}, {{"y.txt", "1.1"}, "2027-01-01T05:50:31"},
        {{"z.txt", "1.1"}, "2027-01-01T05:50:26"}};
    const MigratedGroup editA = Group("2027-01-01T05:50:28", {{"a.txt", "1.2"}});
    const MigratedGroup removeGone = Group("2027-01-01T05:50:29", {{"gone.txt", "1.2"}});
    // One commit whose files lie on both sides of a second: it takes its latest file's date.
    const MigratedGroup editTwo = Group("2027-01-01T05:50:30", {{"a.txt", "1.3"}, {"sub/b.c", "1.2"}});
    const MigratedGroup addX = Group("2027-01-01T05:50:31", {{"x.txt", "1.1"}});
    const MigratedGroup addY = Group("2027-01-01T05:50:31", {{"y.txt", "1.1"}});
    // A label or a branch brings no revision of its own in: its date bounds it.
    const MigratedGroup label = Group("2027-01-01T05:50:28", {});
    // A commit whose first file is dated seconds before the groups ahead of it.
    const MigratedGroup early = Group("2027-01-01T05:50:32", {{"z.txt", "1.1"}});

    const struct {
        const char* Name;
        std::vector<MigratedGroup> Groups;
        std::vector<bool> Comparable;
    } cases[] = {
        {"groups of their own seconds", {editA, removeGone, addX}, {true, true, true}},
        {"two groups of one second: only the last", {editA, addX, addY}, {true, false, true}},
        {"a later commit's file dated in the second",
         {editA, removeGone, editTwo, addX},
         {true, false, true, true}},
        {"a group without revisions by its date", {editA, label, addX}, {false, true, true}},
        {"a file dated before several groups", {editA, removeGone, early}, {false, false, true}},
        {"the last group", {addY}, {true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComparableAtTheirSecond(c.Groups, dates), c.Comparable) << c.Name;
    }
}

TEST(CheckoutSecondsTest, ARevisionMissingFromTheLogIsAnErrorNotAPass) {
    const RevisionDates dates = {{{"a.txt", "1.2"}, "2027-01-01T05:50:28"}};
    const std::vector<MigratedGroup> groups = {Group("2027-01-01T05:50:28", {{"a.txt", "1.2"}}),
                                               Group("2027-01-01T05:50:30", {{"/a.txt", "1.3"}})};
    EXPECT_THROW(ComparableAtTheirSecond(groups, dates), std::runtime_error);
}

} // namespace
} // namespace vantrel::converters::cvs::test
