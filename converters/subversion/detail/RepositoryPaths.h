#pragma once

#include "framework/CommonItemType.h"
#include "platform/svn/SvnTypes.h"

#include <optional>
#include <string>

namespace vantrel::converters::subversion::detail {

// The item type that a repository node stands for: a symbolic link travels as a file; a node that
// is gone or of no known kind has none.
inline std::optional<framework::CommonItemType> ItemTypeOf(svn::NodeKind kind) {
    switch (kind) {
    case svn::NodeKind::File:
    case svn::NodeKind::Symlink:
        return framework::CommonItemType::File;
    case svn::NodeKind::Directory:
        return framework::CommonItemType::Folder;
    default:
        return std::nullopt;
    }
}

// The folder that holds a repository path; the root is its own parent.
inline std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

} // namespace vantrel::converters::subversion::detail
