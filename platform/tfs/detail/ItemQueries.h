#pragma once

#include "platform/tfs/Item.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/tfs/detail/Store.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::tfs::detail {

// Reads of item versions. Callers hold the store's lock. `changeset` is a resolved number.
struct ItemQueries {
    // deletionId 0 = the live item at the path; otherwise the deleted one of that deletion.
    static std::optional<Item> AtPath(Store& store, const std::string& path, int changeset,
                                      int deletionId = 0);
    static std::optional<Item> ById(Store& store, int itemId, int changeset);
    // Every version visible at the changeset at or below the folder (the folder itself first when it
    // exists), sorted by path; deleted rows only when asked.
    static std::vector<Item> Below(Store& store, const std::string& folder, int changeset, bool live,
                                   bool deleted, bool includeSelf = true);
    // The folder (when it exists) and what lies directly in it, sorted by path.
    static std::vector<Item> Children(Store& store, const std::string& folder, int changeset, bool live,
                                      bool deleted);
    // The items a label holds at or below the path.
    static std::vector<Item> InLabel(Store& store, const VersionSpec& label, const std::string& path,
                                     bool recursive);
    // A page of a label's items in the order of PageOrderKey, the first `count` after the key and
    // item id given (an empty key starts at the first).
    static std::vector<Item> InLabelPage(Store& store, int labelId, const std::string& afterKey,
                                         int afterItemId, int count);
    // The order of label pages: the case-folded path with its separators below every other
    // character, so that a folder's subtree follows the folder without a sibling in between.
    static std::string PageOrderKey(const std::string& path);
    // Resolves a label spec to its label id (LabelNotFoundException when none).
    static int LabelId(Store& store, const VersionSpec& label);

private:
    static std::vector<Item> Listing(Store& store, const std::string& folder, int changeset, bool live,
                                     bool deleted, bool includeSelf, bool oneLevel);
};

} // namespace vantrel::tfs::detail
