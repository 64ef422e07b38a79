#pragma once

#include <optional>
#include <string>

namespace vantrel::configuration {

// A session id must be an XML name without a colon (an NCName), since it becomes an attribute
// value that other files refer to by name. Nothing when the id is valid, else the message naming
// the first character that is not allowed and its position (from 1, in characters).
std::optional<std::string> CheckSessionId(const std::string& id);

} // namespace vantrel::configuration
