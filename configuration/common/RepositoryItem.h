#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vantrel::configuration {

class RepositoryItem;
using RepositoryItemPtr = std::shared_ptr<RepositoryItem>;

// One node of a browsed repository tree: a folder, view, branch or module. Children are owned by
// their parent; Parent points back (null at the top).
class RepositoryItem {
public:
    explicit RepositoryItem(std::string name) : Name(std::move(name)) {}

    std::string Name;
    std::string FullPath;
    std::vector<RepositoryItemPtr> Children;
    bool ChildrenLoaded = false;
    // Set by an extension (1 and 2 for the view kinds of some sources; 2 is shown apart).
    int Kind = 0;
    RepositoryItem* Parent = nullptr;

    // Appends the child and makes this item its parent.
    RepositoryItem& AddChild(RepositoryItemPtr child);
    // A deep copy of the item and everything below it (the copy has no parent), for a window that
    // must not share the browser's cache with its loader.
    RepositoryItemPtr Clone() const;
    // "<full path> (loaded)" or "<full path> (not loaded)".
    std::string ToString() const;
};

} // namespace vantrel::configuration
