#pragma once

#include <string>
#include <string_view>

namespace vantrel::core {

// Conversions between UTF-8 and a named encoding ("windows-1252", "ISO-8859-1", "UTF-16LE", any
// name iconv knows), independent of the process locale. Both throw EncodingError: for an unknown
// encoding (naming it), and for input that cannot be converted (naming the byte offset in the input).
std::string ToUtf8(std::string_view bytes, const std::string& encoding);
std::string FromUtf8(std::string_view utf8, const std::string& encoding);

} // namespace vantrel::core
