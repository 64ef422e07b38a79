// Labels tied to the analysed changes: labelled revisions linked to the change that made them,
// one name met in two views, and the Tag changesets rebuilt after consolidation.

#include "converters/starteam/tests/StarTeamProviderRig.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;
using testing::OneItem;
using testing::ProviderRig;

// Drives the provider's three label steps directly, each on changes built in memory, so no
// analysis has to run first. Linking takes the items of a label and finds the change behind each
// revision, merging gathers the labels of one view after another under their names, and the last
// step appends the gathered labels to a finished changeset list. Because nothing has been
// analysed, a test must fill in what a step reads beforehand: the processed ids, the id map or the
// label map. The one-line store only gives the rig a project to open.
const char* const Store = "user ann \"Ann\" password=ann-pw\nproject Proj\n";

// Sets the tie in both directions, the item's changeset and the tag's file list, since the tests
// read a label from either end.
std::shared_ptr<StarTeamChangeset> Tag(const std::string& name, const std::string& date,
                                       std::vector<StarTeamAnalysisProvider::ItemPtr> items) {
    auto tag = std::make_shared<StarTeamChangeset>();
    tag->SetType(CommonChangesetType::Tag);
    tag->SetName(name);
    tag->SetDate(core::DateTime::ParseIso(date));
    for (auto& item : items) {
        item->SetChangeset(tag);
        tag->Files().push_back(item);
    }
    return tag;
}

// Gives an item as a label states it: a revision with change kind None, lifted out of the one-item
// changeset that OneItem wraps around it. The default date is noon, the label time used in most
// cases here, and says nothing about when the revision was made.
StarTeamAnalysisProvider::ItemPtr Revision(const std::string& view, const std::string& name, int id,
                                           const std::string& revision,
                                           const std::string& date = "2021-01-01T12:00:00Z",
                                           CommonItemType type = CommonItemType::File) {
    return OneItem(date, view, name, id, CommonChangeKind::None, type, revision)->Files().front();
}

TEST(LabelLinking, EachLabelledRevisionIsLinkedToItsChangeOrLeftOut) {
    ProviderRig rig(Store, {{"Main:\\Proj", "$/T/main", false}});
    auto& provider = *rig.provider;
    auto first = OneItem("2021-01-01T10:00:00Z", "Main", "\\Proj\\a.txt", 1, CommonChangeKind::Add);
    auto second = OneItem("2021-01-01T11:00:00Z", "Main", "\\Proj\\a.txt", 1, CommonChangeKind::Edit,
                          CommonItemType::File, "1.1");
    auto other = OneItem("2021-01-01T10:30:00Z", "Main", "\\Proj\\b.txt", 2, CommonChangeKind::Add);
    auto folder = OneItem("2021-01-01T09:00:00Z", "Main", "\\Proj\\src", 3, CommonChangeKind::Add,
                          CommonItemType::Folder);
    auto late = OneItem("2021-01-01T13:00:00Z", "Main", "\\Proj\\c.txt", 4, CommonChangeKind::Add);
    // In date order from 09:00 to 13:00; the label time used below is 12:00, so only the last
    // change lies after it.
    const StarTeamAnalysisProvider::ChangesetList changes = {folder, first, other, second, late};
    // Id 5 is left out on purpose: an item of the label that was never processed has no change to
    // be linked to.
    for (int id : {1, 2, 4})
        provider.ProcessedFiles()[id] = true;
    provider.ProcessedFolders()[3] = true;
    // The folder is found through the id map only (its name there differs from the label's).
    provider.IdMap().AddEntry(3, -1, "\\Proj\\src", folder->Date(), folder);

    auto a = Revision("Main", "\\Proj\\a.txt", 1, "1.0");
    auto b = Revision("Main", "\\Proj\\b.txt", 2, "1.0");
    auto src = Revision("Main", "\\Proj\\source", 3, "1.0", "2021-01-01T12:00:00Z", CommonItemType::Folder);
    auto unanalysed = Revision("Main", "\\Proj\\d.txt", 5, "1.0");
    // The id is processed and the revision exists, but its only change is from 13:00, an hour
    // after the label.
    auto afterTheLabel = Revision("Main", "\\Proj\\c.txt", 4, "1.0");
    StarTeamAnalysisProvider::ItemList items = {a, b, src, unanalysed, afterTheLabel};
    StarTeamAnalysisProvider::LinkKeyMap keys;
    const auto time = core::DateTime::ParseIso("2021-01-01T12:00:00Z");
    // The return value holds the items for which no change was found; the others are linked in
    // place. The key map is kept for the second call below.
    const auto unlinked = provider.LinkItemsToChangesets(items, changes, time, &keys, false);
    EXPECT_EQ(unlinked, (StarTeamAnalysisProvider::ItemList{unanalysed, afterTheLabel}));
    // Both changes of a.txt precede the label, so the date alone would pick the 11:00 edit;
    // revision 1.0 leads to the 10:00 add.
    EXPECT_EQ(a->EffectiveChangeset(), first);
    EXPECT_EQ(b->EffectiveChangeset(), other);
    EXPECT_EQ(src->EffectiveChangeset(), folder);

    // A second label of the view holding the same revisions gets the items already linked.
    auto a2 = Revision("Main", "\\Proj\\a.txt", 1, "1.0");
    auto afterAgain = Revision("Main", "\\Proj\\c.txt", 4, "1.0");
    // Same file id as a2 but revision 1.1, so the link remembered for 1.0 must not be reused for
    // it.
    auto newer = Revision("Main", "\\Proj\\a.txt", 1, "1.1");
    StarTeamAnalysisProvider::ItemList again = {a2, afterAgain, newer};
    const auto unlinkedAgain = provider.LinkItemsToChangesets(again, changes, time, &keys, false);
    EXPECT_EQ(unlinkedAgain, (StarTeamAnalysisProvider::ItemList{afterAgain}));
    // The lists hold pointers, so this checks identity: a2 has given way to the very item a of the
    // first label, which now stands at the end. The unlinked item stays in the list as well; the
    // call only reports it.
    EXPECT_EQ(again, (StarTeamAnalysisProvider::ItemList{afterAgain, newer, a}));
    EXPECT_EQ(newer->EffectiveChangeset(), second);
}

TEST(LabelLinking, ANameMetAgainInALaterViewReplacesTheEarlierWithAWarning) {
    ProviderRig rig(Store, {{"Main:\\Proj", "$/T/main", false}, {"Dev:\\Proj", "$/T/dev", false}});
    auto& provider = *rig.provider;
    StarTeamAnalysisProvider::LabelMap main = {
        {"rel-1", Tag("rel-1", "2021-01-01T12:00:00Z", {Revision("Main", "\\Proj\\a.txt", 1, "1.0")})},
        {"only-main",
         Tag("only-main", "2021-01-01T12:00:00Z", {Revision("Main", "\\Proj\\a.txt", 1, "1.0")})}};
    provider.MergeViewLabels("Main", main);
    // Two labels of one view may hold the same file revision; only a repeated label name is worth
    // a warning.
    EXPECT_EQ(rig.Warnings(), 0);
    StarTeamAnalysisProvider::LabelMap dev = {
        {"rel-1", Tag("rel-1", "2021-01-01T13:00:00Z", {Revision("Dev", "\\Proj\\a.txt", 9, "1.0.1.0")})}};
    provider.MergeViewLabels("Dev", dev);
    // Three labels went in and two names remain: rel-1 now comes from Dev, while only-main is
    // untouched by the second merge.
    ASSERT_EQ(provider.LabelChangesets().size(), 2u);
    EXPECT_EQ(provider.LabelChangesets()["rel-1"], dev["rel-1"]);
    const auto messages = rig.Messages();
    // Stops the test on any other count, because the lines below index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, "Warning");
    EXPECT_EQ(messages[0].Phase, "Analysis");
    EXPECT_EQ(messages[0].Context, "rel-1");
    EXPECT_NE(messages[0].Text.find("Main"), std::string::npos) << messages[0].Text;
    EXPECT_NE(messages[0].Text.find("Dev"), std::string::npos) << messages[0].Text;
}

TEST(LabelLinking, AfterConsolidationEachLabelPointsAtTheChangesThatMadeItsRevisions) {
    ProviderRig rig(Store, {{"Main:\\Proj", "$/T/main", false}});
    auto& provider = *rig.provider;
    // Consolidated changes: a.txt 1.0 with b.txt, then a.txt 1.1 alone, and a.txt renamed later.
    auto together = OneItem("2021-01-01T10:00:00Z", "Main", "\\Proj\\a.txt", 1, CommonChangeKind::Add);
    auto bFile =
        OneItem("2021-01-01T10:00:00Z", "Main", "\\Proj\\b.txt", 2, CommonChangeKind::Add)->Files().front();
    // The file comes out of a changeset of its own, so its back link has to be moved as well as
    // the file being listed in the new one.
    bFile->SetChangeset(together);
    together->Files().push_back(bFile);
    auto edit = OneItem("2021-01-01T11:00:00Z", "Main", "\\Proj\\a.txt", 1, CommonChangeKind::Edit,
                        CommonItemType::File, "1.1");
    auto& ids = provider.IdMap();
    // File 1 gets two entries, at 10:00 and 11:00, so the lookup has to choose between them; file
    // 2 has just one.
    ids.AddEntry(1, -1, "\\Proj\\a.txt", together->Date(), together);
    ids.AddEntry(2, -1, "\\Proj\\b.txt", together->Date(), together);
    ids.AddEntry(1, -1, "\\Proj\\a.txt", edit->Date(), edit);
    StarTeamAnalysisProvider::ChangesetList list = {together, edit};

    // A view label after both changes; a revision label holding the older revision of a.txt; a
    // label of an item the analysis never met, which is left with nothing and not appended.
    provider.LabelChangesets()["view"] =
        Tag("view", "2021-01-01T12:00:00Z",
            {Revision("Main", "\\Proj\\a.txt", 1, "1.1"), Revision("Main", "\\Proj\\b.txt", 2, "1.0")});
    provider.LabelChangesets()["old"] =
        Tag("old", "2021-01-01T11:30:00Z", {Revision("Main", "\\Proj\\a.txt", 1, "1.0")});
    provider.LabelChangesets()["empty"] =
        Tag("empty", "2021-01-01T11:45:00Z", {Revision("Main", "\\Proj\\z.txt", 77, "1.0")});
    provider.AddLabelChangesets(list);

    // Two changes plus two labels: the one whose only item found no change is not appended. The
    // label of 11:30 comes before that of 12:00, although it was registered later.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2]->Name(), "old");
    EXPECT_EQ(list[3]->Name(), "view");
    const auto& old = list[2]->ReadOnlyFiles();
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0]->ChangeKind(), CommonChangeKind::Label);
    EXPECT_EQ(old[0]->Changeset(), list[2]);
    // Revision dated this item 12:00 while its tag is from 11:30, so equal dates show that the
    // item took over the tag's.
    EXPECT_EQ(old[0]->Date(), list[2]->Date());
    EXPECT_EQ(old[0]->EffectiveChangeset(), together) << "the labelled revision's change, not the latest";
    const auto& view = list[3]->ReadOnlyFiles();
    ASSERT_EQ(view.size(), 2u);
    // One label, two origins: a.txt at 1.1 leads to the 11:00 edit, b.txt at 1.0 to the 10:00
    // change it shared with a.txt.
    for (const auto& item : view)
        EXPECT_EQ(item->EffectiveChangeset(), item->ItemId == 1 ? edit : together) << item->Name();
}

} // namespace
} // namespace vantrel::converters::starteam
