#pragma once

#include "configuration/common/RepositoryItem.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::setwright {

// One view of a project as the view tree needs it. Views are told apart by id: two views may
// share a name, and a view may be named like its parent.
struct ViewRecord {
    int Id = 0;
    std::string Name;
    std::optional<int> ParentId;
    bool IsRoot = false;
    // 1: a view that branches (or the root); 2: a view whose edits go elsewhere (shown greyed).
    int Kind = 1;
};

// The tree of a project's views: the root is the last view marked root; below each view, breadth
// first, the views whose parent it is, in ascending order of name (then id). Every view appears
// once, whatever the names; a view whose parent chain does not reach the root is left out. All
// items are marked loaded. None when no view is the root.
configuration::RepositoryItemPtr BuildViewTree(const std::vector<ViewRecord>& views);

// The names that more than one view of the list carries, in ascending order.
std::vector<std::string> SharedViewNames(const std::vector<ViewRecord>& views);

// The items of a tree, breadth first from the root (the root first).
std::vector<configuration::RepositoryItem*> BreadthFirst(configuration::RepositoryItem& root);

// "<element>\<element>..." for the chain from the tree's top down to the item.
std::string ViewTreeItemPath(configuration::RepositoryItem& item);

} // namespace vantrel::setwright
