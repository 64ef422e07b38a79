// Label discovery over a fixture store, each mode and its rows: no labels with None, the labels
// of each view read through their configurations (the description's date, a revision label, a
// complete mapped folder labelled as one recursive item, a label met again in a child view), and
// the labels attached to items (FileBased).

#include "converters/starteam/tests/StarTeamProviderRig.h"
#include "platform/core/Files.h"
#include "platform/core/testing/ScopedZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vantrel::converters::starteam {
namespace {

using framework::CommonChangesetType;
using testing::ProviderRig;
using LabelMode = StarTeamAnalysisProvider::LabelDiscoveryModeType;

// "NAME@TIME: ITEM[ R] ...; " per Tag changeset, in list order; items below \Proj, view names
// other than the root's in front.
std::string Labels(StarTeamAnalysisProvider& provider) {
    // Flattens the tags into one string so that a row can state its whole expected outcome, and a
    // missing, extra or misplaced label shows up in a single comparison.
    std::string text;
    for (const auto& changeset : provider.Changesets()) {
        if (changeset->Type() != CommonChangesetType::Tag)
            continue;
        // In an ISO text the time starts at index 11 and takes 8 characters: 2021-01-01T12:00:00Z
        // gives 12:00:00.
        text += changeset->Name() + "@" + changeset->Date().ToIsoString().substr(11, 8) + ":";
        std::vector<std::string> items;
        for (const auto& item : changeset->ReadOnlyFiles()) {
            // Cuts the six characters of "\Proj\", so "\Proj\src\keep.txt" becomes "src\keep.txt".
            // A name shorter than six characters, such as the root "\Proj" itself, would make
            // substr throw.
            items.push_back((item->Branch() == "Proj" ? std::string() : item->Branch() + ":") +
                            item->Name().substr(6) + (item->Recursive() ? " R" : ""));
            // A non-fatal check, as the ASSERT forms cannot be used in a function that returns a
            // value. Each tagged item must lead to a change.
            EXPECT_TRUE(item->EffectiveChangeset()) << item->Name();
        }
        // Items are sorted because their order within a tag is not under test; the order of the
        // tags is, and stays as the provider gave it.
        std::sort(items.begin(), items.end());
        for (const std::string& item : items)
            text += " " + item;
        text += "; ";
    }
    return text;
}

TEST(LabelDiscovery, EachModeGivesItsTagChangesets) {
    // The description of "third" holds a local time: New York, summer time.
    const core::testing::ScopedZone zone("America/New_York");
    struct Row {
        const char* What;
        LabelMode Mode;
        std::vector<toolkit::Setting> Settings;
        std::string Labels;
        // Messages that name a label and keep.txt.
        int Warnings;
        // Lines added after the fixture's text, used to make the store fail for one file.
        std::string Extra = {};
    };
    // The rows are best read in pairs. Without the optimisation "third" lists src and
    // src\keep.txt, and with it the two collapse into "src R". "second" stays itemised either way:
    // it lacks src\sub\x.txt and src\sub\y.txt, which "first" has, so its src is not complete.
    // When the history of keep.txt fails, the file drops out of three labels, hence three
    // warnings.
    const Row rows[] = {
        {"None: no labels", LabelMode::None, {}, "", 0},
        {"view labels: complete mapped folders labelled whole, a description's date, a revision label per "
         "file",
         LabelMode::LabelViewBased,
         {},
         "first@08:11:31: outer\\inner R src R; second@08:15:00: outer\\inner src src\\gone.txt "
         "src\\keep.txt "
         "src\\sub; third@08:25:41: src R; ",
         0},
        {"view labels without the label optimisation",
         LabelMode::LabelViewBased,
         {{"DisableOptimizations", "Labels"}},
         "first@08:11:31: outer\\inner outer\\inner\\deep.txt src src\\gone.txt src\\keep.txt src\\sub "
         "src\\sub\\x.txt src\\sub\\y.txt; second@08:15:00: outer\\inner src src\\gone.txt src\\keep.txt "
         "src\\sub; third@08:25:41: src src\\keep.txt; ",
         0},
        {"a file whose history was passed over is no analysed revision: left out of its labels with a "
         "warning",
         LabelMode::LabelViewBased,
         {{"AutomaticErrorPromptAction", "Ignore"}, {"DisableOptimizations", "Labels"}},
         "first@08:11:31: outer\\inner outer\\inner\\deep.txt src src\\gone.txt src\\sub src\\sub\\x.txt "
         "src\\sub\\y.txt; second@08:15:00: outer\\inner src src\\gone.txt src\\sub; third@08:25:41: src; ",
         3,
         "fail history Proj:src/keep.txt\n"},
        {"attached labels: two files of one label in one Tag",
         LabelMode::FileBased,
         {{"DisableOptimizations", "Labels"}},
         "first@08:12:00: outer\\inner outer\\inner\\deep.txt src src\\gone.txt src\\keep.txt src\\sub "
         "src\\sub\\x.txt src\\sub\\y.txt; second@08:15:00: src\\gone.txt src\\keep.txt; "
         "third@08:26:00: src src\\keep.txt; ",
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // Copied because the row is const and each run needs one more setting.
        auto settings = row.Settings;
        settings.push_back({"DisableConsolidation", "true"});
        ProviderRig rig(
            core::ReadFile(testing::FixturePath("deletes-and-labels.st")) + row.Extra,
            {{"Proj:\\Proj\\src", "$/T/main", false}, {"Proj:\\Proj\\outer\\inner", "$/T/inner", false}},
            settings);
        // Mode and user must be set before Analyze, which does the discovery.
        rig.provider->LabelDiscoveryMode = row.Mode;
        rig.provider->LabelUserMapping = "release";
        // A failure here leaves the whole test, so the rows after it do not run.
        ASSERT_TRUE(rig.provider->Analyze());
        EXPECT_EQ(Labels(*rig.provider), row.Labels);
        int named = 0;
        // Counts only warnings whose context is one of the three labels, so that another message
        // about keep.txt, such as one on its failed history, does not disturb the number.
        for (const auto& message : rig.Messages())
            named += message.Type == "Warning" && message.Text.find("keep.txt") != std::string::npos &&
                             (message.Context == "first" || message.Context == "second" ||
                              message.Context == "third")
                         ? 1
                         : 0;
        EXPECT_EQ(named, row.Warnings);
        // The user mapped for labels must be the author of each tag; the row without labels has
        // nothing to check here.
        for (const auto& changeset : rig.provider->Changesets())
            if (changeset->Type() == CommonChangesetType::Tag)
                EXPECT_EQ(changeset->Author(), "release");
    }
}

TEST(LabelDiscovery, ALabelNameMetAgainInAChildViewReplacesTheParentsWithAWarning) {
    // The discovery mode is left at its default, which already yields view labels.
    ProviderRig rig(core::ReadFile(testing::FixturePath("deletes-and-labels.st")),
                    {{"Proj:\\Proj\\src", "$/T/main", false}, {"Dev:\\Proj\\src", "$/T/dev", false}},
                    {{"DisableConsolidation", "true"}, {"DisableOptimizations", "All"}});
    ASSERT_TRUE(rig.provider->Analyze());
    const std::string labels = Labels(*rig.provider);
    // In the parent view "first" is dated 08:11:31, so 08:19:00 together with an item prefixed
    // "Dev:" shows that the child's label took its place.
    EXPECT_NE(labels.find("first@08:19:00: Dev:"), std::string::npos) << labels;
    int named = 0;
    // The warning has to name both views, since a user must be able to tell which label was given
    // up for which.
    for (const auto& message : rig.Messages())
        named += message.Context == "first" && message.Text.find("Dev") != std::string::npos &&
                         message.Text.find("Proj") != std::string::npos
                     ? 1
                     : 0;
    EXPECT_EQ(named, 1);
}

} // namespace
} // namespace vantrel::converters::starteam
