// Revision-number predicates and the order of one-revision changesets.

#include "converters/cvs/CVSChangeset.h"
#include "converters/cvs/CVSChangesetComparer.h"
#include "converters/cvs/CVSRevisionNumber.h"
#include "platform/core/tests/StrictWeakOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vantrel::converters::cvs {
namespace {

using R = CVSRevisionNumber;

// Each row asks all four questions of the same pair, with A as the revision and B as the revision
// or branch number it is held against. At most one answer per row is true, so a predicate that is
// too generous fails in rows meant for another one.
TEST(CVSRevisionNumberTest, PredicatesOverTrunkBranchMagicAndVendorNumbers) {
    struct Row {
        const char* A;
        const char* B;
        bool DirectBranchOf, SameBranch, OnBranch, BranchPointOf;
    };
    const Row rows[] = {
        // a revision on a magic branch number and its branch point
        {"1.2.4.1", "1.2.0.4", false, false, true, false},
        {"1.2", "1.2.0.4", false, false, false, true},
        // the same with the plain branch number
        {"1.2.4.1", "1.2.4", false, false, true, false},
        {"1.2", "1.2.4", false, false, false, true},
        {"1.3", "1.7", false, true, false, false},
        {"1.3", "1.2.2.1", false, false, false, false},
        {"", "", false, false, false, false},
        {"1.2.2.1", "1.2", true, false, false, false},
        {"1.2.2.1", "1.3", false, false, false, false},
        // the trunk is one line across `cvs commit -r 2.0`
        {"2.1", "1.9", false, true, false, false},
        // the vendor branch and a branch made on the vendor revision
        {"1.1.1.1", "1.1.1", false, false, true, false},
        {"1.1.1.2", "1.1.1.1", false, true, false, false},
        {"1.1.1.1", "1.1.1.1.0.2", false, false, false, true},
        {"1.1.1.1.2.1", "1.1.1.1.0.2", false, false, true, false},
        {"1.1.1.1.2.1", "1.1.1.1", true, false, false, false},
        {"1.1.2.1", "1.1.1.1.0.2", false, false, false, false},
        {"1.2.2.1", "1.3.2.1", false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.A) + " / " + row.B);
        EXPECT_EQ(R::IsDirectBranchOf(row.A, row.B), row.DirectBranchOf);
        EXPECT_EQ(R::IsSameBranch(row.A, row.B), row.SameBranch);
        EXPECT_EQ(R::IsOnBranch(row.A, row.B), row.OnBranch);
        EXPECT_EQ(R::IsBranchPointOf(row.A, row.B), row.BranchPointOf);
    }
}

// Parts compare as numbers, so 1.10 comes after 1.9, where text order would put it before. A trunk
// and a branch revision differ in length and are refused with an exception, not ranked.
TEST(CVSRevisionNumberTest, CompareRevisionsIsNumericAndRefusesOtherLengths) {
    EXPECT_GT(R::CompareRevisions("1.10", "1.9"), 0);
    EXPECT_EQ(R::CompareRevisions("1.10", "1.9"), 1);
    EXPECT_LT(R::CompareRevisions("1.9", "2.1"), 0);
    EXPECT_EQ(R::CompareRevisions("1.2.2.3", "1.2.2.3"), 0);
    try {
        R::CompareRevisions("1.2", "1.2.2.1");
        FAIL() << "different lengths";
    } catch (const std::invalid_argument& e) {
        // The message has to name the offending number, which is why this case uses try and catch
        // and the next one a plain EXPECT_THROW.
        EXPECT_NE(std::string(e.what()).find("1.2.2.1"), std::string::npos);
    }
    EXPECT_THROW(R::CompareRevisions("1.x", "1.2"), std::invalid_argument);
    EXPECT_TRUE(R::IsValid("1.2.0.4"));
    for (const char* bad : {"", "1", "1..2", "1.2.", ".1.2", "1.a", "1.2 "})
        EXPECT_FALSE(R::IsValid(bad)) << bad;
}

// Sets the same date on the item and on its changeset, so a comparison gets one answer whichever
// of the two it reads.
std::shared_ptr<CVSChangeset> OneRevision(const std::string& name, const std::string& revision, int second) {
    auto changeset = std::make_shared<CVSChangeset>();
    auto item = std::make_shared<CVSHistoryItem>();
    item->SetName(name);
    item->SetRevision(revision);
    const core::DateTime date = core::DateTime::FromUtcParts(2024, 1, 2, 10, 0, second);
    item->SetDate(date);
    changeset->SetDate(date);
    changeset->Files().push_back(item);
    return changeset;
}

TEST(CVSChangesetComparerTest, IsAStrictWeakOrderOverSameDateRevisions) {
    // Revisions whose described order cycles (1.9 < 1.10 < 1.10.2.1 < 1.9) and branch points
    // beside their branches, of two files, at one date, and one at a later date.
    std::map<std::string, std::shared_ptr<CVSChangeset>> byKey;
    std::vector<std::string> keys;
    for (const char* name : {"/a.c", "/b.c"})
        for (const char* revision :
             {"1.9", "1.10", "1.10.2.1", "1.9.2.1", "1.1", "1.1.1.1", "1.1.1.1.2.1", "2.1"}) {
            std::string key = std::string(name) + "@" + revision;
            byKey[key] = OneRevision(name, revision, 0);
            keys.push_back(key);
        }
    byKey["/a.c@1.2 later"] = OneRevision("/a.c", "1.2", 5);
    keys.push_back("/a.c@1.2 later");
    // Same name, revision and date as the first 1.9, but a separate object. It brings in a pair
    // that must compare equal without being the same changeset.
    byKey["/a.c@1.9 again"] = OneRevision("/a.c", "1.9", 0);
    keys.push_back("/a.c@1.9 again");
    auto less = [&](const std::string& x, const std::string& y) {
        return CVSChangesetComparer::Instance(*byKey[x], *byKey[y]);
    };
    core::testsupport::ExpectStrictWeakOrder(keys, less);

    std::vector<std::string> sorted = keys;
    // Stable, so the equal pair keeps its insertion order and "1.9" stands before "1.9 again". A
    // plain sort could swap them and break the expected list.
    std::stable_sort(sorted.begin(), sorted.end(), less);
    const std::vector<std::string> expectedStart = {
        "/a.c@1.1",     "/a.c@1.1.1.1", "/a.c@1.1.1.1.2.1", "/a.c@1.9", "/a.c@1.9 again",
        "/a.c@1.9.2.1", "/a.c@1.10",    "/a.c@1.10.2.1",    "/a.c@2.1", "/b.c@1.1"};
    EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + expectedStart.size()), expectedStart);
    // Date outranks name: five seconds later puts this /a.c revision behind every /b.c one.
    EXPECT_EQ(sorted.back(), "/a.c@1.2 later");
    EXPECT_EQ(CVSChangesetComparer::Instance.Compare(*byKey["/a.c@1.9"], *byKey["/a.c@1.9 again"]), 0);
}

} // namespace
} // namespace vantrel::converters::cvs
