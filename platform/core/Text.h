#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

// Text is UTF-8 in std::string everywhere inside the system. Nothing here depends on the process
// locale: case folding is ICU's full default folding (no Turkish or other locale tailoring).

bool IsValidUtf8(std::string_view text);
// Offset of the first byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points past U+10FFFF are ill-formed), or npos when the text is valid.
std::size_t FindInvalidUtf8(std::string_view text);

// Full case folding ("Straße" and "STRASSE" fold alike, final sigma folds to sigma). Bytes that are
// not valid UTF-8 are kept as they are, so distinct invalid inputs stay distinct.
std::string FoldCase(std::string_view utf8);

// Length in UTF-16 code units, the unit TFS limits are counted in: a character past U+FFFF counts
// two. Each byte that is not part of a valid sequence counts one, as its replacement character would.
std::size_t Utf16Length(std::string_view utf8);

// Byte-wise comparison (which is code point order for valid UTF-8); returns -1, 0 or 1.
int CompareOrdinal(std::string_view a, std::string_view b);
// FoldCase of both, then ordinal; returns -1, 0 or 1.
int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

struct OrdinalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareOrdinal(a, b) < 0; }
};

struct OrdinalIgnoreCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return CompareOrdinalIgnoreCase(a, b) < 0;
    }
};

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);

// Removes ASCII white space (space, tab, CR, LF, VT, FF) from both ends.
std::string Trim(std::string_view s);
// Every field, empty ones included: Split("a,,b", ',') is {"a", "", "b"}; Split("", ',') is {""}.
std::vector<std::string> Split(std::string_view s, char separator);
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
// Replaces every non-overlapping occurrence, left to right; an empty `from` leaves s unchanged.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
// Lower-cases A-Z only; for names and keywords that are ASCII by definition.
std::string ToLowerAscii(std::string_view s);

} // namespace vantrel::core
