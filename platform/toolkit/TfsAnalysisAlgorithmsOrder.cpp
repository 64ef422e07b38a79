// The order in which a changeset's actions are pended in a workspace. The workspace applies each
// pend to what earlier pends left: a path must be freed before something takes it, a folder must
// be there before its children, and an item's edit must name the item that ends at that path.

#include "platform/toolkit/TfsAnalysisAlgorithms.h"

#include "platform/core/ServerPath.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace vantrel::toolkit {

namespace {

const TfsMigrationItem* AsTfs(const std::shared_ptr<IMigrationItem>& item) {
    return dynamic_cast<const TfsMigrationItem*>(item.get());
}

std::string PathOf(const std::shared_ptr<IMigrationItem>& item) {
    const auto* tfsItem = AsTfs(item);
    return tfsItem ? tfsItem->ServerPath() : std::string();
}

// What one action does to the paths of the workspace.
struct PathUse {
    std::string Frees; // the path it empties: a rename's source, a delete's item
    std::string Takes; // the path it fills: an add, branch, undelete or a rename's target
    std::string Uses;  // the path of an item it changes in place: an edit or a merge
    bool DeletesFolder = false;
};

// `temporaries`: the temporary names of opened cycles, which no item had before the changeset; a
// rename from one needs the item there rather than freeing the path.
PathUse UseOf(const IMigrationAction& action, const std::vector<std::string>& temporaries) {
    PathUse use;
    const std::string target = PathOf(action.TargetTargetItem());
    switch (action.Action()) {
    case ChangeAction::Rename:
        use.Frees = PathOf(action.TargetSourceItem());
        if (std::find(temporaries.begin(), temporaries.end(), use.Frees) != temporaries.end()) {
            use.Uses = std::move(use.Frees);
            use.Frees.clear();
        }
        use.Takes = target;
        break;
    case ChangeAction::Delete:
        use.Frees = target;
        use.DeletesFolder = action.GetItemType() == ItemType::Folder;
        break;
    case ChangeAction::Add:
    case ChangeAction::Branch:
    case ChangeAction::Undelete:
        use.Takes = target;
        break;
    case ChangeAction::Edit:
    case ChangeAction::Merge:
        use.Uses = target;
        break;
    default:
        break;
    }
    return use;
}

// Indices of the actions by one of their paths, in server-path order, so that the paths at or
// below a folder are one run that starts at the folder.
class PathIndex {
public:
    void Add(const std::string& path, std::size_t action) {
        if (!path.empty()) {
            m_entries.emplace_back(path, action);
        }
    }
    void Sort() {
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return core::ServerPathLess()(a.first, b.first);
        });
    }
    // Calls `visit(action, equal)` for every entry at or below `folder`.
    void AtOrBelow(const std::string& folder, const std::function<void(std::size_t, bool)>& visit) const {
        auto at = std::lower_bound(
            m_entries.begin(), m_entries.end(), folder,
            [](const auto& entry, const auto& key) { return core::ServerPathLess()(entry.first, key); });
        for (; at != m_entries.end() && core::IsServerPathAtOrBelow(at->first, folder); ++at) {
            visit(at->second, core::ServerPathEquals(at->first, folder));
        }
    }

private:
    std::vector<std::pair<std::string, std::size_t>> m_entries;
};

// "Before" edges between the actions: edges[a] holds the actions that must come after a.
std::vector<std::vector<std::size_t>> Dependencies(const std::vector<PathUse>& uses) {
    PathIndex takers;
    PathIndex users;
    PathIndex freers;
    for (std::size_t i = 0; i < uses.size(); ++i) {
        takers.Add(uses[i].Takes, i);
        users.Add(uses[i].Uses, i);
        freers.Add(uses[i].Frees, i);
    }
    takers.Sort();
    users.Sort();
    freers.Sort();
    std::vector<std::vector<std::size_t>> after(uses.size());
    for (std::size_t a = 0; a < uses.size(); ++a) {
        const auto& use = uses[a];
        if (!use.Frees.empty()) {
            // What frees a path comes before what takes that path or one below it.
            takers.AtOrBelow(use.Frees, [&](std::size_t b, bool) {
                if (b != a) {
                    after[a].push_back(b);
                }
            });
        }
        if (use.DeletesFolder) {
            // What still moves an item out of a deleted folder goes first.
            freers.AtOrBelow(use.Frees, [&](std::size_t b, bool equal) {
                if (b != a && !equal) {
                    after[b].push_back(a);
                }
            });
        }
        if (!use.Takes.empty()) {
            // A folder comes before what goes below it; an item is there before it is changed.
            takers.AtOrBelow(use.Takes, [&](std::size_t b, bool equal) {
                if (b != a && !equal) {
                    after[a].push_back(b);
                }
            });
            users.AtOrBelow(use.Takes, [&](std::size_t b, bool) {
                if (b != a) {
                    after[a].push_back(b);
                }
            });
        }
    }
    return after;
}

// The actions in dependency order, keeping the given order wherever nothing depends; empty when
// the dependencies form a cycle, with `stuck` set to the first action of the cycle's remainder.
std::vector<std::size_t> TopologicalOrder(const std::vector<std::vector<std::size_t>>& after,
                                          std::vector<std::size_t>& stuck) {
    std::vector<int> before(after.size(), 0);
    for (const auto& edges : after) {
        for (auto b : edges) {
            ++before[b];
        }
    }
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i] == 0) {
            ready.push(i);
        }
    }
    std::vector<std::size_t> order;
    while (!ready.empty()) {
        const auto next = ready.top();
        ready.pop();
        order.push_back(next);
        for (auto b : after[next]) {
            if (--before[b] == 0) {
                ready.push(b);
            }
        }
    }
    stuck.clear();
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i] > 0) {
            stuck.push_back(i);
        }
    }
    return order;
}

// A workspace moves a folder's children with it: an action that names an item by its path before
// the changeset (a rename's source, a delete) and comes after the rename of a folder above that
// path names the item where that rename left it (a folder renamed A to B, then B/f deleted, not A/f).
void FollowEarlierFolderRenames(ChangeGrouping& group) {
    std::vector<std::pair<std::string, std::string>> folders;
    for (const auto& action : group.Actions()) {
        const bool rename = action->Action() == ChangeAction::Rename;
        if (!rename && action->Action() != ChangeAction::Delete) {
            continue;
        }
        const auto& named = rename ? action->TargetSourceItem() : action->TargetTargetItem();
        const auto* from = AsTfs(named);
        if (!from) {
            continue;
        }
        std::string path = from->ServerPath();
        for (const auto& [oldFolder, newFolder] : folders) {
            if (!core::ServerPathEquals(path, oldFolder) && core::IsServerPathAtOrBelow(path, oldFolder)) {
                path = newFolder + path.substr(oldFolder.size());
            }
        }
        if (path != from->ServerPath()) {
            auto moved = std::make_shared<TfsMigrationItem>(*from);
            moved->SetServerPath(path);
            if (rename) {
                action->SetTargetSourceItem(std::move(moved));
            } else {
                action->SetTargetTargetItem(std::move(moved));
            }
        }
        if (rename && action->GetItemType() == ItemType::Folder) {
            folders.emplace_back(path, PathOf(action->TargetTargetItem()));
        }
    }
}

} // namespace

void TfsAnalysisAlgorithms::OrderActions(ChangeGrouping& group) {
    std::vector<std::shared_ptr<IMigrationAction>> actions = group.Actions();
    std::vector<std::string> temporaries;
    std::vector<std::size_t> order;
    // Each round either orders everything or opens one cycle of renames, each rename at most once.
    const std::size_t rounds = actions.size() + 1;
    for (std::size_t round = 0; round < rounds; ++round) {
        std::vector<PathUse> uses;
        uses.reserve(actions.size());
        for (const auto& action : actions) {
            uses.push_back(UseOf(*action, temporaries));
        }
        std::vector<std::size_t> stuck;
        order = TopologicalOrder(Dependencies(uses), stuck);
        if (stuck.empty()) {
            break;
        }
        const auto rename = std::find_if(stuck.begin(), stuck.end(), [&](std::size_t i) {
            return actions[i]->Action() == ChangeAction::Rename && AsTfs(actions[i]->TargetTargetItem()) &&
                   AsTfs(actions[i]->TargetSourceItem()) && uses[i].Uses.empty();
        });
        if (rename == stuck.end()) {
            // Nothing to open the cycle with: the rest keeps its given order.
            TraceManager::TraceWarning("The actions of change group " + group.Name() +
                                       " depend on each other in a cycle; " + std::to_string(stuck.size()) +
                                       " keep their order.");
            order.insert(order.end(), stuck.begin(), stuck.end());
            break;
        }
        // A cycle of renames (two names swapped): the first goes to a temporary name first and
        // from there to its target once the others have freed it.
        const auto& first = actions[*rename];
        const auto* to = AsTfs(first->TargetTargetItem());
        const std::string temporary =
            to->ServerPath() + ".vantrel-rename-" + std::to_string(temporaries.size() + 1);
        temporaries.push_back(temporary);
        auto step = group.CreateAction(ChangeAction::Rename, first->GetItemType());
        step->SetTargetSourceItem(first->TargetSourceItem());
        auto stepTarget = std::make_shared<TfsMigrationItem>(*to);
        stepTarget->SetServerPath(temporary);
        step->SetTargetTargetItem(std::move(stepTarget));
        auto rest = std::make_shared<TfsMigrationItem>(*AsTfs(first->TargetSourceItem()));
        rest->SetServerPath(temporary);
        first->SetTargetSourceItem(std::move(rest));
        actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(*rename), step);
    }
    if (order.size() != actions.size()) {
        // Only when the rounds ran out: what is left keeps its given order.
        std::vector<bool> placed(actions.size(), false);
        for (auto i : order) {
            placed[i] = true;
        }
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (!placed[i]) {
                order.push_back(i);
            }
        }
    }
    group.ClearActions();
    for (auto i : order) {
        group.AddAction(actions[i]);
    }
    FollowEarlierFolderRenames(group);
}

} // namespace vantrel::toolkit
