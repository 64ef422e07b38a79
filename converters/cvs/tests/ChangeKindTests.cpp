// The change kind of each revision, cvs's placeholder revisions and an imported file's vendor
// trunk, over logs as cvs prints them.

#include "EngineFixture.h"
#include "LogBuilder.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using framework::ToInt;
using test::EngineFixture;
using test::LogFile;
using test::LogRevision;
using test::Mapping;

// "revision kind" of every revision left in the consolidated changesets, in list order.
std::vector<std::string> Kinds(const CVSAnalysisProvider& store) {
    std::vector<std::string> lines;
    // Revisions that an earlier step took out of the changesets do not show up here, even if the
    // store still knows them by file.
    for (const auto& changeset : store.ConsolidatedChangesets) {
        for (const auto& file : changeset->ReadOnlyFiles()) {
            // A trunk revision has an empty branch and gets no "@" part, and one without a
            // predecessor gets no arrow. The kind is printed as a number so that combined flags
            // show as their sum.
            lines.push_back(file->Name() + " " + file->Revision() +
                            (file->Branch().empty() ? "" : "@" + file->Branch()) + " " +
                            std::to_string(ToInt(file->ChangeKind())) +
                            (file->PreviousRevision() ? " <- " + file->PreviousRevision()->Revision() : ""));
        }
    }
    return lines;
}

// The date must be in the long form cvs prints, since the commit id is cut out of it.
LogRevision Rev(std::string number, std::string date, std::string state = "Exp",
                std::string comment = "change", std::string lines = "") {
    LogRevision revision;
    revision.Number = std::move(number);
    revision.Date = std::move(date);
    revision.State = std::move(state);
    revision.Comment = std::move(comment);
    revision.Extra = std::move(lines);
    // Built from the stored fields because the parameters have been moved from by now. The two
    // characters at position 11 are the hour: 1.5 at 15:00 gets "c1.515". Files with the same
    // number and hour share an id, as a.txt 1.1 and b.txt 1.1 do in the first test.
    revision.CommitId = "c" + revision.Number + revision.Date.substr(11, 2);
    return revision;
}

TEST(ChangeKindTest, KindsFollowStateNumberAndPredecessor) {
    EngineFixture fixture({Mapping("/", "$/Sample/trunk"), Mapping("BR:/", "$/Sample/BR")});
    // The times of the files interleave, so the expected list also shows that revisions are
    // ordered by time across files and not as the logs list them.
    const auto& store = fixture.ParseLog(test::BuildLog({
        LogFile{"a.txt",
                {{"BR", "1.2.0.2"}},
                {Rev("1.5", "2024-01-02 15:00:00 +0000", "Exp", "back with lines", "lines: +1 -0;  "),
                 Rev("1.4", "2024-01-02 14:00:00 +0000", "dead", "gone"),
                 Rev("1.3", "2024-01-02 13:00:00 +0000", "Exp", "edit", "lines: +1 -0;  "),
                 Rev("1.2", "2024-01-02 11:00:00 +0000", "Exp", "edit", "lines: +1 -0;  "),
                 Rev("1.1", "2024-01-02 10:00:00 +0000", "Exp", "add"),
                 Rev("1.2.2.1", "2024-01-02 12:00:00 +0000", "Exp", "on branch", "lines: +1 -0;  ")}},
        LogFile{"b.txt",
                {},
                {Rev("1.3", "2024-01-02 16:00:00 +0000", "Exp", "back"),
                 Rev("1.2", "2024-01-02 15:30:00 +0000", "dead", "gone"),
                 Rev("1.1", "2024-01-02 10:30:00 +0000", "Exp", "add")}},
        LogFile{"dead.txt", {}, {Rev("2.1", "2024-01-02 17:00:00 +0000", "dead", "born dead")}},
    }));
    // Flags add up. b.txt 1.3 returns after a dead revision without line counts and is 512; a.txt
    // 1.5 returns with "+1 -0" and is 520, which is 512 plus the 8 of a plain edit. The first
    // commit on BR is 2 despite its line counts. dead.txt has no predecessor and is dead at once,
    // giving 1 + 4 = 5; its comment is not one of cvs's placeholder messages, so it stays.
    EXPECT_EQ(Kinds(store), (std::vector<std::string>{
                                "/a.txt 1.1 1",
                                "/b.txt 1.1 1",
                                "/a.txt 1.2 8 <- 1.1",
                                "/a.txt 1.2.2.1@BR 2 <- 1.2",
                                "/a.txt 1.3 8 <- 1.2",
                                "/a.txt 1.4 4 <- 1.3",
                                "/a.txt 1.5 520 <- 1.4",
                                "/b.txt 1.2 4 <- 1.1",
                                "/b.txt 1.3 512 <- 1.2",
                                "/dead.txt 2.1 5",
                            }));
}

TEST(ChangeKindTest, PlaceholdersLeaveTheHistoryAndTheNextLiveRevisionAddsTheFile) {
    EngineFixture fixture({Mapping("/", "$/Sample/trunk"), Mapping("BR:/", "$/Sample/BR")});
    const auto& store = fixture.ParseLog(test::BuildLog({
        // Added on the branch only: a dead trunk 1.1 says so.
        LogFile{
            "br.txt",
            {{"BR", "1.1.0.2"}},
            {Rev("1.1", "2024-01-02 10:00:00 +0000", "dead", "file br.txt was initially added on branch BR."),
             Rev("1.1.2.1", "2024-01-02 10:00:00 +0000", "Exp", "add on branch")}},
        // Added on the trunk, later on the branch: a dead first branch revision says so.
        LogFile{"late.txt",
                {{"BR", "1.1.0.2"}},
                {Rev("1.1", "2024-01-02 11:00:00 +0000", "Exp", "add late"),
                 Rev("1.1.2.2", "2024-01-02 12:00:00 +0000", "Exp", "late on branch"),
                 Rev("1.1.2.1", "2024-01-02 12:00:00 +0000", "dead",
                     "file late.txt was added on branch BR on 2024-01-02 12:00:00 +0000")}},
    }));
    EXPECT_EQ(Kinds(store), (std::vector<std::string>{
                                "/br.txt 1.1.2.1@BR 1",
                                "/late.txt 1.1 1",
                                "/late.txt 1.1.2.2@BR 1",
                            }));
    // A placeholder leaves the changesets but stays in the file's revision list, where the engine
    // can still recognise it. The file has two revisions, and looking at both ends avoids
    // depending on their order.
    EXPECT_TRUE(fixture.Engine->IsPlaceholderRevision(*store.FileRevisions.at("/br.txt").front()) ||
                fixture.Engine->IsPlaceholderRevision(*store.FileRevisions.at("/br.txt").back()));
}

TEST(ChangeKindTest, AnImportedFileFollowsItsVendorBranchUntilItsFirstTrunkCommit) {
    // Only the trunk is mapped, so a vendor revision survives the drop below only if it has been
    // counted as part of the trunk.
    EngineFixture fixture({Mapping("/", "$/Sample/trunk")});
    const auto& store = fixture.ParseLog(test::BuildLog({
        LogFile{"v.txt",
                {{"start", "1.1.1.1"}, {"vendor", "1.1.1"}},
                {Rev("1.2", "2024-03-01 10:00:00 +0000", "Exp", "own edit", "lines: +1 -0;  "),
                 Rev("1.1", "2024-01-01 10:00:00 +0000", "Exp", "Initial revision"),
                 Rev("1.1.1.3", "2024-04-01 10:00:00 +0000", "Exp", "vendor three", "lines: +1 -0;  "),
                 Rev("1.1.1.2", "2024-02-01 10:00:00 +0000", "Exp", "vendor two", "lines: +1 -0;  "),
                 Rev("1.1.1.1", "2024-01-01 10:00:00 +0000", "Exp", "import")}},
    }));
    fixture.Engine->DropUnmappedBranches(fixture.Engine->Store().ConsolidatedChangesets);
    // 1.1 leaves; the import and the vendor update before 1.2 are the trunk's; 1.1.1.3 came after
    // the trunk's own commit and stays on the unmapped vendor branch.
    EXPECT_EQ(Kinds(store), (std::vector<std::string>{
                                "/v.txt 1.1.1.1 1",
                                "/v.txt 1.1.1.2 8 <- 1.1.1.1",
                                "/v.txt 1.2 8 <- 1.1.1.2",
                            }));
    // A copy of the list, so dropping orphans leaves the store's own list as it was.
    auto changesets = fixture.Engine->Store().ConsolidatedChangesets;
    fixture.Engine->DropOrphans(changesets);
    EXPECT_EQ(changesets.size(), 3u) << "the trunk commit after the vendor revisions is not an orphan";
}

} // namespace
} // namespace vantrel::converters::cvs
