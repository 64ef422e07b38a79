#pragma once

#include <string>
#include <string_view>

namespace vantrel::core {

// A new random (version 4) UUID from libuuid, lower case: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
std::string NewUuid();

// True for the 8-4-4-4-12 hex form (either case), without braces.
bool IsUuid(std::string_view text);

} // namespace vantrel::core
