#pragma once

// Path helpers of the branch and tag passes, which give branched and labelled files the folder
// items up to their mapping's root.

#include "platform/toolkit/VersionControlMapping.h"

#include <string>
#include <string_view>

namespace vantrel::converters::cvs::detail {

// The path up to its last '/', "" when there is none ("/src/a.c" -> "/src", "/a.c" -> "").
std::string ParentFolder(std::string_view path);

// The source folder a mapping covers, without a "branch:" prefix and without a trailing '/'.
std::string MappingRoot(const toolkit::VersionControlMapping& mapping);

} // namespace vantrel::converters::cvs::detail
