// The folder passes over small histories: label and branch changesets whose files under a folder
// are the folder's whole content at their time become one recursive folder item, tied to the
// changeset that produced the newest of that content.

#include "PassFixture.h"
#include "converters/cvs/CVSBranchAnalysis.h"
#include "converters/cvs/CVSFolderRecursion.h"
#include "converters/cvs/CVSTagAnalysis.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using framework::CommonChangesetType;
using test::Dead;
using test::Describe;
using test::LogFile;
using test::MappingList;
using test::PassFixture;
using test::Rev;
using test::TrunkAndBranch;

// Fourth argument of Rev in the rows below. The two trailing spaces belong to the pair: BuildLog
// appends whatever follows directly after it, so without them the next pair would run into this
// one.
const std::string OneLine = "lines: +1 -0;  ";

// Both lists keep the order of the changesets and, within one changeset, of its items, so the
// tests compare order as well as content.
struct Optimised {
    // The Branch and Tag changesets.
    std::vector<std::string> Changesets;
    // "folder -> the changeset it is tied to" for each recursive item.
    std::vector<std::string> Targets;
};

// Takes a small history through the passes in the order they depend on each other. The branch and
// tag analyses fill branchMap and labelMap while working on the same changeset list, and the
// folder passes then need those maps. The result is read from the list as it stands after both
// folder passes.
Optimised Optimise(PassFixture& fixture, const std::vector<LogFile>& files) {
    CVSAnalysisEngine& engine = fixture.Engine();
    auto changesets = fixture.Load(files);
    CVSAnalysisEngine::ChangesetBranchMap branchMap;
    CVSAnalysisEngine::ChangesetBranchMap labelMap;
    CVSBranchAnalysis(engine).AnalyseBranches(changesets, engine.Store().Branches, branchMap);
    CVSTagAnalysis(engine).AnalyseTags(changesets, engine.Store().Tags, labelMap);
    engine.SplitDeletes(changesets);
    CVSFolderRecursion folders(engine);
    folders.OptimiseLabelFolders(changesets, labelMap);
    folders.OptimiseBranchFolders(changesets, branchMap);

    Optimised result;
    for (const auto& changeset : changesets) {
        if (changeset->Type() == CommonChangesetType::File)
            continue;
        result.Changesets.push_back(Describe({changeset}).front());
        for (const auto& item : changeset->ReadOnlyFiles()) {
            // A folder item that is not recursive, printed as "/src/", adds no target. That is why
            // a row can list three items in its changeset and still expect a single target.
            if (!item->Recursive())
                continue;
            // A recursive item with no changeset is reported as "(none)", so a missing tie shows
            // up as a readable mismatch and not as a null dereference.
            const auto target = item->EffectiveChangeset();
            result.Targets.push_back(item->Name() + " -> " +
                                     (target ? Describe({target}).front() : "(none)"));
            // A branch comes from the same changeset.
            if (const auto& previous = item->PreviousRevision())
                EXPECT_EQ(previous->Changeset(), target) << item->Name();
        }
    }
    return result;
}

struct FolderRow {
    const char* What;
    std::vector<LogFile> Files;
    std::vector<std::string> Expected;
    std::vector<std::string> ExpectedTargets;
};

TEST(FolderRecursionTest, WholeFoldersAreLabelledAndBranchedInOneRecursiveItem) {
    // In the second row T takes a.c at 1.1 although 1.2 (time 5) was there before b.c's 1.2 (time
    // 8), so /src does not match. Under /src/sub both b.c 1.2 and c.c 1.1 are newest, so that
    // folder becomes recursive and is tied to the later of the two, time 8. In the last row the
    // tie goes to the adds at time 0, not to the delete at time 5, unlike the label row with
    // gone.c.
    const FolderRow rows[] = {
        {"a label of every live file at its newest revision becomes the mapping root's folder, tied to "
         "the changeset of the newest revision",
         {{"src/a.c", {{"T", "1.2"}}, {Rev("1.2", 5, "c2", OneLine), Rev("1.1", 0, "c1")}},
          {"src/sub/b.c", {{"T", "1.1"}}, {Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/*:L"},
         {"/src -> File: /src/a.c@1.2:E"}},
        {"a file labelled below its branch's newest revision keeps its folder apart; the subfolders "
         "are tried one by one",
         {{"src/a.c", {{"T", "1.1"}}, {Rev("1.2", 5, "c2", OneLine), Rev("1.1", 0, "c1")}},
          {"src/sub/b.c", {{"T", "1.2"}}, {Rev("1.2", 8, "c3", OneLine), Rev("1.1", 0, "c1")}},
          {"src/sub/deeper/c.c", {{"T", "1.1"}}, {Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/:L /src/a.c@1.1:L /src/sub/*:L"},
         {"/src/sub -> File: /src/sub/b.c@1.2:E"}},
        {"a file deleted by the label's time does not keep the folder from matching, and its delete "
         "is part of the content labelled",
         {{"src/a.c", {{"T", "1.2"}}, {Rev("1.2", 5, "c2", OneLine), Rev("1.1", 0, "c1")}},
          {"src/b.c", {{"T", "1.1"}}, {Rev("1.1", 0, "c1")}},
          {"src/gone.c", {}, {Dead("1.2", 5, "c3"), Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/*:L"},
         {"/src -> File: /src/gone.c@1.2:D"}},
        {"a branch from every file's newest revision becomes one recursive branch of the root folder",
         {{"src/a.c",
           {{"BR", "1.2.0.2"}},
           {Rev("1.2", 1, "c2", OneLine), Rev("1.1", 0, "c1"), Rev("1.2.2.1", 3, "c3", OneLine)}},
          {"src/sub/b.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1")}}},
         {"Branch BR: /src/*:B<-trunk"},
         {"/src -> File: /src/a.c@1.2:E"}},
        {"a branch from an older revision of one file branches only the folders it matches",
         {{"src/a.c",
           {{"BR", "1.1.0.2"}},
           {Rev("1.2", 5, "c2", OneLine), Rev("1.1", 0, "c1"), Rev("1.1.2.1", 9, "c4", OneLine)}},
          {"src/sub/b.c", {{"BR", "1.2.0.2"}}, {Rev("1.2", 8, "c3", OneLine), Rev("1.1", 0, "c1")}}},
         {"Branch BR: /src/:B<-trunk /src/a.c@1.1:B<-1.1 /src/sub/*:B<-trunk"},
         {"/src/sub -> File: /src/sub/b.c@1.2:E"}},
        {"a file dead at the branch point stays a branch item of its own beside the recursive folder",
         {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 10, "c3", OneLine)}},
          {"src/c.c", {{"BR", "1.2.0.2"}}, {Dead("1.2", 5, "c2"), Rev("1.1", 0, "c1")}}},
         {"Branch BR: /src/*:B<-trunk /src/c.c@1.2:B<-1.1"},
         {"/src -> File: /src/a.c@1.1:A /src/c.c@1.1:A"}},
    };
    for (const FolderRow& row : rows) {
        SCOPED_TRACE(row.What);
        // Built anew for each row, so no branches, tags or changesets of an earlier row reach the
        // next one.
        PassFixture fixture(TrunkAndBranch());
        const Optimised optimised = Optimise(fixture, row.Files);
        EXPECT_EQ(optimised.Changesets, row.Expected);
        EXPECT_EQ(optimised.Targets, row.ExpectedTargets);
    }
}

// The one mapping covers BR and leaves the trunk's /src out. Both files branch from 1.1, their
// newest trunk revision, which would otherwise be enough for one recursive branch. With no mapped
// parent to branch from, the two files stay separate items, and they are described as adds (A) and
// not as branches (B).
TEST(FolderRecursionTest, ABranchWhoseParentHasNoMappedFileStaysAsItIs) {
    PassFixture fixture(MappingList{{"BR:/src", "$/P/BR"}});
    const Optimised optimised = Optimise(
        fixture, {{"src/a.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}},
                  {"src/b.c", {{"BR", "1.1.0.2"}}, {Rev("1.1", 0, "c1")}}});
    EXPECT_EQ(optimised.Changesets, (std::vector<std::string>{"Branch BR: /src/a.c@1.1:A /src/b.c@1.1:A"}));
    EXPECT_TRUE(optimised.Targets.empty());
}

// Calls OptimiseFolder directly on changesets made by hand, because the case hangs on a deletes
// changeset standing right behind the branch changeset.
TEST(FolderRecursionTest, ALabelTiedToABranchChangesetFollowedByDeletesOnlyIsTiedToTheDeletes) {
    PassFixture fixture(TrunkAndBranch());
    auto changesets =
        fixture.Load({{"src/a.c", {}, {Rev("1.1", 0, "c1")}}, {"src/b.c", {}, {Rev("1.1", 0, "c1")}}});
    // Every changeset made here gets the same date, so dates cannot tell which comes later. What
    // separates them is the order in which they are appended to the list: branching, deletes,
    // label.
    const auto make = [](CommonChangesetType type, const std::string& name) {
        auto changeset = std::make_shared<CVSChangeset>();
        changeset->SetType(type);
        changeset->SetName(name);
        changeset->SetDate(core::DateTime::FromUtcParts(2024, 1, 2, 10, 5));
        return changeset;
    };
    // Links item and changeset in both directions: the item knows its changeset and the changeset
    // lists the item. The pass is handed bare items, so without the back link it could not get
    // from an item to the changeset it came from.
    const auto item = [](const auto& changeset, const std::string& name, framework::CommonChangeKind kind,
                         framework::CommonItemType type = framework::CommonItemType::File) {
        auto made = std::make_shared<CVSHistoryItem>();
        made->SetName(name);
        made->SetRevision("1.1");
        made->SetBranch("BR");
        made->SetDate(core::DateTime::FromUtcParts(2024, 1, 2, 10, 5));
        made->SetChangeKind(kind);
        made->SetItemType(type);
        made->SetChangeset(changeset);
        changeset->Files().push_back(made);
        return made;
    };
    // The branch changeset branches a.c; b.c's removal at its initial revision was split off
    // right after it, so no producer names the deletes.
    auto branching = make(CommonChangesetType::Branch, "BR");
    const auto branched = item(branching, "/src/a.c", framework::CommonChangeKind::Branch);
    auto deletes = make(CommonChangesetType::File, "");
    const auto removed = item(deletes, "/src/b.c", framework::CommonChangeKind::Delete);
    changesets.push_back(branching);
    changesets.push_back(deletes);
    auto label = make(CommonChangesetType::Tag, "T");
    // Starts without an effective changeset; the last check expects the pass to have set one.
    const auto folder =
        item(label, "/src", framework::CommonChangeKind::Label, framework::CommonItemType::Folder);
    const auto labelled = item(label, "/src/a.c", framework::CommonChangeKind::Label);
    // The only tie the label has beforehand. Taken over unchanged it would give the branch
    // changeset, at which b.c is not yet removed.
    labelled->SetEffectiveChangeset(branching);
    changesets.push_back(label);

    // The label's own items and the branch's content go in as two lists. b.c is only in the
    // second, as a delete, so a.c is all that lives under /src and the label covers the whole
    // folder.
    CVSFolderRecursion(fixture.Engine())
        .OptimiseFolder("", "BR", label, {folder, labelled}, {branched, removed}, changesets);
    // The file label has been absorbed: one recursive item on branch BR is left where the folder
    // and a.c stood before.
    EXPECT_EQ(Describe({label}).front(), "Tag T: /src/(BR)*:L");
    EXPECT_EQ(folder->EffectiveChangeset(), deletes);
}

} // namespace
} // namespace vantrel::converters::cvs
