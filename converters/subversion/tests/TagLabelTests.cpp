// Tags become labels: the Label and DeleteLabel items of each tag changeset of a revision, named
// by the mapped items the tag holds at the revisions it holds them; branches from tags.
#include "converters/subversion/tests/AnalysisRig.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

using Lines = std::vector<std::string>;

// "tag: kind path@revision" with "R" after a recursive folder's kind, in the order the label
// actions run.
Lines Labelled(AnalysisRig& rig, int revision) {
    Lines lines;
    for (const auto& tag : rig.Engine->ConvertedChangeset(revision).TagChangesets) {
        for (const auto& item : tag->GetOrderedFiles()) {
            const auto effective = item->EffectiveChangeset();
            lines.push_back(tag->Name() + ": " + std::to_string(framework::ToInt(item->ChangeKind())) +
                            (item->Recursive() ? "R " : " ") + item->Name() + "@" +
                            (effective ? std::to_string(effective->Revision()) : item->Revision()));
        }
    }
    return lines;
}

struct Row {
    const char* What;
    int Revision;
    Lines Labels;
    Lines Items = {};
};

const std::vector<toolkit::VersionControlMapping> TrunkAndBranches = {Mapping("/trunk", "$/P/trunk"),
                                                                      Mapping("/branches", "$/P/branches")};

// tags.dump: trunk tagged as v1, changed inside the tag after its creation, tagged again from the
// tag, branched from, deleted and made again; a tag of a mixed-revision working copy, a tag from
// two sources, a nested release tag, a tag of an unmapped folder and a branch from it.
// Kinds: 1024 Label, 2048 DeleteLabel; 1 Add, 2 Branch.
TEST(TagLabels, EachChangeInATagFolderLabelsWhatTheTagHolds) {
    AnalysisRig rig("tags.dump", TrunkAndBranches, {{"TagFolders", "/tags"}});
    const std::vector<Row> rows = {
        {"a copy of trunk: one recursive label item at the copy's source revision",
         3,
         {"v1: 1024R /trunk@2"}},
        {"a file copied in after the creation", 5, {"v1: 1024 /trunk/n.txt@4"}},
        {"a sub-folder replaced: what it held leaves first",
         6,
         {"v1: 2048R /trunk/d@2", "v1: 1024R /trunk/d@4"}},
        {"a file deleted", 7, {"v1: 2048 /trunk/a.txt@2"}},
        {"a file changed inside the tag: no label change", 8, {}},
        // v1 deleted a.txt and replaced d: the copy of v1 holds neither trunk's a.txt nor its
        // first d, and its folder is labelled alone, not with all of trunk.
        {"a tag of the tag after changes inside it",
         9,
         {"v2: 1024 /trunk@2", "v2: 1024R /trunk/d@4", "v2: 1024 /trunk/n.txt@4"}},
        {"a branch from the tag: each part from its own source, the changed file with an edit",
         10,
         {},
         {"1 /branches/fromtag", "2R /branches/fromtag/d <- /trunk/d@4",
          "10 /branches/fromtag/n.txt <- /trunk/n.txt@4"}},
        {"the tag deleted: its items leave the label",
         11,
         {"v2: 2048R /trunk/d@4", "v2: 2048 /trunk/n.txt@4", "v2: 2048R /trunk@2"}},
        {"the tag made again under its name", 12, {"v2: 1024R /trunk@10"}, {"8 /trunk/a.txt"}},
        {"a tag of a mixed-revision working copy",
         13,
         {"mix: 1024R /trunk@12", "mix: 2048 /trunk/a.txt@12", "mix: 2048 /trunk/d/g.txt@12",
          "mix: 1024 /trunk/a.txt@1"}},
        {"a tag from two sources", 14, {"two: 1024R /trunk/d@13", "two: 1024 /branches/fromtag/n.txt@13"}},
        {"a folder made inside the tag folder without a copy", 16, {}},
        {"a nested tag takes the first folder's name", 17, {"release: 1024R /trunk@15"}},
        {"a tag of an unmapped folder labels nothing", 18, {}},
        {"a branch from that tag: adds", 19, {}, {"1 /branches/fromother", "1 /branches/fromother/o.txt"}},
        {"the tag folder deleted: every tag in it leaves its label",
         20,
         {"mix: 2048R /trunk@12", "mix: 2048 /trunk/a.txt@1", "release: 2048R /trunk@15",
          "two: 2048R /trunk/d@13", "two: 2048 /branches/fromtag/n.txt@13", "v1: 2048R /trunk/d@4",
          "v1: 2048 /trunk/n.txt@4", "v1: 2048R /trunk@2", "v2: 2048R /trunk@10"}},
        {"the tag folder made again with a tag", 22, {"v3: 1024R /trunk@21"}},
        {"a whole tag replaced: what it held leaves, then what it holds now",
         23,
         {"v3: 2048R /trunk@21", "v3: 1024R /trunk@4"}},
        {"a branch from a revision that only changed tags", 25, {}, {"2R /branches/from23 <- /trunk@23"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.What) + " (r" + std::to_string(row.Revision) + ")");
        EXPECT_EQ(Labelled(rig, row.Revision), row.Labels);
        EXPECT_EQ(rig.Classified(row.Revision), row.Items);
    }
    // The rig builds every revision as the converted-changeset table builds one again, which
    // reports nothing: what a revision reports was reported when the run analysed it (see
    // TagMigrationTests).
    const std::string messages = core::ReadFile(rig.Session->MessageLog()->MessagesPath());
    EXPECT_EQ(messages.find("/tags/v1/n.txt"), std::string::npos) << messages;
}

TEST(TagLabels, TheLabelNameFollowsTheTagPathSettingAndTheNameFilter) {
    const struct {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Settings;
        Lines Labels;
    } rows[] = {
        {"the whole nested path", {{"IncludeTagPathInLabelName", "true"}}, {"release-1.0: 1024R /trunk@15"}},
        {"a name the filter leaves out", {{"ExcludeLabels", "^rel"}}, {}},
        {"a renamed label", {{"RenameLabels", "release:rel"}}, {"rel: 1024R /trunk@15"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        auto settings = row.Settings;
        settings.emplace_back("TagFolders", "/tags");
        AnalysisRig rig("tags.dump", TrunkAndBranches, settings);
        // The framework renames a tag changeset's label as it processes it.
        for (const auto& tag : rig.Engine->ConvertedChangeset(17).TagChangesets) {
            rig.Engine->Process(tag);
        }
        EXPECT_EQ(Labelled(rig, 17), row.Labels);
    }
}

// tag-folders.dump: tags named only through a folder above them (see make-fixtures.sh).
TEST(TagLabels, TagsBelowADeletedReplacedOrCopiedFolderFollowIt) {
    const struct {
        const char* What;
        bool WholePath;
        int Revision;
        Lines Labels;
    } rows[] = {
        {"the folder of nested tags deleted: each nested tag leaves its label",
         true,
         6,
         {"rel-1.0: 2048R /trunk@2", "rel-2.0: 2048R /trunk@4"}},
        {"the tag folder replaced without a copy: its tag leaves, then holds the new copy",
         true,
         8,
         {"v1: 2048R /trunk@4", "v1: 1024R /trunk@7"}},
        {"the same with the first folder's name", false, 8, {"v1: 2048R /trunk@4", "v1: 1024R /trunk@7"}},
        {"the tag folder replaced by its older self: each tag holds what it held then",
         true,
         10,
         {"v1: 2048R /trunk@7", "v1: 1024R /trunk@4", "v2: 2048R /trunk/d@8", "rel-1.0: 1024R /trunk@2",
          "rel-2.0: 1024R /trunk@4"}},
        {"the same with the first folder's name",
         false,
         10,
         {"v1: 2048R /trunk@7", "v1: 1024R /trunk@4", "v2: 2048R /trunk/d@8", "rel: 1024R /trunk@4",
          "rel: 1024R /trunk@2"}},
        {"a nested tag replaced", true, 11, {"rel-1.0: 2048R /trunk@2", "rel-1.0: 1024R /trunk@10"}},
        {"the folder of nested tags copied: each nested tag is copied",
         true,
         12,
         {"old-1.0: 1024R /trunk@10", "old-2.0: 1024R /trunk@4"}},
        {"the tag folder deleted: every nested tag leaves its label",
         true,
         13,
         {"old-1.0: 2048R /trunk@10", "old-2.0: 2048R /trunk@4", "rel-1.0: 2048R /trunk@10",
          "rel-2.0: 2048R /trunk@4", "v1: 2048R /trunk@4"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.What) + " (r" + std::to_string(row.Revision) + ")");
        AnalysisRig rig(
            "tag-folders.dump", {Mapping("/trunk", "$/P/trunk")},
            {{"TagFolders", "/tags"}, {"IncludeTagPathInLabelName", row.WholePath ? "true" : "false"}});
        EXPECT_EQ(Labelled(rig, row.Revision), row.Labels);
    }
}

TEST(TagLabels, ATagSourceWithoutHistoryIsAnErrorNamingPathAndRevision) {
    AnalysisRig rig("tags.dump", TrunkAndBranches, {{"TagFolders", "/tags"}});
    const auto changeset = rig.Engine->ConvertedChangeset(2).Changeset;
    try {
        rig.Engine->ResolveTagContents(changeset, "v1", "/branches/x", "/tags/v1", 2,
                                       framework::CommonChangeKind::Branch);
        FAIL() << "no error";
    } catch (const toolkit::MigrationException& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("/tags/v1"), std::string::npos) << text;
        EXPECT_NE(text.find("revision 2"), std::string::npos) << text;
    }
}

// A tag whose contents are rebuilt item by item can be large: a revision that only makes such a
// tag is not kept among the recently converted revisions, where it would crowd out the others.
TEST(TagLabels, ARevisionThatOnlyMakesATagOfMoreThanAThousandItemsIsNotKept) {
    svn::test::DumpWriter dump;
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", svn::test::DumpWriter::DateOf(1), "Lay out");
    dump.AddDir("trunk");
    dump.AddDir("tags");
    for (int f = 0; f < 1002; ++f) {
        dump.AddFile("trunk/f" + std::to_string(f) + ".txt", "x\n");
    }
    dump.Revision(2, "bob", svn::test::DumpWriter::DateOf(2), "Tag");
    dump.Copy("tags/a", "trunk", 1);
    dump.Revision(3, "alice", svn::test::DumpWriter::DateOf(3), "Delete a file of the tag");
    dump.Delete("tags/a/f0.txt");
    dump.Revision(4, "bob", svn::test::DumpWriter::DateOf(4), "Tag the tag");
    dump.Copy("tags/b", "tags/a", 3);
    AnalysisRig rig(dump.Text(), {Mapping("/trunk", "$/P/trunk")}, {{"TagFolders", "/tags"}});
    const auto small = rig.Engine->ConvertedChangeset(2);
    ASSERT_EQ(small.TagChangesets.size(), 1u);
    const std::size_t kept = rig.Engine->ConvertedChangesetCount();
    const auto large = rig.Engine->ConvertedChangeset(4);
    ASSERT_EQ(large.TagChangesets.size(), 1u);
    EXPECT_EQ(large.TagChangesets.front()->ReadOnlyFiles().size(), 1002u) << "the folder and 1001 files";
    EXPECT_EQ(rig.Engine->ConvertedChangesetCount(), kept);
}

} // namespace
} // namespace vantrel::converters::subversion::test
