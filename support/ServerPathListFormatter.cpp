/*
 * Reduces a list of server paths to their deepest common folder by folding from the left: the
 * result so far is compared, segment by segment, with the next path.
 */
#include "support/ServerPathListFormatter.h"

#include "platform/core/Text.h"

namespace vantrel::support {

namespace {

constexpr const char* RootText = "$/";

std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> segments;
    std::string::size_type start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        // A trailing slash yields an empty last segment: "$/A/" gives "$", "A" and "".
        segments.push_back(
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

} // namespace

std::string ServerPathListFormatter::Format(const std::vector<std::string>& paths) {
    std::string result;
    for (const auto& path : paths) {
        if (result.empty()) {
            result = path;
            continue;
        }
        const auto ours = Segments(result);
        const auto theirs = Segments(path);
        std::string common;
        for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
            if (!core::EqualsIgnoreCase(ours[i], theirs[i])) {
                break;
            }
            common += ours[i] + "/";
        }
        // "$/A/x" and "$/a/y" share "$/A/", which is kept. "$/A" and "$/B" share just "$/", two
        // characters, and paths with nothing in common share none; both become the root.
        result = common.size() > 2 ? common : std::string(RootText);
    }
    while (!result.empty() && (result.back() == '/' || result.back() == '\\')) {
        result.pop_back();
    }
    if (result == "$") {
        result = RootText;
    }
    return result;
}

} // namespace vantrel::support
