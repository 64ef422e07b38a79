/*
 * Checks, measures, folds and compares UTF-8 text, with small byte-wise string helpers beside it.
 * DecodeUtf8 decides what is well formed; validation and UTF-16 counting step through the text
 * with it. FoldCase cuts its input into valid runs, which go through AppendFolded, and single bad
 * bytes, which are copied. The case-insensitive comparisons rest on that folding, except that two
 * ASCII strings are compared in place.
 */
#include "platform/core/Text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

namespace vantrel::core {

namespace {

// Length of the well-formed UTF-8 sequence at `pos` (1 to 4), or 0 when the bytes there are not
// one; `codePoint` receives its value.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint) {
    // The caller must pass pos < text.size(), because the lead byte is read before any length
    // check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes, and F5 upward
    // would pass U+10FFFF, so none of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800. The surrogate
    // test catches ED A0 80, which decodes to 0xD800.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

unsigned char LowerAscii(char c) {
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Expects a run already found valid, since ICU would turn ill-formed bytes into U+FFFD and
// distinct inputs could then fold alike.
void AppendFolded(std::string& out, std::string_view validRun) {
    if (IsAscii(validRun)) {
        for (char c : validRun)
            out += static_cast<char>(LowerAscii(c));
        return;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(validRun.data(), static_cast<int32_t>(validRun.size())));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    // Appends to out, so the runs folded earlier stay in place.
    unicode.toUTF8String(out);
}

} // namespace

std::size_t FindInvalidUtf8(std::string_view text) {
    std::size_t pos = 0;
    char32_t codePoint = 0;
    while (pos < text.size()) {
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0)
            return pos;
        pos += length;
    }
    return std::string_view::npos;
}

bool IsValidUtf8(std::string_view text) {
    return FindInvalidUtf8(text) == std::string_view::npos;
}

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The offset is relative to pos, not to the start of utf8.
        const std::size_t bad = FindInvalidUtf8(utf8.substr(pos));
        if (bad == std::string_view::npos) {
            AppendFolded(out, utf8.substr(pos));
            break;
        }
        AppendFolded(out, utf8.substr(pos, bad));
        // Only the one bad byte is copied and scanning resumes right after it: 'A' FF 'B' becomes
        // 'a' FF 'b'.
        out += utf8[pos + bad];
        pos += bad + 1;
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t pos = 0;
    char32_t codePoint = 0;
    while (pos < utf8.size()) {
        const std::size_t length = DecodeUtf8(utf8, pos, codePoint);
        if (length == 0) {
            ++units;
            ++pos;
            continue;
        }
        // Code points from 0x10000 up need a surrogate pair, so a four-byte sequence counts two
        // units and a shorter one counts one.
        units += codePoint >= 0x10000 ? 2 : 1;
        pos += length;
    }
    return units;
}

int CompareOrdinal(std::string_view a, std::string_view b) {
    // string_view::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return Sign(a.compare(b));
}

int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b) {
    // For ASCII, full folding is the same as lower-casing A-Z, so this path orders strings just as
    // the folded one below does.
    if (IsAscii(a) && IsAscii(b)) {
        // The common case, without building folded copies.
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char x = LowerAscii(a[i]);
            const unsigned char y = LowerAscii(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        // With an equal common part the shorter string comes first: "ab" sorts before "ABC".
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    return CompareOrdinal(FoldCase(a), FoldCase(b));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return CompareOrdinalIgnoreCase(a, b) == 0;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr stops at the end of s, so a prefix longer than s compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap for a suffix longer than s.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    // Folding can change lengths (ß → ss), so compare the folded forms.
    return StartsWith(FoldCase(s), FoldCase(prefix));
}

std::string Trim(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const std::size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(space);
    // Some character is not white space at this point, so last is valid and at least first.
    return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = s.find(separator, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, end - start));
        // After a trailing separator start equals s.size(); the next find fails and an empty last
        // field is added, so "a," gives {"a", ""}.
        start = end + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    // An empty pattern matches without moving start, so the loop below would never end.
    if (from.empty())
        return s;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t hit = s.find(from, start);
        if (hit == std::string::npos) {
            out.append(s, start, std::string::npos);
            return out;
        }
        out.append(s, start, hit - start);
        out += to;
        // The search goes on in s behind the match and never looks at inserted text: replacing
        // "aa" by "b" in "aaa" gives "ba".
        start = hit + from.size();
    }
}

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace vantrel::core
