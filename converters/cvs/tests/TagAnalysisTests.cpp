// The tag pass over small histories: which branch a tag is labelled on, which revision stands
// for each tagged one, the warnings for tags across branches, shared label items and the label
// map.

#include "PassFixture.h"
#include "converters/cvs/CVSBranchAnalysis.h"
#include "converters/cvs/CVSTagAnalysis.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using test::Dead;
using test::Describe;
using test::LogFile;
using test::MappingList;
using test::PassFixture;
using test::Rev;
using test::TrunkAndBranch;

const std::string OneLine = "lines: +1 -0;  ";
const std::string NoLines = "lines: +0 -0;  ";

// What the tag pass produced, in a form that can be compared with a row's expectations.
struct Labelled {
    // One text for each changeset the tag pass appended, in their order.
    std::vector<std::string> Labels;
    // Label name -> its one branch ("trunk" for the trunk).
    std::map<std::string, std::string> Map;
    // Counts the whole session, so warnings from loading and from the branch pass are included.
    int Warnings = 0;
};

// Runs the passes in the order they build on each other: loading makes the changesets, the branch
// pass works on them, and the tag pass appends its labels to the same list. `result`, if given,
// receives the full list for tests that look at the items themselves.
Labelled Label(PassFixture& fixture, const std::vector<LogFile>& files,
               CVSAnalysisEngine::ChangesetList* result = nullptr) {
    auto changesets = fixture.Load(files);
    CVSAnalysisEngine::ChangesetBranchMap branchMap;
    CVSBranchAnalysis(fixture.Engine())
        .AnalyseBranches(changesets, fixture.Engine().Store().Branches, branchMap);
    // Measured after the branch pass, which may change the list too, so that only what the tag
    // pass adds is described as labels.
    const std::size_t before = changesets.size();
    CVSAnalysisEngine::ChangesetBranchMap labelMap;
    CVSTagAnalysis(fixture.Engine()).AnalyseTags(changesets, fixture.Engine().Store().Tags, labelMap);
    Labelled labelled;
    labelled.Labels =
        Describe(CVSAnalysisEngine::ChangesetList(changesets.begin() + before, changesets.end()));
    // An empty branch name stands for the trunk and is spelled out here, to tell it from a label
    // that has no entry.
    for (const auto& [label, branch] : labelMap)
        labelled.Map[label->Name()] = branch.empty() ? "trunk" : branch;
    labelled.Warnings = fixture.Session().LoggedWarnings();
    if (result)
        *result = changesets;
    return labelled;
}

// One history with the mappings it is read under and what the tag pass must make of it. Settings
// has a default, so rows can end with the warning count.
struct TagRow {
    const char* What;
    MappingList Mappings;
    std::vector<LogFile> Files;
    // Each text lists the items of a label: a folder ends in a slash, a file carries its revision
    // after '@', and a branch stands in parentheses, none meaning the trunk.
    std::vector<std::string> Expected;
    std::map<std::string, std::string> ExpectedMap;
    // Nested branches are expected to pass silently, whereas trunk plus branch, or two branches
    // side by side, cost one warning.
    int ExpectedWarnings;
    std::vector<std::pair<std::string, std::string>> Settings = {};
};

TEST(TagAnalysisTest, EachTagIsLabelledOnTheBranchItBelongsTo) {
    // An entry without a prefix maps the trunk, one with "BR:" maps that branch. Rows that map
    // only "/src" thereby leave their branches unmigrated.
    const MappingList threeBranches = {
        {"/src", "$/P/main"}, {"BR:/src", "$/P/BR"}, {"BR2:/src", "$/P/BR2"}, {"BR3:/src", "$/P/BR3"}};
    const TagRow rows[] = {
        {"a tag on the trunk: one label on the trunk with its folders up to the mapping root",
         TrunkAndBranch(),
         {{"src/a.c", {{"T", "1.1"}}, {Rev("1.2", 5, "c2", OneLine), Rev("1.1", 0, "c1")}},
          {"src/sub/b.c", {{"T", "1.1"}}, {Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/:L /src/a.c@1.1:L /src/sub/:L /src/sub/b.c@1.1:L"},
         {{"T", "trunk"}},
         0},
        {"a tag on the trunk and one branch warns and is labelled on the branch, its trunk files "
         "through the branch changeset's items",
         TrunkAndBranch(),
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}},
          {"src/b.c", {{"BR", "1.1.0.2"}, {"T", "1.1"}}, {Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/(BR):L /src/a.c@1.1.2.1(BR):L /src/b.c@1.1(BR):L"},
         {{"T", "BR"}},
         1},
        {"a tag on a branch and on a branch made from it is labelled on the inner branch",
         threeBranches,
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"BR2", "1.1.2.1.0.2"}, {"T", "1.1.2.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine), Rev("1.1.2.1.2.1", 10, "c3", OneLine)}},
          {"src/b.c",
           {{"BR", "1.1.0.2"}, {"BR2", "1.1.2.1.0.2"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}}},
         {"Tag T: /src/(BR2):L /src/a.c@1.1.2.1.2.1(BR2):L /src/b.c@1.1.2.1(BR2):L"},
         {{"T", "BR2"}},
         0},
        {"a tag on a branch and a branch of it, each file on one of them, drops the outer branch",
         threeBranches,
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"BR2", "1.1.2.1.0.2"}, {"T", "1.1.2.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine), Rev("1.1.2.1.2.1", 10, "c3", OneLine)}},
          {"src/b.c",
           {{"BR", "1.1.0.2"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}}},
         {"Tag T: /src/(BR2):L /src/a.c@1.1.2.1.2.1(BR2):L /src/b.c@1.1.2.1(BR):L"},
         {},
         0},
        {"a tag on two branches sprouting side by side warns and labels each file on its own branch",
         threeBranches,
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"BR3", "1.1.0.4"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine), Rev("1.1.4.1", 6, "c3", OneLine)}},
          {"src/b.c",
           {{"BR", "1.1.0.2"}, {"BR3", "1.1.0.4"}, {"T", "1.1.4.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine), Rev("1.1.4.1", 6, "c3", OneLine)}}},
         {"Tag T: /src/(BR):L /src/a.c@1.1.2.1(BR):L /src/b.c@1.1.4.1(BR3):L"},
         {},
         1},
        {"a tag only on an unmapped branch gives no label",
         {{"/src", "$/P/main"}},
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}}},
         {},
         {},
         0},
        {"a tag whose revisions are all dead gives no label",
         TrunkAndBranch(),
         {{"src/a.c", {{"T", "1.2"}}, {Dead("1.2", 5, "c2"), Rev("1.1", 0, "c1")}}},
         {},
         {},
         0},
        {"a tagged revision outside the mappings is labelled at the nearest migrated revision when "
         "no line changed in between",
         {{"/src", "$/P/main"}},
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", NoLines)}},
          {"src/b.c", {{"T", "1.1"}}, {Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/:L /src/a.c@1.1:L /src/b.c@1.1:L"},
         {{"T", "trunk"}},
         0},
        {"otherwise the label leaves the file out, with a warning",
         {{"/src", "$/P/main"}},
         {{"src/a.c",
           {{"BR", "1.1.0.2"}, {"T", "1.1.2.1"}},
           {Rev("1.1", 0, "c1"), Rev("1.1.2.1", 5, "c2", OneLine)}},
          {"src/b.c", {{"T", "1.1"}}, {Rev("1.1", 0, "c1")}}},
         {"Tag T: /src/:L /src/b.c@1.1:L"},
         {{"T", "trunk"}},
         1},
        {"the vendor branch is the one numbered 1.1.1 whatever cvs import called it, and is left out: "
         "its revision after a local change is dropped with a warning, and the release tag naming it "
         "stays on the trunk without that file, with a second warning",
         {{"/src", "$/P/main"}, {"*:/src", "$/P/{branch}"}},
         {{"src/a.c",
           {{"acme", "1.1.1"}, {"R2", "1.1.1.2"}},
           {Rev("1.2", 3, "c2", OneLine), Rev("1.1", 0, "i1"), Rev("1.1.1.2", 5, "i2", OneLine),
            Rev("1.1.1.1", 0, "i1", NoLines)}},
          {"src/b.c",
           {{"acme", "1.1.1"}, {"R2", "1.1.1.2"}},
           {Rev("1.1", 0, "i1"), Rev("1.1.1.2", 5, "i2", OneLine), Rev("1.1.1.1", 0, "i1", NoLines)}}},
         {"Tag R2: /src/:L /src/b.c@1.1.1.2:L"},
         {{"R2", "trunk"}},
         2},
    };
    for (const TagRow& row : rows) {
        SCOPED_TRACE(row.What);
        // A new fixture for each row, since the branches and tags in the store and the warning
        // count would otherwise carry over.
        PassFixture fixture(row.Mappings, row.Settings);
        const Labelled labelled = Label(fixture, row.Files);
        EXPECT_EQ(labelled.Labels, row.Expected);
        EXPECT_EQ(labelled.Map, row.ExpectedMap);
        EXPECT_EQ(labelled.Warnings, row.ExpectedWarnings);
    }
}

// Two tags at the same revision of one file: the file's label item must be one object in both
// labels, the folder's must not.
TEST(TagAnalysisTest, TagsNamingTheSameRevisionsShareLabelItemsButNotFolderItems) {
    PassFixture fixture(TrunkAndBranch());
    CVSAnalysisEngine::ChangesetList changesets;
    const Labelled labelled = Label(
        fixture,
        {{"src/a.c", {{"T1", "1.1"}, {"T2", "1.1"}}, {Rev("1.1", 0, "c1"), Rev("1.2", 5, "c2", OneLine)}}},
        &changesets);
    // Has to stop the test on failure, because the lines below take the last two changesets to be
    // T1 and T2, each with one folder and one file.
    ASSERT_EQ(labelled.Labels,
              (std::vector<std::string>{"Tag T1: /src/:L /src/a.c@1.1:L", "Tag T2: /src/:L /src/a.c@1.1:L"}));
    const auto& t1 = changesets[changesets.size() - 2]->ReadOnlyFiles();
    const auto& t2 = changesets.back()->ReadOnlyFiles();
    // Gives the first item of the wanted kind. The last return is not reached with the labels
    // asserted above, which hold both kinds.
    const auto file = [](const auto& files, bool folder) {
        for (const auto& item : files)
            if ((item->ItemType() == framework::CommonItemType::Folder) == folder)
                return item;
        return files.front();
    };
    // Pointers are compared, so this asks for the same object and not just for equal content.
    EXPECT_EQ(file(t1, false), file(t2, false));
    EXPECT_NE(file(t1, true), file(t2, true));
    // A folder item belongs to the changeset of its own label, which is why it cannot be shared.
    EXPECT_EQ(file(t1, true)->Changeset(), changesets[changesets.size() - 2]);
    // The label item is at the revision's own changeset.
    EXPECT_EQ(file(t1, false)->EffectiveChangeset(), changesets.front());
}

} // namespace
} // namespace vantrel::converters::cvs
