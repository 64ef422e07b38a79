#pragma once

#include <cstdint>

namespace vantrel::framework {

// How CommonAnalysisProvider::CompareItemLists pairs the items of its two lists.
enum class ItemListMatchMode : std::int32_t {
    // By path and revision.
    Revisions = 0,
    // The previous revisions of the first list against the second list, by path and revision.
    PreviousRevisions = 1,
    // By path only.
    NamesOnly = 2,
};

} // namespace vantrel::framework
