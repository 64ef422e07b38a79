/*
 * Screens names for items, views and projects and cuts paths into segments. The check answers with
 * a reason as text, and the throwing form raises that reason as a BuildError. Splitting does not
 * check the segments it returns.
 */
#include "platform/starteam/detail/Names.h"

#include "platform/core/Text.h"
#include "platform/starteam/StoreBuilder.h"

namespace vantrel::starteam::detail {

std::string CheckName(std::string_view name) {
    if (name.empty())
        return "a name may not be empty";
    if (!core::IsValidUtf8(name))
        return "the name is not valid UTF-8";
    // Where char is signed, the UTF-8 bytes of a non-ASCII letter (0xC3 0xA9 for é) would be
    // negative and fall under 0x20; as unsigned they pass.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return "the name '" + std::string(name) + "' holds a control character";
        if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return "the name '" + std::string(name) + "' holds the character '" +
                   std::string(1, static_cast<char>(c)) + "'";
    }
    // back() needs a non-empty name, which the first test ensures.
    if (name.back() == ' ' || name.back() == '.')
        return "the name '" + std::string(name) + "' ends with a blank or a dot";
    return {};
}

void CheckNameOrThrow(std::string_view name) {
    auto problem = CheckName(name);
    if (!problem.empty())
        throw BuildError(problem);
}

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

} // namespace vantrel::starteam::detail
