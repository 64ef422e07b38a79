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
    // The items a label holds at or below the path.
    static std::vector<Item> InLabel(Store& store, const VersionSpec& label, const std::string& path,
                                     bool recursive);
    // Resolves a label spec to its label id (LabelNotFoundException when none).
    static int LabelId(Store& store, const VersionSpec& label);
};

} // namespace vantrel::tfs::detail
