/*
 * Links repository items into trees and copies whole subtrees.
 */
#include "configuration/common/RepositoryItem.h"

namespace vantrel::configuration {

RepositoryItem& RepositoryItem::AddChild(RepositoryItemPtr child) {
    // A former parent is not told: it keeps the child in its own list.
    child->Parent = this;
    Children.push_back(std::move(child));
    return *Children.back();
}

RepositoryItemPtr RepositoryItem::Clone() const {
    auto copy = std::make_shared<RepositoryItem>(Name);
    copy->FullPath = FullPath;
    copy->ChildrenLoaded = ChildrenLoaded;
    copy->Kind = Kind;
    for (const auto& child : Children) {
        // AddChild points the copied child's Parent into the new tree, not back into the source.
        copy->AddChild(child->Clone());
    }
    return copy;
}

std::string RepositoryItem::ToString() const {
    return FullPath + (ChildrenLoaded ? " (loaded)" : " (not loaded)");
}

} // namespace vantrel::configuration
