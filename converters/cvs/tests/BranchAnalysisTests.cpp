// The branch pass over small histories: where each branch changeset lands and what it branches
// from, the repair of first commits on a branch, late branch changesets, folder items, and the
// branch map.

#include "PassFixture.h"
#include "converters/cvs/CVSBranchAnalysis.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using test::Dead;
using test::Describe;
using test::LogFile;
using test::LogRevision;
using test::MappingList;
using test::PassFixture;
using test::Rev;
using test::TrunkAndBranch;

// One table row: the logs of a small history, the mappings to migrate it under, and what the
// branch pass must leave behind. Check loads Files, runs the pass and compares both expectations,
// so a row tests where a branch changeset lands as well as what it holds.
struct BranchRow {
    const char* What;
    MappingList Mappings;
    std::vector<LogFile> Files;
    std::vector<std::string> Expected;
    // Branch changeset name -> its parent branch ("trunk" for the trunk).
    std::map<std::string, std::string> ExpectedMap;
};

void Check(const BranchRow& row) {
    SCOPED_TRACE(row.What);
    PassFixture fixture(row.Mappings);
    // The pass edits this list in place, adding branch changesets and repairing first commits, so
    // the same variable is the input and later the result under test.
    auto changesets = fixture.Load(row.Files);
    CVSBranchAnalysis pass(fixture.Engine());
    CVSAnalysisEngine::ChangesetBranchMap map;
    pass.AnalyseBranches(changesets, fixture.Engine().Store().Branches, map);
    EXPECT_EQ(Describe(changesets), row.Expected);
    // The pass keys its map by changeset, which a table cannot spell out, so the entries are keyed
    // again by name. Two changesets of one branch would fold into one entry here, which is why the
    // row with a late branch changeset still expects a single BR.
    std::map<std::string, std::string> named;
    for (const auto& [changeset, parent] : map)
        named[changeset->Name()] = parent.empty() ? "trunk" : parent;
    // The whole map is compared, so a branch that should be left out fails if it turns up. The row
    // whose BR2 sprouts from both BR1 and the trunk relies on this: it lists BR1 alone.
    EXPECT_EQ(named, row.ExpectedMap);
}

const std::string OneLine = "lines: +1 -0;  ";

TEST(BranchAnalysisTest, BranchChangesetsLandBeforeTheBranchIsUsedAndBranchFromTheirBranchPoints) {
    const BranchRow rows[] = {
        {"a used branch is made right before its first commit, from every branch point, with the "
         "folders up to the mapping root; the first commit keeps only its edit",
         TrunkAndBranch(),
         {{"src/a.c",
           {{"BR", "1.2.0.2"}},
           {Rev("1.2", 1, "c2", OneLine), Rev("1.1", 0, "c1"), Rev("1.2.2.1", 3, "c3", OneLine)}},
          {"src/sub/b.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1")}}},
         {"File: /src/a.c@1.1:A /src/sub/b.c@1.1:A", "File: /src/a.c@1.2:E",
          "Branch BR: /src/:B<-trunk /src/a.c@1.2:B<-1.2 /src/sub/:B<-trunk /src/sub/b.c@1.1:B<-1.1",
          "File: /src/a.c@1.2.2.1:E"},
         {{"BR", "trunk"}}},
        {"a branch never committed on appears at the first changeset a second after its last branch "
         "point, and nothing else changes",
         TrunkAndBranch(),
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.2", 10, "c2", OneLine), Rev("1.1", 0, "c1")}}},
         {"File: /src/a.c@1.1:A", "Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1", "File: /src/a.c@1.2:E"},
         {{"BR", "trunk"}}},
        {"an unused branch made after the last commit goes after the last changeset",
         TrunkAndBranch(),
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1")}}},
         {"File: /src/a.c@1.1:A", "Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1"},
         {{"BR", "trunk"}}},
        {"with only the branch mapped its changeset comes before the first changeset left, adding "
         "what the unmapped trunk holds",
         {{"BR:/src", "$/P/BR"}},
         {{"src/a.c",
           {{"BR", "1.2.0.2"}},
           {Rev("1.2", 1, "c2", OneLine), Rev("1.1", 0, "c1"), Rev("1.2.2.1", 3, "c3", OneLine)}}},
         {"Branch BR: /src/a.c@1.2:A", "File: /src/a.c@1.2.2.1:E"},
         {{"BR", "trunk"}}},
        {"a branch point dead on the trunk branches from the last live revision with the delete bit",
         TrunkAndBranch(),
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 10, "c3", OneLine)}},
          {"src/c.c", {{"BR", "1.2.0.2"}}, {Dead("1.2", 5, "c2"), Rev("1.1", 0, "c1")}}},
         {"File: /src/a.c@1.1:A /src/c.c@1.1:A", "File: /src/c.c@1.2:D",
          "Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1 /src/c.c@1.2:BD<-1.1", "File: /src/a.c@1.1.2.1:E"},
         {{"BR", "trunk"}}},
        {"a branch point on an unmapped branch branches from the nearest migrated revision, with the "
         "edit bit when lines changed between; its parent is the unmapped branch",
         {{"/src", "$/P/main"}, {"BR2:/src", "$/P/BR2"}},
         {{"src/a.c",
           {{"BR1", "1.1.0.2"}, {"BR2", "1.1.2.1.0.2"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", "lines: +2 -1;  "),
            Rev("1.1.2.1.2.1", 10, "c3", OneLine)}}},
         {"File: /src/a.c@1.1:A", "Branch BR2: /src/:B<-trunk /src/a.c@1.1.2.1:BE<-1.1",
          "File: /src/a.c@1.1.2.1.2.1:E"},
         {{"BR2", "BR1"}}},
        {"branch points committed only after the branch changeset (in the same second as its first "
         "use) move into one late branch changeset right after their commit",
         TrunkAndBranch(),
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}},
          {"src/b.c", {{"BR", "1.2.0.2"}}, {Rev("1.2", 5, "c3", OneLine), Rev("1.1", 0, "c1")}},
          {"src/c.c", {{"BR", "1.2.0.2"}}, {Rev("1.2", 5, "c3", OneLine), Rev("1.1", 0, "c1")}}},
         {"File: /src/a.c@1.1:A /src/b.c@1.1:A /src/c.c@1.1:A",
          "Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1", "File: /src/a.c@1.1.2.1:E",
          "File: /src/b.c@1.2:E /src/c.c@1.2:E", "Branch BR: /src/b.c@1.2:B<-1.2 /src/c.c@1.2:B<-1.2"},
         {{"BR", "trunk"}}},
        {"a removal as a file's first change on the branch stays a delete of the branched file",
         TrunkAndBranch(),
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1"), Dead("1.1.2.1", 5, "c2")}}},
         {"File: /src/a.c@1.1:A", "Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1",
          "File: /src/a.c@1.1.2.1:D"},
         {{"BR", "trunk"}}},
        {"a branch whose branch points lie on two branches is not in the branch map",
         {{"/src", "$/P/main"}, {"BR1:/src", "$/P/BR1"}, {"BR2:/src", "$/P/BR2"}},
         {{"src/a.c",
           {{"BR1", "1.1.0.2"}, {"BR2", "1.1.2.1.0.2"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}},
          {"src/b.c", {{"BR2", "1.1.0.4"}}, {Rev("1.1", 0, "c1")}}},
         {"File: /src/a.c@1.1:A /src/b.c@1.1:A", "Branch BR1: /src/:B<-trunk /src/a.c@1.1:B<-1.1",
          "File: /src/a.c@1.1.2.1:E",
          "Branch BR2: /src/:B<-BR1 /src/a.c@1.1.2.1:B<-1.1.2.1 /src/b.c@1.1:B<-1.1"},
         {{"BR1", "trunk"}}},
        {"a file added on the branch only, and a file added to the trunk and later to the branch, get "
         "no branch item: cvs's dead placeholders say they are not there yet",
         TrunkAndBranch(),
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}},
          {"src/new.c",
           {{"BR", "1.1.0.2"}},
           {Dead("1.1", 5, "c2", "file new.c was initially added on branch BR."),
            Rev("1.1.2.1", 5, "c2", OneLine)}},
          {"src/late.c",
           {{"BR", "1.1.0.2"}},
           {Rev("1.1", 1, "c0"), Rev("1.1.2.2", 8, "c3", OneLine),
            Dead("1.1.2.1", 8, "c3", "file late.c was added on branch BR on 2024-01-02 10:08:00 +0000")}}},
         {"File: /src/a.c@1.1:A", "File: /src/late.c@1.1:A", "Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1",
          "File: /src/a.c@1.1.2.1:E /src/new.c@1.1.2.1:A", "File: /src/late.c@1.1.2.2:A"},
         {{"BR", "trunk"}}},
    };
    // Check builds a new fixture for every row and uses no fatal assertion, so rows cannot
    // influence each other and a failing one does not hide the rest.
    for (const BranchRow& row : rows)
        Check(row);
}

// The branch changeset is last in the first run but sits before the 1.2 commit in the second. Its
// identifier therefore must not depend on its neighbours or on how it was placed.
TEST(BranchAnalysisTest, ABranchNeverCommittedOnIsTheSameChangesetWhenCommitsFollowItLater) {
    // Made after the last commit, then found again once the trunk went on: an incremental run
    // must meet the changeset (and the mark) the first run migrated.
    const auto branchChangeset = [](const std::vector<LogRevision>& revisions) {
        // A new fixture for each call keeps the second run from finding anything the first one
        // stored, so equal identifiers can only come from the history itself.
        PassFixture fixture(TrunkAndBranch());
        auto changesets = fixture.Load({{"src/a.c", {{"BR", "1.1.0.2"}}, revisions}});
        CVSAnalysisEngine::ChangesetBranchMap map;
        CVSBranchAnalysis(fixture.Engine())
            .AnalyseBranches(changesets, fixture.Engine().Store().Branches, map);
        // The identifiers are copied out as strings because the fixture and the changesets go away
        // when the lambda returns.
        std::vector<std::string> identifiers;
        for (const auto& changeset : changesets)
            identifiers.push_back(changeset->ChangesetIdentifier());
        return identifiers;
    };
    // Time 30 is well past the branch point at 0, and the commit has its own author. An identifier
    // that borrowed its date or author from the changeset after it would differ between the two
    // runs.
    LogRevision later = Rev("1.2", 30, "c2", OneLine);
    later.Author = "bob";
    const auto before = branchChangeset({Rev("1.1", 0, "c1")});
    const auto after = branchChangeset({later, Rev("1.1", 0, "c1")});
    // These must be fatal: the comparison below steps two elements into the second list, which is
    // undefined if that list is shorter. The first run gives the 1.1 commit and the branch; the
    // second adds the 1.2 commit.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 3u);
    // Only the first two are compared, in order, since the new trunk commit has no counterpart in
    // the first run.
    EXPECT_EQ(before, std::vector<std::string>(after.begin(), after.begin() + 2));
}

} // namespace
} // namespace vantrel::converters::cvs
