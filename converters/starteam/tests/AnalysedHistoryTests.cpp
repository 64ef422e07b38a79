// The StarTeam fields of the analysed-history file, the replay of a saved history, and the
// consolidation cut at labels.

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamProviderRig.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel::converters::starteam {
namespace {

using framework::CommonChangeKind;
using framework::CommonItemType;
using testing::StarTeamTestStore;

// Saves hand-made changesets to a history file, loads them back and compares the result, then asks
// the provider directly whether a label closes an open changeset. OpenProvider makes the loading
// and close-out calls public so the tests can reach them, and One builds their input. The fixture
// gives each test its own store, endpoint, session and provider; the session is attached to the
// endpoint before the provider is built from both.
class OpenProvider : public StarTeamAnalysisProvider {
public:
    using StarTeamAnalysisProvider::LoadChangesets;
    using StarTeamAnalysisProvider::ShouldCloseOutChangeset;
    using StarTeamAnalysisProvider::StarTeamAnalysisProvider;
};

// A one-item changeset whose view version is not the default one, so a field the history file
// drops shows.
std::shared_ptr<StarTeamChangeset> One(const char* date, const std::string& view, const std::string& name,
                                       int itemId, CommonChangeKind kind,
                                       CommonItemType type = CommonItemType::File) {
    auto changeset = testing::OneItem(date, view, name, itemId, kind, type);
    // The round-trip test searches the saved text for this number in a viewVersion element, so
    // another value here must be changed there too.
    changeset->Files().front()->ViewVersion = 3;
    return changeset;
}

class AnalysedHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project has to be in the store before an endpoint is asked for by its name on the
        // next line.
        store.Apply("user ann \"Ann\" password=ann-pw\nproject Proj\n");
        endpoint = store.Endpoint("Proj");
        endpoint->AttachSession(&session);
        session.SetConsoleOutput(false);
        provider = std::make_unique<OpenProvider>(*endpoint, "Proj", session);
    }
    // Takes the session's address back out of the endpoint while both still exist.
    void TearDown() override { endpoint->AttachSession(nullptr); }

    // Members are destroyed in reverse order, so the provider goes first, then the endpoint and
    // session it was built from, and the store last.
    StarTeamTestStore store;
    StarTeamVersionControlSession session;
    std::unique_ptr<StarTeamProvider> endpoint;
    std::unique_ptr<OpenProvider> provider;
};

TEST_F(AnalysedHistoryTest, ItemsRoundTripWithTheirIdsTypeAndViewVersion) {
    const std::string path = store.Folder() + "/history.xml";
    provider->SaveChangesets(path, {One("2021-01-01T10:00:00Z", "Main", "Proj\\src", 7, CommonChangeKind::Add,
                                        CommonItemType::Folder)});
    auto loaded = provider->LoadChangesets(path);
    ASSERT_EQ(loaded.size(), 1u);
    const StarTeamHistoryItem& item = *loaded[0]->ReadOnlyFiles().at(0);
    EXPECT_EQ(item.ItemId, 7);
    EXPECT_EQ(item.ItemType(), CommonItemType::Folder);
    // 1007 and 2007 lie 1000 and 2000 above the item ID 7. One does not set them itself; it adds
    // only the view version.
    EXPECT_EQ(item.ObjectId, 1007);
    EXPECT_EQ(item.RootObjectId, 2007);
    EXPECT_EQ(item.ViewVersion, 3);
    EXPECT_EQ(item.DotNotation, "1.0");
    EXPECT_EQ(item.ParentFolderId, -1);
    // A file written without view versions still loads; its items have view version 0.
    const std::string text = core::ReadFile(path);
    const std::string old = core::ReplaceAll(text, "<viewVersion>3</viewVersion>", "");
    // Proves that the element was really in the file and is gone now; otherwise the check below
    // would say nothing about a missing view version.
    ASSERT_NE(old, text);
    core::WriteFileAtomically(path, old);
    EXPECT_EQ(provider->LoadChangesets(path).at(0)->ReadOnlyFiles().at(0)->ViewVersion, 0);
}

TEST_F(AnalysedHistoryTest, AReplayTurnsBranchesAndRenamesOfUnknownItemsIntoAddsAndFollowsFolderRenames) {
    auto rename =
        One("2021-01-01T10:04:00Z", "Main", "Proj\\lib", 1, CommonChangeKind::Rename, CommonItemType::Folder);
    auto previous = std::make_shared<StarTeamHistoryItem>();
    // No changeset of this history has the name "stale", so finding it after the replay would mean
    // the name was not worked out from the earlier changesets.
    previous->SetName("stale");
    rename->Files().front()->SetPreviousRevision(previous);
    auto childRename = One("2021-01-01T10:05:00Z", "Main", "Proj\\lib\\b.txt", 2, CommonChangeKind::Rename);
    auto childPrevious = std::make_shared<StarTeamHistoryItem>();
    // This previous revision gets no name at all; the replay has to supply it.
    childRename->Files().front()->SetPreviousRevision(childPrevious);
    const std::vector<std::shared_ptr<StarTeamChangeset>> saved = {
        One("2021-01-01T10:00:00Z", "Main", "Proj\\src", 1, CommonChangeKind::Add, CommonItemType::Folder),
        One("2021-01-01T10:01:00Z", "Main", "Proj\\src\\a.txt", 2, CommonChangeKind::Add),
        One("2021-01-01T10:02:00Z", "Dev", "Proj\\src\\a.txt", 3, CommonChangeKind::Branch),
        One("2021-01-01T10:03:00Z", "Main", "Proj\\x.txt", 9, CommonChangeKind::Rename),
        rename,
        childRename,
    };
    const std::string path = store.Folder() + "/replay.xml";
    provider->SaveChangesets(path, saved);
    auto replayed = provider->LoadChangesets(path);
    // The checks below pick changesets by their position in the saved list, so none may be lost or
    // added.
    ASSERT_EQ(replayed.size(), saved.size());
    // Item 3 appears in no earlier changeset. The same path was added before, but as item 2 in
    // Main, and that does not make item 3 known.
    EXPECT_EQ(replayed[2]->ReadOnlyFiles()[0]->ChangeKind(), CommonChangeKind::Add);
    EXPECT_EQ(replayed[3]->ReadOnlyFiles()[0]->ChangeKind(), CommonChangeKind::Add);
    ASSERT_EQ(replayed[4]->ReadOnlyFiles()[0]->ChangeKind(), CommonChangeKind::Rename);
    ASSERT_TRUE(replayed[4]->ReadOnlyFiles()[0]->PreviousRevision());
    EXPECT_EQ(replayed[4]->ReadOnlyFiles()[0]->PreviousRevision()->Name(), "Proj\\src");
    // The child's indexed name moved with its folder.
    ASSERT_TRUE(replayed[5]->ReadOnlyFiles()[0]->PreviousRevision());
    // Item 2 was added as Proj\src\a.txt; the rename of folder item 1 from src to lib made that
    // Proj\lib\a.txt, which is the name this rename to b.txt starts from.
    EXPECT_EQ(replayed[5]->ReadOnlyFiles()[0]->PreviousRevision()->Name(), "Proj\\lib\\a.txt");

    // Saving a merge works; it is the replay on loading that refuses it with an exception.
    provider->SaveChangesets(
        path, {One("2021-01-01T10:00:00Z", "Main", "Proj\\m.txt", 4, CommonChangeKind::Merge)});
    EXPECT_THROW(provider->LoadChangesets(path), std::logic_error);
}

TEST_F(AnalysedHistoryTest, ALabelOfTheSameViewCutsAConsolidatedChangesetAndOneOfAnotherViewDoesNot) {
    auto open = One("2021-01-01T10:00:00Z", "Main", "Proj\\a.txt", 1, CommonChangeKind::Edit);
    // With the open changeset at 10:00 and the next change at 10:10, labels of Main at 10:00 and
    // 10:05 cut, while those at 09:00 and 10:20 do not. The open changeset's own date therefore
    // counts as inside the span.
    const auto later = core::DateTime::ParseIso("2021-01-01T10:10:00Z");
    struct Row {
        const char* What;
        const char* LabelView;
        const char* LabelDate;
        bool Cut;
    };
    const Row rows[] = {
        {"a label of the view between the two changes", "Main", "2021-01-01T10:05:00Z", true},
        {"a label of the view at the open changeset's date", "Main", "2021-01-01T10:00:00Z", true},
        {"a label of the view after the next change", "Main", "2021-01-01T10:20:00Z", false},
        {"a label of the view before the open changeset", "Main", "2021-01-01T09:00:00Z", false},
        {"a label of another view between the two changes", "Dev", "2021-01-01T10:05:00Z", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // All rows use the fixture's one provider, so each starts from an empty label map.
        provider->LabelChangesets().clear();
        auto label = One(row.LabelDate, row.LabelView, "Proj\\a.txt", 1, CommonChangeKind::Label);
        label->SetType(framework::CommonChangesetType::Tag);
        provider->LabelChangesets()["L"] = label;
        EXPECT_EQ(provider->ShouldCloseOutChangeset(*open, later), row.Cut);
    }
    // A changeset without items is not closed out, even with a label still in the map from the
    // last row.
    EXPECT_FALSE(provider->ShouldCloseOutChangeset(StarTeamChangeset(), later));
}

} // namespace
} // namespace vantrel::converters::starteam
