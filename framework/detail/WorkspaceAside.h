#pragma once

#include <string>

namespace vantrel::framework::detail {

// A new, empty file of a unique name where a workspace file may be moved aside for a moment
// (the rename replaces it): in the temporary area beside the nearest folder above `local` that
// this system created and marked (its workspace folder), "<that folder>.vantrel-temp", made and
// marked on first use; without such a folder, a hidden unique name beside `local`. The name is
// created exclusively, so it never replaces a file of the user's.
std::string NewAsideFile(const std::string& local);

} // namespace vantrel::framework::detail
