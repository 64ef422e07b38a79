// The order in which a changeset's actions reach the workspace.
#include "platform/core/Text.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/TfsAnalysisAlgorithms.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vantrel;
using namespace vantrel::toolkit;

namespace {

std::shared_ptr<IMigrationItem> Item(const std::string& path, bool folder) {
    return std::make_shared<TfsMigrationItem>(static_cast<tfs::VersionControlServer*>(nullptr), "$/P/" + path,
                                              nullptr, 1, 0, folder);
}

std::string PathOf(const std::shared_ptr<IMigrationItem>& item) {
    const auto* tfsItem = dynamic_cast<const TfsMigrationItem*>(item.get());
    return tfsItem ? tfsItem->ServerPath().substr(4) : std::string();
}

// Actions as words: "R a b" renames a to b, "D p" deletes, "A p" adds, "E p" edits, "B p" branches
// into p, "M p" merges into p; a capital path ending in '/' is a folder ("A lib/").
void Build(ChangeGrouping& group, const std::vector<std::string>& actions) {
    for (const auto& text : actions) {
        std::istringstream words(text);
        std::string kind, first, second;
        words >> kind >> first >> second;
        const bool folder = first.ends_with('/');
        if (folder) {
            first.pop_back();
            if (!second.empty()) {
                second.pop_back();
            }
        }
        const std::map<std::string, ChangeAction> codes = {
            {"R", ChangeAction::Rename}, {"D", ChangeAction::Delete}, {"A", ChangeAction::Add},
            {"E", ChangeAction::Edit},   {"B", ChangeAction::Branch}, {"M", ChangeAction::Merge}};
        auto action = group.CreateAction(codes.at(kind), folder ? ItemType::Folder : ItemType::File);
        if (kind == "R") {
            action->SetTargetSourceItem(Item(first, folder));
            action->SetTargetTargetItem(Item(second, folder));
        } else {
            action->SetTargetTargetItem(Item(first, folder));
        }
        group.AddAction(action);
    }
}

std::vector<std::string> Described(const ChangeGrouping& group) {
    std::vector<std::string> lines;
    for (const auto& action : group.Actions()) {
        switch (action->Action()) {
        case ChangeAction::Rename:
            lines.push_back("R " + PathOf(action->TargetSourceItem()) + " " +
                            PathOf(action->TargetTargetItem()));
            break;
        case ChangeAction::Delete:
            lines.push_back("D " + PathOf(action->TargetTargetItem()));
            break;
        case ChangeAction::Add:
            lines.push_back("A " + PathOf(action->TargetTargetItem()));
            break;
        case ChangeAction::Edit:
            lines.push_back("E " + PathOf(action->TargetTargetItem()));
            break;
        case ChangeAction::Branch:
            lines.push_back("B " + PathOf(action->TargetTargetItem()));
            break;
        default:
            lines.push_back("M " + PathOf(action->TargetTargetItem()));
            break;
        }
    }
    return lines;
}

TEST(TfsActionOrderTest, ActionsArePendedInTheOrderTheWorkspaceNeeds) {
    struct Case {
        const char* Name;
        std::vector<std::string> Given; // in the history's path order
        std::vector<std::string> Pended;
    };
    const Case cases[] = {
        {"nothing depends: the given order stays", {"A a", "E b", "D c"}, {"A a", "E b", "D c"}},
        {"an add onto the path a rename frees comes after the rename", {"A a", "R a a1"}, {"R a a1", "A a"}},
        {"a new folder on a moved folder's path, and its child, come after the move",
         {"A tools/", "A tools/build.sh", "R tools/ scripts/"},
         {"R tools scripts", "A tools", "A tools/build.sh"}},
        {"a delete of the old item before the add of the new at the same path",
         {"A f", "D f"},
         {"D f", "A f"}},
        {"a swap with edits: through a temporary name, each edit after the rename that brings its item",
         {"R y x", "E x", "R x y", "E y"},
         {"R y x.vantrel-rename-1", "R x y", "R x.vantrel-rename-1 x", "E x", "E y"}},
        {"a rotation of three with an edit",
         {"R r2 r1", "E r1", "R r3 r2", "R r1 r3"},
         {"R r2 r1.vantrel-rename-1", "R r3 r2", "R r1 r3", "R r1.vantrel-rename-1 r1", "E r1"}},
        {"a delete below a renamed folder names where the folder's rename put the child",
         {"R lib/ core/", "D lib/two.c", "E core/one.c"},
         {"R lib core", "D core/two.c", "E core/one.c"}},
        {"a case-only rename of a child after its folder's rename starts from the folder's new path",
         {"R Docs/ Manual/", "R Docs/ReadMe Manual/README"},
         {"R Docs Manual", "R Manual/ReadMe Manual/README"}},
        {"a move out of a folder comes before the folder's delete",
         {"D d/", "R d/f e/f"},
         {"R d/f e/f", "D d"}},
        {"a branch into a folder that an earlier rename frees comes after it, the merge after the branch",
         {"B rel/", "M rel/a", "R rel/ old/"},
         {"R rel old", "B rel", "M rel/a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChangeGrouping group(nullptr, "1");
        Build(group, c.Given);
        TfsAnalysisAlgorithms::OrderActions(group);
        EXPECT_EQ(Described(group), c.Pended);
        for (std::size_t i = 0; i < group.Actions().size(); ++i) {
            EXPECT_EQ(group.Actions()[i]->Order(), static_cast<int>(i));
        }
    }
}

} // namespace
