#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::starteam::detail {

// Empty when the name is acceptable for an item, view or project, else why not.
std::string CheckName(std::string_view name);
// CheckName, raising BuildError.
void CheckNameOrThrow(std::string_view name);
// "a/b\\c" -> {"a", "b", "c"}; empty segments are dropped, so "" and "/" name the root.
std::vector<std::string> SplitPath(std::string_view path);

} // namespace vantrel::starteam::detail
