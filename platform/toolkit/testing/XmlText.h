#pragma once

// For converters' tests that write configurations by hand: a value made safe inside XML text
// or a double-quoted attribute.

#include <string>

namespace vantrel::toolkit::testing {

inline std::string EscapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace vantrel::toolkit::testing
