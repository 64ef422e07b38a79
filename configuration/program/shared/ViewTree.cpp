/*
 * Builds a view tree from flat records and answers questions about it. BuildViewTree groups the
 * records by parent id and then attaches them level by level from the root, while BreadthFirst and
 * ViewTreeItemPath walk a finished tree downwards and upwards.
 */
#include "configuration/program/shared/ViewTree.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;

RepositoryItemPtr BuildViewTree(const std::vector<ViewRecord>& views) {
    const ViewRecord* root = nullptr;
    for (const ViewRecord& view : views) {
        if (view.IsRoot) {
            // No break here: a later record marked root replaces an earlier one, which is then
            // treated like any other view.
            root = &view;
        }
    }
    if (!root) {
        return nullptr;
    }
    // Children by parent id, each list in name order; ties by id keep the result stable.
    std::map<int, std::vector<const ViewRecord*>> children;
    for (const ViewRecord& view : views) {
        // The chosen root's own ParentId is ignored. A different record without a parent enters no
        // list and so stays out of the tree.
        if (&view != root && view.ParentId) {
            children[*view.ParentId].push_back(&view);
        }
    }
    for (auto& [parent, list] : children) {
        std::sort(list.begin(), list.end(), [](const ViewRecord* a, const ViewRecord* b) {
            return a->Name != b->Name ? a->Name < b->Name : a->Id < b->Id;
        });
    }
    auto make = [](const ViewRecord& view) {
        auto item = std::make_shared<RepositoryItem>(view.Name);
        item->FullPath = view.Name;
        item->ChildrenLoaded = true;
        item->Kind = view.Kind;
        return item;
    };
    RepositoryItemPtr top = make(*root);
    top->Kind = 1;
    // Ids already in the tree; this also ends the loop when parent ids form a circle. With root 1,
    // view 2 under 1 and view 4 under 9, view 4 is left out because 9 is never queued.
    std::set<int> placed = {root->Id};
    std::deque<std::pair<int, RepositoryItem*>> queue = {{root->Id, top.get()}};
    while (!queue.empty()) {
        // Copied, not bound by reference, since pop_front destroys the element.
        const auto [id, item] = queue.front();
        queue.pop_front();
        const auto found = children.find(id);
        if (found == children.end()) {
            continue;
        }
        for (const ViewRecord* child : found->second) {
            // A second record of one id (or a parent loop through the root) adds nothing.
            if (!placed.insert(child->Id).second) {
                continue;
            }
            RepositoryItem& added = item->AddChild(make(*child));
            queue.emplace_back(child->Id, &added);
        }
    }
    return top;
}

// Counts records, not tree items, so views that BuildViewTree leaves out count too.
std::vector<std::string> SharedViewNames(const std::vector<ViewRecord>& views) {
    std::map<std::string, int> counts;
    for (const ViewRecord& view : views) {
        ++counts[view.Name];
    }
    std::vector<std::string> shared;
    for (const auto& [name, count] : counts) {
        if (count > 1) {
            shared.push_back(name);
        }
    }
    return shared;
}

std::vector<RepositoryItem*> BreadthFirst(RepositoryItem& root) {
    std::vector<RepositoryItem*> items = {&root};
    // Goes by index because push_back may move the vector's storage and invalidate iterators. The
    // returned pointers own nothing and are valid only as long as the tree's items live.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (const RepositoryItemPtr& child : items[i]->Children) {
            items.push_back(child.get());
        }
    }
    return items;
}

std::string ViewTreeItemPath(RepositoryItem& item) {
    std::vector<const RepositoryItem*> chain;
    for (const RepositoryItem* at = &item; at; at = at->Parent) {
        chain.push_back(at);
    }
    std::string path;
    // The chain was gathered from the item upwards, so it is read backwards: "Dev" below "Main"
    // gives "Main\Dev" once the last separator is dropped.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += (*it)->Name + "\\";
    }
    if (!path.empty()) {
        path.pop_back();
    }
    return path;
}

} // namespace vantrel::setwright
