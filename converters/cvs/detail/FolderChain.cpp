/*
 * Cuts paths down to their parent folder and mapping sources down to the bare folder they cover.
 */
#include "converters/cvs/detail/FolderChain.h"

namespace vantrel::converters::cvs::detail {

std::string ParentFolder(std::string_view path) {
    const auto cut = path.rfind('/');
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string MappingRoot(const toolkit::VersionControlMapping& mapping) {
    std::string_view root = mapping.Source;
    if (const auto colon = root.find(':'); colon != std::string_view::npos)
        root = root.substr(colon + 1);
    // "BR:/src/" gives "/src" and "BR:/" gives "", which is also where ParentFolder ends for
    // "/a.c".
    if (!root.empty() && (root.back() == '/' || root.back() == '\\'))
        root.remove_suffix(1);
    return std::string(root);
}

} // namespace vantrel::converters::cvs::detail
