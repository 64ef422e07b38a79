#pragma once

#include <optional>
#include <string>

namespace vantrel::runner::detail {

// The start check of a converter session: nothing when the source-system client that the
// plug-in's converter needs is installed, else what is missing (and where to get it).
std::optional<std::string> ConverterClientCheck(const std::string& pluginFile);

} // namespace vantrel::runner::detail
