// The Abort/Retry/Ignore prompt for a failure, and its automatic answers.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"

#include <algorithm>

namespace vantrel::converters::starteam {

// Turns a failure into Abort, Retry or Ignore, from the automatic answer if one is set and
// otherwise by asking the user. Automatic retries are counted by subject, so callers must use the
// same subject for repeated failures of one operation.
core::PromptAnswer StarTeamAnalysisProvider::ShowErrorPrompt(const std::string& subject,
                                                             const std::string& text) {
    switch (m_automaticAnswer) {
    case AutomaticErrorPromptActionType::Abort:
        InformationLine("Automatic Abort: " + text);
        return core::PromptAnswer::Abort;
    case AutomaticErrorPromptActionType::Ignore:
        InformationLine("Automatic Ignore: " + text);
        return core::PromptAnswer::Ignore;
    case AutomaticErrorPromptActionType::Retry: {
        // Unattended: bounded, and each wait ends at once on abort.
        const int failures = ++m_automaticRetries[subject];
        if (failures > MaxAutomaticRetries) {
            InformationLine("Automatic Retry gives up after " + std::to_string(MaxAutomaticRetries) +
                            " failures in a row of " + subject + ": " + text);
            // Dropping the count lets a later failure of the same subject start again at one.
            m_automaticRetries.erase(subject);
            return core::PromptAnswer::Abort;
        }
        InformationLine("Automatic Retry " + std::to_string(failures) + " of " +
                        std::to_string(MaxAutomaticRetries) + ": " + text);
        // The wait doubles with each failure: the first waits RetryWait, the second twice and the
        // third four times that, up to MaxRetryWait.
        auto wait = RetryWait;
        for (int i = 1; i < failures && wait < MaxRetryWait; ++i)
            wait *= 2;
        // The minimum is needed because the last doubling can overshoot the limit.
        if (m_session.AbortToken().WaitFor(std::min(wait, MaxRetryWait)))
            m_session.ThrowIfAborted();
        return core::PromptAnswer::Retry;
    }
    case AutomaticErrorPromptActionType::None:
        break;
    }
    return core::UserPrompt::Current()->AskAbortRetryIgnore("StarTeam analysis", text);
}

} // namespace vantrel::converters::starteam
