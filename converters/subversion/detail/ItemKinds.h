#pragma once

#include "converters/subversion/SVNHistoryItem.h"
#include "framework/CommonChangeKind.h"
#include "framework/CommonItemType.h"

namespace vantrel::converters::subversion::detail {

// The kinds that bring a folder's tree along with the folder.
constexpr framework::CommonChangeKind RecursiveKinds =
    framework::CommonChangeKind::Undelete | framework::CommonChangeKind::Rename |
    framework::CommonChangeKind::Delete | framework::CommonChangeKind::Branch;

inline bool Has(const SVNHistoryItem& item, framework::CommonChangeKind kind) {
    return framework::HasAnyKind(item.ChangeKind(), kind);
}

inline bool IsFolder(const SVNHistoryItem& item) {
    return item.ItemType() == framework::CommonItemType::Folder;
}

// Sets a kind; an item that no longer brings a tree along stops being recursive.
inline void SetKind(SVNHistoryItem& item, framework::CommonChangeKind kind) {
    item.SetChangeKind(kind);
    if (!framework::HasAnyKind(kind, RecursiveKinds)) {
        item.SetRecursive(false);
    }
}

} // namespace vantrel::converters::subversion::detail
