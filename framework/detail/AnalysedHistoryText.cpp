#include "framework/detail/AnalysedHistoryText.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace vantrel::framework::detail {

namespace {

bool IsXmlCharacter(UChar32 c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Calls `plain` for each run of characters XML can carry and `bad` for each byte of what it
// cannot, in text order.
template <class Plain, class Bad> void Scan(std::string_view text, Plain plain, Bad bad) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    int32_t runStart = 0;
    while (index < length) {
        // ASCII first: it is nearly all of any history.
        const std::uint8_t byte = bytes[index];
        if (byte >= 0x20 && byte < 0x80) {
            ++index;
            continue;
        }
        const int32_t start = index;
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c >= 0 && IsXmlCharacter(c)) {
            continue;
        }
        plain(text.substr(static_cast<std::size_t>(runStart), static_cast<std::size_t>(start - runStart)));
        for (int32_t k = start; k < index; ++k) {
            bad(bytes[k]);
        }
        runStart = index;
    }
    plain(text.substr(static_cast<std::size_t>(runStart)));
}

void AppendMarkup(std::string& out, std::string_view text, bool byteEscapes) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* replacement = nullptr;
        switch (text[i]) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '\r':
            replacement = "&#13;";
            break;
        case '\\':
            replacement = byteEscapes ? "\\\\" : nullptr;
            break;
        default:
            break;
        }
        if (replacement) {
            out.append(text.substr(from, i - from));
            out += replacement;
            from = i + 1;
        }
    }
    out.append(text.substr(from));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

bool NeedsByteEscapes(std::string_view text) {
    bool needed = false;
    Scan(
        text, [](std::string_view) {}, [&](std::uint8_t) { needed = true; });
    return needed;
}

void AppendXmlText(std::string& out, std::string_view text, bool byteEscapes) {
    if (!byteEscapes) {
        AppendMarkup(out, text, false);
        return;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    Scan(
        text, [&](std::string_view run) { AppendMarkup(out, run, true); },
        [&](std::uint8_t byte) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        });
}

std::optional<std::string> DecodeByteEscapes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            result += '\\';
            ++i;
            continue;
        }
        if (i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
            HexValue(text[i + 3]) >= 0) {
            result += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
            continue;
        }
        return std::nullopt;
    }
    return result;
}

} // namespace vantrel::framework::detail
