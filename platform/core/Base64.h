#pragma once

#include <string>
#include <string_view>

namespace vantrel::core {

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string Base64Encode(std::string_view bytes);

// Strict inverse of Base64Encode: a character outside the alphabet, a length that is not a
// multiple of four, misplaced padding or stray bits in the last group throw Error.
std::string Base64Decode(std::string_view text);

} // namespace vantrel::core
