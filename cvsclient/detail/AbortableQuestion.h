#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vantrel::core {
class AbortToken;
}

namespace vantrel::cvs::detail {

// Puts a question to a person on a thread of its own and waits for the answer or for `abort`,
// whichever comes first. An abort returns no answer at once, so a command being stopped never
// waits behind an open dialog; the abandoned question's answer is dropped when it comes. Without
// a token the question is asked on the calling thread. Exceptions of `ask` reach the caller.
std::optional<std::string> AskUnlessAborted(std::function<std::optional<std::string>()> ask,
                                            const core::AbortToken* abort);

} // namespace vantrel::cvs::detail
