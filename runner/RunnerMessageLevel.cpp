/*
 * Gives a message level's member name as a view of a string literal; a value outside the
 * enumeration reads as "Info".
 */
#include "runner/RunnerMessageLevel.h"

namespace vantrel::runner {

std::string_view RunnerMessageLevelName(RunnerMessageLevel level) {
    switch (level) {
    case RunnerMessageLevel::Debug:
        return "Debug";
    case RunnerMessageLevel::Info:
        return "Info";
    case RunnerMessageLevel::Warning:
        return "Warning";
    case RunnerMessageLevel::Error:
        return "Error";
    }
    return "Info";
}

} // namespace vantrel::runner
