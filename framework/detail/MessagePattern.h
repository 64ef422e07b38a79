#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework::detail {

// Fills "{0}", "{1}", ... of a message pattern. A placeholder without an argument and any other
// brace stay as they are, so a faulty pattern still yields a readable message, never a failure.
std::string FormatPattern(std::string_view pattern, const std::vector<std::string>& arguments);

} // namespace vantrel::framework::detail
