/*
 * Orders a changeset's files by comparing server paths segment by segment, ignoring case; files
 * with equal paths keep their relative order.
 */
#include "converters/tfs/TFSChangeset.h"

#include "platform/core/ServerPath.h"

#include <algorithm>

namespace vantrel::converters::tfs {

void TFSChangeset::SortFiles() {
    auto& files = Files();
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return core::ComparePathsBySegment(a->Name(), b->Name(), '/', true) < 0;
    });
}

} // namespace vantrel::converters::tfs
