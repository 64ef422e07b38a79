/*
 * Checks server paths and label names, throwing at the first breach and returning nothing when the
 * name passes. A path is measured whole first, then split at its slashes so that each name in it
 * meets the same tests, in a fixed order that decides which exception a name with several breaches
 * raises. The helpers look only at the text passed in, so no state is kept between calls.
 */
#include "platform/tfs/detail/PathRules.h"

#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"

#include <array>

namespace vantrel::tfs::detail {

namespace {

// The slash is absent here because the path is split at it before its characters are tested; a
// label is not split, so its list has the slash, and '@' as well.
constexpr std::string_view PathForbidden = "\"<>|:*?;\\";
constexpr std::string_view LabelForbidden = "\"/<>|:*?;\\@";

bool IsReservedDeviceName(std::string_view segment) {
    auto dot = segment.find('.');
    // Only the text before the first period counts: "NUL.tar.gz" gives "nul" and is reserved,
    // "console" is not. With no period, `dot` is npos and the whole name is taken.
    auto stem = core::ToLowerAscii(segment.substr(0, dot));
    static constexpr std::array<std::string_view, 4> Plain{"con", "prn", "aux", "nul"};
    for (auto name : Plain)
        if (stem == name)
            return true;
    // The size test comes first, so `stem[3]` exists when it is read. "com1" to "com9" match;
    // "com0" and "com10" do not.
    if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
        stem[3] <= '9')
        return true;
    return false;
}

std::string Describe(char c) {
    // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
    // signed, and would pass for control characters.
    if (static_cast<unsigned char>(c) < 0x20)
        return "control character " + std::to_string(static_cast<int>(c));
    return std::string("'") + c + "'";
}

} // namespace

void PathRules::ValidateServerPath(const std::string& path, bool isFolder) {
    auto limit = isFolder ? MaxFolderPath : MaxFilePath;
    auto length = core::Utf16Length(path);
    if (length > limit)
        throw PathTooLongException("The path " + path + " is " + std::to_string(length) +
                                       " characters long; the limit for a " + (isFolder ? "folder" : "file") +
                                       " is " + std::to_string(limit) + ".",
                                   FailureCodes::PathTooLong, path);
    // The root has no names to check, and substr(2) would throw on a one-character path.
    if (path.size() <= 2)
        return;
    for (auto segment : core::Split(std::string_view(path).substr(2), '/')) {
        // Must stay ahead of front() and back() below, which are undefined on an empty string.
        if (segment.empty())
            throw InvalidPathException("The path " + path + " contains an empty name.",
                                       FailureCodes::InvalidPathSegment, path);
        for (char c : segment) {
            if (static_cast<unsigned char>(c) < 0x20 || PathForbidden.find(c) != std::string_view::npos)
                throw InvalidPathException("The path " + path + " contains the " + Describe(c) +
                                               ", which is not allowed in a server path.",
                                           FailureCodes::InvalidPathCharacter, path);
        }
        if (segment.front() == '$')
            throw InvalidPathException("The name '" + segment + "' in " + path + " starts with '$'.",
                                       FailureCodes::InvalidPathCharacter, path);
        if (segment.back() == ' ' || segment.back() == '.')
            throw InvalidPathException("The name '" + segment + "' in " + path +
                                           " ends with a space or a period.",
                                       FailureCodes::InvalidPathSegment, path);
        if (IsReservedDeviceName(segment))
            throw ReservedNameException("The name '" + segment + "' in " + path +
                                            " is a reserved device name.",
                                        FailureCodes::ReservedName, path);
    }
}

void PathRules::ValidateLabelName(const std::string& name) {
    auto length = core::Utf16Length(name);
    if (name.empty() || length > MaxLabelName)
        throw InvalidLabelNameException("The label name '" + name + "' is " + std::to_string(length) +
                                        " characters long; a label name has 1 to " +
                                        std::to_string(MaxLabelName) + " characters.");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || LabelForbidden.find(c) != std::string_view::npos)
            throw InvalidLabelNameException("The label name '" + name + "' contains the " + Describe(c) +
                                            ", which is not allowed in a label name.");
    // The length test above has already refused an empty name, so back() has a character to read.
    if (name.back() == ' ' || name.back() == '.')
        throw InvalidLabelNameException("The label name '" + name + "' ends with a space or a period.");
}

} // namespace vantrel::tfs::detail
