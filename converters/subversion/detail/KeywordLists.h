/*
 * Holds the keyword tables for the svn:keywords property and a lookup that tells whether a
 * property value names a keyword of the table it is given.
 */
#pragma once

#include "platform/core/Text.h"

#include <array>
#include <sstream>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion::detail {

constexpr const char* KeywordsProperty = "svn:keywords";

// Every keyword libsvn expands, and those among them that name the file's location.
constexpr std::array<std::string_view, 11> ExpandedKeywords = {"LastChangedDate",
                                                               "Date",
                                                               "LastChangedRevision",
                                                               "Rev",
                                                               "Revision",
                                                               "LastChangedBy",
                                                               "Author",
                                                               "HeadURL",
                                                               "URL",
                                                               "Id",
                                                               "Header"};
// Id is not here because it expands to the file's base name without its folder, so it reads the
// same wherever a file of that name lies.
constexpr std::array<std::string_view, 3> LocationKeywords = {"HeadURL", "URL", "Header"};

// Whether an svn:keywords value names one of the keywords (in any case).
template <std::size_t N>
bool NamesOneOf(const std::string& value, const std::array<std::string_view, N>& keywords) {
    // Words are split at any run of whitespace and compared whole. Against LocationKeywords,
    // "Author url" matches at its second word, "URLs" does not match, and an empty value gives
    // false.
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        for (const std::string_view keyword : keywords) {
            if (core::EqualsIgnoreCase(word, keyword)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vantrel::converters::subversion::detail
