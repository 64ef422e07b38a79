// The change handlers: which actions an item becomes, with their source, target and version.
#include "converters/subversion/SVNAnalysisAlgorithms.h"
#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/tests/AnalysisRig.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

using framework::CommonChangeKind;
using framework::CommonItemType;

// A path outside every mapping gives no value rather than an empty string, and a separator at the
// end of either root or of the path never shows up doubled or trailing in the result.
TEST(MapPath, JoinsTargetAndTheRestWithExactlyOneSeparator) {
    const struct {
        const char* What;
        std::string Source, Target, Path;
        std::optional<std::string> Expected;
    } rows[] = {
        {"the mapping's source itself", "/trunk", "$/P/trunk", "/trunk", "$/P/trunk"},
        {"a file directly below", "/trunk", "$/P", "/trunk/a.txt", "$/P/a.txt"},
        {"a source with a trailing separator", "/trunk/", "$/P", "/trunk/x", "$/P/x"},
        {"a target with a trailing separator", "/trunk", "$/P/", "/trunk/x/y", "$/P/x/y"},
        {"both with separators", "/trunk/", "$/P/", "/trunk/", "$/P"},
        {"the repository root", "/", "$/P/repo", "/trunk/a b.txt", "$/P/repo/trunk/a b.txt"},
        {"a sibling with the same prefix", "/trunk", "$/P", "/trunkx/a", std::nullopt},
        {"outside every mapping", "/trunk", "$/P", "/branches/b", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        // The mappings are fixed when the rig is built, so each row needs a rig of its own. The
        // one before is torn down at the end of its turn.
        AnalysisRig rig("copy-folder.dump", {Mapping(row.Source, row.Target)});
        SVNAnalysisAlgorithms algorithms(rig.Session.get());
        EXPECT_EQ(algorithms.MapPath(row.Path), row.Expected);
    }
}

// Handlers are called directly on hand-made items, without a scan, and what they add to the group
// is compared as one text.
class HandlerTest : public ::testing::Test {
protected:
    // The second mapping renames its root, so "/branches/x" must come out as "$/P/b/x". A path
    // such as "/elsewhere/k.txt" has no target at all.
    HandlerTest()
        : rig("copy-folder.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/b")}) {}

    // Builds an item of revision 5. Without a previous path it gets no previous revision, and
    // previousRevision is then ignored.
    std::shared_ptr<SVNHistoryItem> Item(const std::string& path, CommonChangeKind kind, CommonItemType type,
                                         const std::string& previous = {}, int previousRevision = 0) {
        auto item = std::make_shared<SVNHistoryItem>();
        item->SetName(path);
        item->SetChangeKind(kind);
        item->SetItemType(type);
        // Folders start out recursive whatever their kind, so an action without the "R" shows that
        // the handler dropped the flag itself.
        item->SetRecursive(type == CommonItemType::Folder);
        item->SetRevision("5");
        item->SetChangeset(changeset);
        if (!previous.empty()) {
            item->SetPreviousRevision(SVNHistoryItem::MakePreviousRevision(previous, previousRevision, type));
        }
        return item;
    }
    // "(none)" stands both for an absent item and for one that is not a TfsMigrationItem.
    static std::string PathOf(const std::shared_ptr<toolkit::IMigrationItem>& item) {
        const auto* tfs = dynamic_cast<const toolkit::TfsMigrationItem*>(item.get());
        return tfs ? tfs->ServerPath() : "(none)";
    }
    // Writes each action as number, "R" if recursive, target, source and version, so "6R $/P/b/x
    // <- $/P/trunk @2;" is a recursive action 6 from version 2. The numbers are the enumeration's
    // values, so renumbering it changes the expected texts.
    std::string Describe() const {
        std::string text;
        for (const auto& action : group->Actions()) {
            text += std::to_string(static_cast<int>(action->Action())) + (action->Recursive() ? "R " : " ") +
                    PathOf(action->TargetTargetItem()) + " <- " + PathOf(action->TargetSourceItem()) + " @" +
                    action->Version() + ";";
        }
        return text;
    }

    // Declared first because the group and the algorithms are made from it. It is also destroyed
    // last, after the algorithms that hold a plain pointer to its session.
    AnalysisRig rig;
    std::shared_ptr<SVNChangeset> changeset = SVNChangeset::MakeBare(5);
    std::shared_ptr<toolkit::ChangeGrouping> group = rig.Manager->Create("5");
    SVNAnalysisAlgorithms algorithms{rig.Session.get()};
};

TEST_F(HandlerTest, ARenameOrUndeleteIsARenameInsideAnUndeletedFolderElseAnUndelete) {
    // The folder was last there at revision 2 and its effective changeset is 3. The action must
    // carry 3, not 2.
    auto folder = Item("/trunk/d", CommonChangeKind::Undelete, CommonItemType::Folder, "/trunk/d", 2);
    folder->PreviousRevision()->SetBareEffectiveChangeset(SVNChangeset::MakeBare(3));
    algorithms.Undelete(folder, group);
    // The old path lies below the folder undeleted above, so this becomes a plain rename with no
    // version.
    auto inside = Item("/trunk/e.txt", CommonChangeKind::Rename | CommonChangeKind::Undelete,
                       CommonItemType::File, "/trunk/d/e.txt", 2);
    algorithms.RenameUndelete(inside, group);
    auto alone = Item("/trunk/h.txt", CommonChangeKind::Rename | CommonChangeKind::Undelete,
                      CommonItemType::File, "/trunk/g.txt", 2);
    alone->PreviousRevision()->SetBareEffectiveChangeset(SVNChangeset::MakeBare(4));
    algorithms.RenameUndelete(alone, group);
    // The old path has no mapping, so the action can name no source and no version.
    auto unmapped = Item("/trunk/k.txt", CommonChangeKind::Rename | CommonChangeKind::Undelete,
                         CommonItemType::File, "/elsewhere/k.txt", 2);
    algorithms.RenameUndelete(unmapped, group);
    EXPECT_EQ(Describe(), "5R $/P/trunk/d <- $/P/trunk/d @3;"
                          "3 $/P/trunk/e.txt <- $/P/trunk/d/e.txt @;"
                          "5 $/P/trunk/h.txt <- $/P/trunk/g.txt @4;"
                          "1 $/P/trunk/k.txt <- (none) @;");
}

TEST_F(HandlerTest, BranchAndMergeNameTheSourceRevisionAndAMergeIsNeverRecursive) {
    algorithms.Branch(Item("/branches/x", CommonChangeKind::Branch, CommonItemType::Folder, "/trunk", 2),
                      group);
    // Built as a recursive folder, yet expected below as "7 $/P/b/y" without the "R".
    algorithms.Merge(Item("/branches/y", CommonChangeKind::Merge, CommonItemType::Folder, "/trunk", 3),
                     group);
    // With no previous revision there is nothing to undelete from, so the expected action is 1,
    // the same as for the unmapped source in the test above.
    algorithms.Undelete(Item("/trunk/z", CommonChangeKind::Undelete, CommonItemType::File), group);
    EXPECT_EQ(Describe(), "6R $/P/b/x <- $/P/trunk @2;7 $/P/b/y <- $/P/trunk @3;1 $/P/trunk/z <- (none) @;");
    // Index 1 is the merge, the second handler called. Its source revision must appear here as
    // well as in Version.
    EXPECT_EQ(group->Actions()[1]->MergeVersionTo(), "3");
}

} // namespace
} // namespace vantrel::converters::subversion::test
