#include "converters/cvs/detail/ItemSearch.h"

#include "framework/HistoryItemComparers.h"

#include <algorithm>

namespace vantrel::converters::cvs::detail {

std::shared_ptr<CVSHistoryItem> FindByName(const std::vector<std::shared_ptr<CVSHistoryItem>>& sorted,
                                           std::string_view name) {
    // One probe per thread: an item is not cheap to make (it draws a fresh id).
    thread_local CVSHistoryItem probe;
    probe.SetName(std::string(name));
    const auto& order = framework::HistoryItemSecondaryComparer::Instance;
    const auto found =
        std::lower_bound(sorted.begin(), sorted.end(), &probe,
                         [&](const std::shared_ptr<CVSHistoryItem>& item, const CVSHistoryItem* key) {
                             return order.Compare(item.get(), key) < 0;
                         });
    if (found != sorted.end() && (*found)->Name() == name)
        return *found;
    return nullptr;
}

} // namespace vantrel::converters::cvs::detail
