#pragma once

#include <string_view>

namespace vantrel::runner {

// The level of a message the runner relays. The runner itself reports only Info and Error; the
// sessions' events fill in the rest.
enum class RunnerMessageLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The member name ("Debug", "Info", "Warning", "Error"), as a host shows it.
std::string_view RunnerMessageLevelName(RunnerMessageLevel level);

} // namespace vantrel::runner
