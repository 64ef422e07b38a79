#pragma once

#include "configuration/common/RepositoryItem.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vantrel::setwright {

// The separator of the folder paths the StarTeam-like browsers build.
inline constexpr const char* FolderPathSeparator = "\\";

// The whole folder tree below a root folder, every item loaded, children in the client's order,
// each FullPath "<parent's>\<name>" (the root's is `rootPrefix` and its name). Walked with an explicit stack,
// so a deep tree cannot overflow the thread's stack, and never into a folder whose id is already on its own
// chain (a folder shared into its own subtree would never end). `subFolders(folder)` gives a folder's
// sub-folders, `idOf` and `nameOf` their id and name.
template <class Folder, class SubFolders, class IdOf, class NameOf>
configuration::RepositoryItemPtr BuildFolderTree(const Folder& root, SubFolders subFolders, IdOf idOf,
                                                 NameOf nameOf, const std::string& rootPrefix = {}) {
    using configuration::RepositoryItem;
    auto top = std::make_shared<RepositoryItem>(nameOf(root));
    top->FullPath = rootPrefix + top->Name;
    top->ChildrenLoaded = true;
    struct Frame {
        RepositoryItem* Item;
        std::vector<Folder> Children;
        std::size_t Next = 0;
        decltype(idOf(root)) Id;
    };
    std::vector<Frame> stack;
    std::unordered_set<decltype(idOf(root))> chain;
    stack.push_back(Frame{top.get(), subFolders(root), 0, idOf(root)});
    chain.insert(idOf(root));
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.Next == frame.Children.size()) {
            chain.erase(frame.Id);
            stack.pop_back();
            continue;
        }
        const Folder folder = frame.Children[frame.Next++];
        const auto id = idOf(folder);
        if (chain.count(id)) {
            continue;
        }
        auto item = std::make_shared<RepositoryItem>(nameOf(folder));
        item->FullPath = frame.Item->FullPath.empty()
                             ? item->Name
                             : frame.Item->FullPath + FolderPathSeparator + item->Name;
        item->ChildrenLoaded = true;
        RepositoryItem& added = frame.Item->AddChild(std::move(item));
        // `frame` may move with the push: take what it needs first.
        std::vector<Folder> children = subFolders(folder);
        chain.insert(id);
        stack.push_back(Frame{&added, std::move(children), 0, id});
    }
    return top;
}

} // namespace vantrel::setwright
