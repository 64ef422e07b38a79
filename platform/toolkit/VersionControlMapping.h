#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::toolkit {

// How a file's line endings reach TFS. Default leaves the bytes as fetched; Windows makes
// text CR LF, Unix makes it LF; Binary is never touched; Text is text whose line endings are
// kept as fetched (a source that knows an item is text but asks for no conversion).
enum class LineEndingType { Default = 0, Windows = 1, Unix = 2, Binary = 3, Text = 4 };

// The member name ("Windows") and its reading back; an unknown text gives nullopt.
std::string_view LineEndingTypeName(LineEndingType type);
std::optional<LineEndingType> ParseLineEndingType(std::string_view name);

// One folder mapping of a session: a source path ("branch:path" for converters with
// branches), its TFS target, whether it is cloaked, and its line-ending rule.
struct VersionControlMapping {
    std::string Source;
    std::string Target;
    bool Cloak = false;
    LineEndingType LineEndings = LineEndingType::Default;

    bool operator==(const VersionControlMapping&) const = default;
};

} // namespace vantrel::toolkit
