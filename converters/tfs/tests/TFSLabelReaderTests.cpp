#include "converters/tfs/TFSLabelReader.h"
#include "converters/tfs/tests/TFSFolderChangeExpansionTestSupport.h"

#include "platform/core/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace vantrel::converters::tfs {
namespace {

using expansiontesting::SourceHistory;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using LabelContent = std::map<std::string, int, core::ServerPathLess>;

// A label reader over a source history, with the session's label rules and a conversion history
// that records the key of every label changeset a run "migrates".
class LabelRun {
public:
    explicit LabelRun(const std::string& script, std::vector<std::string> roots = {"$/P"})
        : m_history(script, roots), m_roots(std::move(roots)) {}

    SourceHistory& History() { return m_history; }
    std::function<bool(std::string_view)> Filter;
    std::vector<std::pair<std::string, std::string>> Renames;

    TFSLabelReader Reader() {
        TFSLabelRules rules;
        rules.PassesNameFilter = Filter;
        rules.TranslateName = [this](const std::string& name) {
            for (const auto& [from, to] : Renames) {
                if (name.find(from) != std::string::npos) {
                    return core::ReplaceAll(name, from, to);
                }
            }
            return name;
        };
        rules.WasMigrated = [this](const std::string& translated) { return m_migrated.contains(translated); };
        m_translate = rules.TranslateName;
        return TFSLabelReader(m_history.Server(), m_history.Session(), rules, m_history.Expansion());
    }

    // One label pass with the given range: the label changesets built, each recorded under its
    // translated name as its group completes.
    std::vector<std::shared_ptr<TFSChangeset>> Pass(const TFSLabelRange& range) {
        auto reader = Reader();
        std::vector<std::shared_ptr<TFSChangeset>> built;
        for (const auto& label : reader.CollectLabels(m_roots)) {
            if (const auto chosen = reader.FindLabelInRange(label, range)) {
                auto changeset = reader.BuildLabelChangeset(*chosen);
                m_migrated.insert(m_translate(changeset->Name()));
                built.push_back(std::move(changeset));
            }
        }
        return built;
    }

    // What the server's label of that name and scope holds on mapped paths.
    LabelContent SourceLabel(const std::string& name, const std::string& scope) {
        LabelContent content;
        for (const auto& label : m_history.Server().QueryLabels(name, scope, {}, true)) {
            if (!core::ServerPathEquals(label.Scope, scope)) {
                continue;
            }
            for (const auto& item : label.Items) {
                if (TFSMappingHelper::FindMapping(item.ServerItem, &m_history.Session())) {
                    content[expansiontesting::Plain(item.ServerItem)] = item.ChangesetId;
                }
            }
        }
        return content;
    }

    // What labelling the changeset's items gives: a recursive item labels everything below its
    // folder at its version.
    LabelContent Labelled(const TFSChangeset& changeset) {
        LabelContent content;
        for (const auto& item : changeset.ReadOnlyFiles()) {
            if (!item->Recursive()) {
                content[expansiontesting::Plain(item->Name())] = std::stoi(item->Revision());
                continue;
            }
            for (const auto& version : m_history.Server().GetItems(
                     item->Name(), vantrel::tfs::VersionSpec::Changeset(std::stoi(item->Revision())),
                     vantrel::tfs::RecursionType::Full)) {
                content[expansiontesting::Plain(version.ServerItem)] = version.ChangesetId;
            }
        }
        return content;
    }

    const std::set<std::string>& Migrated() const { return m_migrated; }

private:
    SourceHistory m_history;
    std::vector<std::string> m_roots;
    std::set<std::string> m_migrated;
    std::function<std::string(const std::string&)> m_translate;
};

std::vector<std::string> Names(const std::vector<std::shared_ptr<TFSChangeset>>& changesets) {
    std::vector<std::string> names;
    for (const auto& changeset : changesets) {
        names.push_back(changeset->LabelName());
    }
    return names;
}

std::shared_ptr<TFSChangeset> Find(const std::vector<std::shared_ptr<TFSChangeset>>& changesets,
                                   const std::string& name) {
    for (const auto& changeset : changesets) {
        if (changeset->LabelName() == name) {
            return changeset;
        }
    }
    return nullptr;
}

TEST(LabelReader, LabelsOnASubtreeCollapseWhereTheContentAgreesAndLabelWhatTheSourceLabels) {
    LabelRun run("label-subtree.tfs", {"$/P/app"});
    const auto built = run.Pass(TFSLabelRange::ForRun(0, 0, 6));
    // OUTSIDE holds nothing mapped, so it is not in range.
    EXPECT_THAT(Names(built), ElementsAre("GONE", "MIXED", "SUB", "WIDE"));

    const struct {
        const char* Label;
        std::vector<std::string> Items;
    } rows[] = {
        {"SUB", {"$/P/app Label recursive @4"}},
        // a.txt was moved back to 3: the folder cannot stand for it, its sub-folder still can.
        {"MIXED",
         {"$/P/app Label @3", "$/P/app/a.txt Label @3", "$/P/app/lib Label recursive @5",
          "$/P/app/z.txt Label @3"}},
        // z.txt is deleted at 6, the version a.txt is labelled at: a folder label there would lose it.
        // The sub-folder is labelled at the version it was compared at.
        {"GONE",
         {"$/P/app Label @3", "$/P/app/a.txt Label @6", "$/P/app/lib Label recursive @6",
          "$/P/app/z.txt Label @3"}},
        // top.txt lies outside the mapping.
        {"WIDE", {"$/P/app/a.txt Label @4"}},
    };
    for (const auto& row : rows) {
        const auto changeset = Find(built, row.Label);
        ASSERT_TRUE(changeset) << row.Label;
        EXPECT_EQ(SourceHistory::Describe(*changeset), row.Items) << row.Label;
        EXPECT_EQ(run.Labelled(*changeset), run.SourceLabel(row.Label, "$/P")) << row.Label;
        EXPECT_EQ(changeset->Type(), framework::CommonChangesetType::Tag);
        EXPECT_EQ(changeset->Name(), row.Label);
        EXPECT_EQ(changeset->Author(), "VANTREL\\migrator");
    }
    EXPECT_EQ(Find(built, "SUB")->Comment(), "the subtree at 4");
}

// A label read a page at a time: each page holds at most the page size, the pages together label
// exactly what the source labels (no item twice), and a sub-folder whose content a page holds
// whole still stands for it.
TEST(LabelReader, ALabelOfMoreItemsThanAPageIsBuiltInPagesThatTogetherLabelWhatTheSourceLabels) {
    LabelRun run("label-subtree.tfs", {"$/P/app"});
    for (int size = 1; size <= 5; ++size) {
        auto reader = run.Reader();
        reader.SetPageSize(size);
        for (const auto& label : reader.CollectLabels({"$/P/app"})) {
            const auto chosen = reader.FindLabelInRange(label, TFSLabelRange::ForRun(0, 0, 6));
            if (!chosen) {
                continue;
            }
            SCOPED_TRACE(label.Name + " in pages of " + std::to_string(size));
            LabelContent labelled;
            std::vector<std::vector<std::string>> pages;
            reader.BuildLabelPages(*chosen, [&](const std::shared_ptr<TFSChangeset>& page) {
                EXPECT_LE(page->ReadOnlyFiles().size(), static_cast<std::size_t>(size));
                EXPECT_EQ(page->Name(), label.Name);
                EXPECT_EQ(page->LabelScope(), label.Scope);
                for (const auto& [path, version] : run.Labelled(*page)) {
                    const auto [at, added] = labelled.emplace(path, version);
                    EXPECT_TRUE(added || at->second == version) << path << " labelled at two versions";
                }
                pages.push_back(SourceHistory::Describe(*page));
            });
            EXPECT_EQ(labelled, run.SourceLabel(label.Name, "$/P"));
            if (label.Name == "SUB" && size == 2) {
                // lib starts a page of its own, so its content is there whole.
                EXPECT_EQ(pages, (std::vector<std::vector<std::string>>{
                                     {"$/P/app Label @3", "$/P/app/a.txt Label @4"},
                                     {"$/P/app/lib Label recursive @3"},
                                     {"$/P/app/z.txt Label @3"}}));
            }
        }
    }
}

TEST(LabelReader, ItemsOfOneChangesetShareOneEffectiveChangeset) {
    LabelRun run("label-subtree.tfs", {"$/P/app"});
    auto reader = run.Reader();
    const auto labels = reader.CollectLabels({"$/P/app"});
    const auto mixed =
        std::find_if(labels.begin(), labels.end(), [](const auto& l) { return l.Name == "MIXED"; });
    ASSERT_NE(mixed, labels.end());
    const auto changeset =
        reader.BuildLabelChangeset(*reader.FindLabelInRange(*mixed, TFSLabelRange::ForRun(0, 0, 6)));
    const auto& files = changeset->ReadOnlyFiles();
    ASSERT_EQ(files.size(), 4u);
    // The folder and a.txt and z.txt are all at 3.
    EXPECT_EQ(files[0]->EffectiveChangeset(), files[1]->EffectiveChangeset());
    EXPECT_EQ(files[0]->EffectiveChangeset(), files[3]->EffectiveChangeset());
    EXPECT_EQ(files[0]->EffectiveChangeset()->ChangesetId(), 3);
    EXPECT_EQ(files[2]->EffectiveChangeset()->ChangesetId(), 5);
    EXPECT_EQ(files[1]->Changeset(), changeset);
}

struct RangeCase {
    const char* Name;
    int Low;
    int End;
    int Analysed;
    std::vector<std::string> Chosen;
};

// Failures and test lists name the case, not the bytes of its members.
void PrintTo(const RangeCase& row, std::ostream* out) {
    *out << row.Name << " (low " << row.Low << ", end " << row.End << ", analysed " << row.Analysed << ")";
}

class LabelRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(LabelRangeTest, ChoosesTheLabelsWhoseMappedVersionsLieInRange) {
    const RangeCase& row = GetParam();
    LabelRun run("label-subtree.tfs", {"$/P/app"});
    EXPECT_EQ(Names(run.Pass(TFSLabelRange::ForRun(row.Low, row.End, row.Analysed))), row.Chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LabelRangeTest,
    ::testing::Values(RangeCase{"everything_analysed", 0, 0, 6, {"GONE", "MIXED", "SUB", "WIDE"}},
                      // GONE holds a version the run has not analysed yet: it waits for a later run.
                      RangeCase{"newer_than_the_analysed_mark_waits", 0, 0, 5, {"MIXED", "SUB", "WIDE"}},
                      RangeCase{"end_mark_below_the_analysed_mark", 0, 4, 6, {"SUB", "WIDE"}},
                      RangeCase{"analysed_mark_below_the_end_mark", 0, 6, 4, {"SUB", "WIDE"}},
                      RangeCase{"low_mark_leaves_out_old_labels", 5, 0, 6, {"GONE", "MIXED"}},
                      RangeCase{"nothing_analysed_yet", 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LabelReader, OneNameInTwoScopesMigratesEachLabelWithItsOwnItems) {
    LabelRun run("label-scopes.tfs", {"$/P", "$/Q"});
    auto reader = run.Reader();
    const auto labels = reader.CollectLabels({"$/P", "$/Q"});
    std::vector<std::string> found;
    for (const auto& label : labels) {
        found.push_back(label.Name + "@" + label.Scope);
    }
    // Each label once, though the nested NEST is found from $/P and the overlap query answers both.
    EXPECT_THAT(found, ElementsAre("NEST@$/P", "NEST@$/P/app", "REL@$/P", "REL@$/Q"));
    for (const auto& label : labels) {
        const auto chosen = reader.FindLabelInRange(label, TFSLabelRange::ForRun(0, 0, 5));
        ASSERT_TRUE(chosen) << label.Name << "@" << label.Scope;
        EXPECT_EQ(chosen->Scope, label.Scope);
        const auto changeset = reader.BuildLabelChangeset(*chosen);
        EXPECT_EQ(run.Labelled(*changeset), run.SourceLabel(label.Name, label.Scope))
            << label.Name << "@" << label.Scope;
        EXPECT_FALSE(run.Labelled(*changeset).empty());
    }
}

TEST(LabelReader, ALabelFoundUnderTwoRootsIsReadOnce) {
    LabelRun run("label-subtree.tfs", {"$/P/app"});
    const auto labels = run.Reader().CollectLabels({"$/P/app", "$/P/app/lib", "$/P"});
    std::vector<std::string> names;
    for (const auto& label : labels) {
        names.push_back(label.Name);
    }
    EXPECT_THAT(names, ElementsAre("GONE", "MIXED", "OUTSIDE", "SUB", "WIDE"));
}

TEST(LabelReader, FiltersAndTheMigratedKeyDecideWhatIsCollected) {
    LabelRun run("label-moved.tfs");
    // An include filter and an exclude filter over wildcard-like names.
    run.Filter = [](std::string_view name) {
        return !core::StartsWith(name, "keep-") &&
               (core::StartsWith(name, "REL") || core::StartsWith(name, "beta") ||
                core::StartsWith(name, "NEXT"));
    };
    run.Renames = {{"beta", "rc"}};

    // First run, changesets up to 4 analysed.
    const auto first = run.Pass(TFSLabelRange::ForRun(0, 0, 4));
    EXPECT_THAT(Names(first), ElementsAre("beta-1", "REL"));
    EXPECT_EQ(run.Labelled(*Find(first, "REL")), (LabelContent{{"$/P/a.txt", 3}, {"$/P/b.txt", 3}}));
    // Recorded under the translated name, as the group is named.
    EXPECT_EQ(run.Migrated(), (std::set<std::string>{"REL", "rc-1"}));

    // Between the runs: a new version, REL moved onto it, NEXT created on it.
    run.History().Apply("label-moved-later.tfs");
    // The second run's label pass before its analysis reached 5: NEXT waits.
    EXPECT_THAT(Names(run.Pass(TFSLabelRange::ForRun(0, 0, 4))), IsEmpty());
    // Once 5 is analysed, only NEXT migrates: REL and the renamed beta-1 are recognised as migrated.
    const auto second = run.Pass(TFSLabelRange::ForRun(0, 0, 5));
    EXPECT_THAT(Names(second), ElementsAre("NEXT"));
    EXPECT_EQ(run.Labelled(*second.front()), (LabelContent{{"$/P/a.txt", 5}}));
    // A third run migrates nothing again.
    EXPECT_THAT(Names(run.Pass(TFSLabelRange::ForRun(0, 0, 5))), IsEmpty());
}

TEST(LabelReader, AVersionShowingAnItemAboveTheRangeFirstIsNeverChosen) {
    // REL holds a.txt@5 (above a range ending at 4) and b.txt@3 (in range): it is not chosen.
    LabelRun run("label-moved.tfs");
    run.History().Apply("label-moved-later.tfs");
    auto reader = run.Reader();
    for (const auto& label : reader.CollectLabels({"$/P"})) {
        if (label.Name == "REL") {
            EXPECT_FALSE(reader.FindLabelInRange(label, TFSLabelRange::ForRun(0, 4, 5)));
            EXPECT_TRUE(reader.FindLabelInRange(label, TFSLabelRange::ForRun(0, 5, 5)));
        }
    }
}

} // namespace
} // namespace vantrel::converters::tfs
