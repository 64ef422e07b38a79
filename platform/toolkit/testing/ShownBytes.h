#pragma once

// For converters' end-to-end tests: file contents in a failure message.

#include <cstdio>
#include <string>
#include <string_view>

namespace vantrel::toolkit::testing {

// Printable ASCII as it stands and every other byte (the backslash too) as \xNN, so that two
// contents that differ only in line ends or encoding differ on the screen.
inline std::string ShownBytes(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

} // namespace vantrel::toolkit::testing
