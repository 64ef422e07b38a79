#pragma once

#include "platform/core/ServerPath.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel::converters::tfs {

// Where a full page of items in page order (a folder right before its subtree) must end, given the
// path of the item that follows it: before the outermost folder after the page's first item whose
// subtree goes on with that item, so that every folder the page holds, but its first item, holds
// its whole subtree and can stand for it. `pathOf` and `isFolder` read an item.
template <class T, class PathOf, class IsFolder>
std::size_t PageCut(const std::vector<T>& page, const std::string& nextPath, PathOf pathOf,
                    IsFolder isFolder) {
    std::size_t cut = 1;
    while (cut < page.size() &&
           !(isFolder(page[cut]) && core::IsServerPathAtOrBelow(nextPath, pathOf(page[cut])))) {
        ++cut;
    }
    return cut;
}

// Whether a page's first item is a folder whose subtree goes on with the item after the page.
template <class T, class PathOf, class IsFolder>
bool FirstGoesOn(const std::vector<T>& page, const std::string& nextPath, PathOf pathOf, IsFolder isFolder) {
    return !page.empty() && isFolder(page.front()) &&
           core::IsServerPathAtOrBelow(nextPath, pathOf(page.front()));
}

} // namespace vantrel::converters::tfs
