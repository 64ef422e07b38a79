#include "framework/detail/AnalysedHistoryFormat.h"

#include <charconv>

namespace vantrel::framework::detail {

std::string FormatChangeKind(std::int32_t kind) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(kind), 16);
    return std::string(digits, result.ptr);
}

std::optional<std::int32_t> ParseChangeKind(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace vantrel::framework::detail
