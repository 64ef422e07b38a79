#include "converters/cvs/CVSChangeset.h"

#include <algorithm>

namespace vantrel::converters::cvs {

void CVSChangeset::SortFiles() {
    // Stable: two revisions of one file keep their order.
    std::stable_sort(Files().begin(), Files().end(), framework::HistoryItemSecondaryComparer::Instance);
}

} // namespace vantrel::converters::cvs
