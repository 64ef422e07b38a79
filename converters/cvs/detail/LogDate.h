#pragma once

#include "platform/core/DateTime.h"

#include <optional>
#include <string_view>

namespace vantrel::converters::cvs::detail {

// A date as cvs log prints it: "2024-01-02 10:00:00 +0000" (the offset applied), or, from older
// servers, "2024/01/02 10:00:00" in UTC. Surrounding blanks are ignored; anything else, or a
// part out of range, gives none.
std::optional<core::DateTime> ParseLogDate(std::string_view text);

} // namespace vantrel::converters::cvs::detail
