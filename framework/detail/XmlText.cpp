/*
 * Decodes the text as UTF-8 one character at a time and copies or escapes each by a rule passed in
 * as a function, so the two public functions share one loop and differ only in the characters they
 * keep.
 */
#include "framework/detail/XmlText.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace vantrel::framework::detail {

namespace {

bool IsXmlCharacter(UChar32 c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string Escape(std::string_view text, bool (*keep)(UChar32)) {
    std::string result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    char escape[16];
    while (index < length) {
        const int32_t start = index;
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        // U8_NEXT gives a negative value for an ill-formed sequence, with index already past it;
        // each byte is then written out, so a lone FC becomes the four characters \xFC.
        if (c < 0) {
            for (int32_t k = start; k < index; ++k) {
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(bytes[k]));
                result += escape;
            }
        } else if (!keep(c)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            result += escape;
        } else {
            // A kept character is copied as its original bytes, not encoded again; a backslash
            // already in the text passes unchanged.
            result.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        }
    }
    return result;
}

} // namespace

std::string XmlSafeText(std::string_view text) {
    return Escape(text, IsXmlCharacter);
}

std::string VisibleText(std::string_view text) {
    return Escape(text, [](UChar32 c) { return IsXmlCharacter(c) && !(c >= 0x7F && c <= 0x9F); });
}

} // namespace vantrel::framework::detail
