/*
 * Decodes a session id from UTF-8 one character at a time and tests each against the ranges of XML
 * names, stopping at the first refusal. The decoder moves the shared byte offset forward and also
 * returns the raw bytes, which the message quotes.
 */
#include "configuration/common/SessionIdCheck.h"

#include "configuration/common/ResourceStrings.h"

#include <cstdint>
#include <utility>

namespace vantrel::configuration {

namespace {

// Both ends of a range are included, so a single character is written as a range with equal ends.
bool InRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    for (const auto& [low, high] : ranges) {
        if (c >= low && c <= high) {
            return true;
        }
    }
    return false;
}

// XML 1.0 NameStartChar without ':'.
bool IsNameStart(char32_t c) {
    // Digits, '-' and '.' are missing here, so "1a" is refused at position 1 while "a1" passes.
    return InRanges(c, {{'A', 'Z'},
                        {'_', '_'},
                        {'a', 'z'},
                        {0xC0, 0xD6},
                        {0xD8, 0xF6},
                        {0xF8, 0x2FF},
                        {0x370, 0x37D},
                        {0x37F, 0x1FFF},
                        {0x200C, 0x200D},
                        {0x2070, 0x218F},
                        {0x2C00, 0x2FEF},
                        {0x3001, 0xD7FF},
                        {0xF900, 0xFDCF},
                        {0xFDF0, 0xFFFD},
                        {0x10000, 0xEFFFF}});
}

bool IsNameChar(char32_t c) {
    return IsNameStart(c) ||
           InRanges(c, {{'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}});
}

// Decodes one UTF-8 character at `at`; an invalid sequence gives U+FFFF (never a name character).
char32_t Next(const std::string& text, std::size_t& at, std::string& raw) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII below.
    const auto byte = static_cast<unsigned char>(text[at]);
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xE  ? 3
                 : (byte >> 3) == 0x1E ? 4
                                       : 0;
    // A stray or cut-off lead byte consumes one byte, so the caller's loop still advances.
    if (length == 0 || at + length > text.size()) {
        raw = text.substr(at, 1);
        ++at;
        return 0xFFFF;
    }
    // Keeps the payload bits of the lead byte: for C3 A9 the mask is 0x1F, giving 3, and the loop
    // then yields (3 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto continuation = static_cast<unsigned char>(text[at + i]);
        if ((continuation >> 6) != 0x2) {
            raw = text.substr(at, 1);
            ++at;
            return 0xFFFF;
        }
        c = (c << 6) | (continuation & 0x3F);
    }
    raw = text.substr(at, length);
    at += length;
    return c;
}

} // namespace

std::optional<std::string> CheckSessionId(const std::string& id) {
    if (id.empty()) {
        return ResourceStrings::EmptySessionId();
    }
    std::size_t at = 0;
    int position = 0;
    while (at < id.size()) {
        std::string raw;
        const char32_t c = Next(id, at, raw);
        // Counts characters, not bytes: in "é1 " the space is at position 3, though it is the
        // fourth byte.
        ++position;
        if (!(position == 1 ? IsNameStart(c) : IsNameChar(c))) {
            return ResourceStrings::Format(ResourceStrings::InvalidSessionIdCharacter(),
                                           {id, raw, std::to_string(position)});
        }
    }
    return std::nullopt;
}

} // namespace vantrel::configuration
