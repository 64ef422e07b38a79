#pragma once

// Binary search by item name in lists kept in name order (HistoryItemSecondaryComparer).

#include "converters/cvs/CVSHistoryItem.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vantrel::converters::cvs::detail {

// The first item of `sorted` named `name`, or null.
std::shared_ptr<CVSHistoryItem> FindByName(const std::vector<std::shared_ptr<CVSHistoryItem>>& sorted,
                                           std::string_view name);

} // namespace vantrel::converters::cvs::detail
