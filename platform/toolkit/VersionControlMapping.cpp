/*
 * Converts line-ending types to their names and back through one table indexed by the enum's
 * values.
 */
#include "platform/toolkit/VersionControlMapping.h"

#include "platform/core/Text.h"

#include <array>

namespace vantrel::toolkit {

namespace {

// The order must follow the enum's values, since both functions use the position as the value: 3
// is Binary.
constexpr std::array<std::string_view, 5> Names = {"Default", "Windows", "Unix", "Binary", "Text"};

} // namespace

std::string_view LineEndingTypeName(LineEndingType type) {
    auto index = static_cast<std::size_t>(type);
    // A value outside the table reads as Default.
    return index < Names.size() ? Names[index] : Names[0];
}

std::optional<LineEndingType> ParseLineEndingType(std::string_view name) {
    // Files written by hand or by older tools use any letter case.
    std::string lower = core::ToLowerAscii(core::Trim(name));
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (lower == core::ToLowerAscii(Names[i])) {
            return static_cast<LineEndingType>(i);
        }
    }
    return std::nullopt;
}

} // namespace vantrel::toolkit
