#pragma once

#include <optional>
#include <string>

namespace vantrel::framework::detail {

// Moves a damaged file to "<path minus suffix>.damaged-<UTC stamp>[-n]<suffix>", a name that did
// not exist, so no earlier copy is ever replaced. Returns the new name, or nothing when the file
// could not be moved (it is then left as it was).
std::optional<std::string> SetFileAside(const std::string& path, const std::string& suffix);

// A name beside `path` that does not exist yet ("<path minus suffix>.<UTC stamp>[-n]<suffix>"),
// for a new file when the damaged one could not be moved.
std::string UnusedSiblingName(const std::string& path, const std::string& suffix);

} // namespace vantrel::framework::detail
