/*
 * Replaces a person at the prompts with a fixed policy set by m_unattended, and leaves a trace
 * line for each prompt. The button questions hand both possible answers to Answer, which picks,
 * counts and traces; credentials and list reviews apply the policy themselves. The count of safe
 * answers is the only state that changes.
 */
#include "platform/core/HeadlessUserPrompt.h"

#include "platform/core/Trace.h"

namespace vantrel::core {

namespace {

std::string Mode(bool unattended) {
    return unattended ? "unattended" : "headless";
}

} // namespace

void HeadlessUserPrompt::ShowMessage(const std::string& title, const std::string& text, PromptLevel level) {
    const std::string line = "Message '" + title + "': " + text;
    switch (level) {
    case PromptLevel::Error:
        TraceError(line);
        break;
    case PromptLevel::Warning:
        TraceWarning(line);
        break;
    case PromptLevel::Information:
    case PromptLevel::Question:
        TraceInfo(line);
        break;
    }
}

// With unattended mode off, an OK/Cancel question returns Cancel and raises the count by one; with
// it on, it returns Ok and the count stays. The counter is mutable because this method is const.
PromptAnswer HeadlessUserPrompt::Answer(const char* kind, const std::string& title, const std::string& text,
                                        PromptAnswer safe, PromptAnswer proceed) const {
    const PromptAnswer answer = m_unattended ? proceed : safe;
    if (!m_unattended) {
        ++m_safeAnswers;
    }
    // A warning, since a headless answer can stop the run and the trace must say why.
    TraceWarning(std::string(kind) + " '" + title + "': " + text + " -> answered " +
                 PromptAnswerName(answer) + " (" + Mode(m_unattended) + ")");
    return answer;
}

PromptAnswer HeadlessUserPrompt::AskOkCancel(const std::string& title, const std::string& text) {
    return Answer("Question (OK/Cancel)", title, text, PromptAnswer::Cancel, PromptAnswer::Ok);
}

PromptAnswer HeadlessUserPrompt::AskYesNo(const std::string& title, const std::string& text) {
    return Answer("Question (Yes/No)", title, text, PromptAnswer::No, PromptAnswer::Yes);
}

PromptAnswer HeadlessUserPrompt::AskAbortRetryIgnore(const std::string& title, const std::string& text) {
    // Retry is never the answer: the policy would repeat it each time, and a caller that retries
    // on it could loop without end.
    return Answer("Question (Abort/Retry/Ignore)", title, text, PromptAnswer::Abort, PromptAnswer::Ignore);
}

std::optional<Credentials> HeadlessUserPrompt::AskCredentials(const CredentialRequest& request) {
    // Not counted as a safe answer, since the outcome is the same in both modes.
    TraceWarning("Credentials '" + request.Title + "' for '" + request.Target + "' (user '" + request.User +
                 "'): " + request.Message + " -> none given (" + Mode(m_unattended) + ")");
    return std::nullopt;
}

bool HeadlessUserPrompt::ReviewList(ListReview& review) {
    TraceWarning("Review '" + review.Title + "' of " + std::to_string(review.Rows.size()) +
                 " rows: " + review.Message + " -> " + (m_unattended ? "accepted" : "refused") + " (" +
                 Mode(m_unattended) + ")");
    // A refused review counts like a refused question; the rows are left untouched either way.
    if (!m_unattended) {
        ++m_safeAnswers;
    }
    return m_unattended;
}

} // namespace vantrel::core
