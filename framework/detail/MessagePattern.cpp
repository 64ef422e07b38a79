/*
 * Copies a pattern character by character and swaps numbered placeholders for arguments in a
 * single pass.
 */
#include "framework/detail/MessagePattern.h"

namespace vantrel::framework::detail {

std::string FormatPattern(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string result;
    result.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            const std::size_t close = pattern.find('}', i + 1);
            // At least one and at most three characters may stand between the braces, so "{}" and
            // "{1000}" stay as text and the index cannot overflow.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                std::size_t index = 0;
                bool digits = true;
                for (std::size_t k = i + 1; k < close; ++k) {
                    if (pattern[k] < '0' || pattern[k] > '9') {
                        digits = false;
                        break;
                    }
                    index = index * 10 + static_cast<std::size_t>(pattern[k] - '0');
                }
                if (digits && index < arguments.size()) {
                    // The argument is not scanned again: an argument "{1}" put in for "{0}"
                    // appears as "{1}".
                    result += arguments[index];
                    i = close;
                    continue;
                }
            }
        }
        result += pattern[i];
    }
    return result;
}

} // namespace vantrel::framework::detail
