/*
 * Converts depot paths between the form people write and the form the server reads, with one table
 * used in both directions. Each direction goes over the text once and never looks again at what it
 * wrote, so Unescape undoes Escape for every path.
 */
#include "configuration/program/perforce/PerforcePathText.h"

#include <array>
#include <cctype>
#include <utility>

namespace vantrel::setwright {

namespace {

constexpr std::array<std::pair<char, const char*>, 4> Escapes = {
    {{'@', "%40"}, {'#', "%23"}, {'%', "%25"}, {'*', "%2A"}}};

} // namespace

std::string PerforcePathText::Escape(const std::string& path) {
    std::string escaped;
    escaped.reserve(path.size());
    for (const char c : path) {
        // '%' needs a code too: "a%40" becomes "a%2540", which Unescape turns back into "a%40" and
        // not into "a@".
        const char* replacement = nullptr;
        for (const auto& [plain, code] : Escapes) {
            if (c == plain) {
                replacement = code;
            }
        }
        if (replacement) {
            escaped += replacement;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string PerforcePathText::Unescape(const std::string& path) {
    std::string plain;
    plain.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        bool replaced = false;
        // Two characters must follow the '%', so a path ending in "%4" is copied unchanged.
        if (path[i] == '%' && i + 2 < path.size()) {
            for (const auto& [c, text] : Escapes) {
                // The server may write the hex digits in either case.
                if (path[i + 1] == text[1] &&
                    std::toupper(static_cast<unsigned char>(path[i + 2])) == text[2]) {
                    plain += c;
                    i += 2;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            plain += path[i];
        }
    }
    return plain;
}

bool PerforcePathText::HoldsRecursiveWildcard(const std::string& path) {
    return path.find(RecursiveWildcard) != std::string::npos;
}

} // namespace vantrel::setwright
