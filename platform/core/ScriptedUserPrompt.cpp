/*
 * Stands in for the user by answering prompts from three separate queues: one for button answers,
 * one for credentials and one for list reviews. A test fills the queues first. Each question is
 * then logged before its queue is looked at, so even a question that ends in an exception shows up
 * in the log. One mutex guards the queues and the log, which lets the code under test ask from
 * another thread than the one that scripts or inspects.
 */
#include "platform/core/ScriptedUserPrompt.h"

#include "platform/core/Error.h"

#include <algorithm>

namespace vantrel::core {

void ScriptedUserPrompt::PushAnswer(PromptAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

void ScriptedUserPrompt::PushCredentials(std::optional<Credentials> credentials) {
    std::lock_guard lock(m_mutex);
    m_credentials.push_back(std::move(credentials));
}

void ScriptedUserPrompt::PushReview(std::function<bool(ListReview&)> review) {
    std::lock_guard lock(m_mutex);
    m_reviews.push_back(std::move(review));
}

// Returns a copy made under the lock, so the caller can walk it while further prompts are being
// logged.
std::vector<AskedPrompt> ScriptedUserPrompt::Asked() const {
    std::lock_guard lock(m_mutex);
    return m_asked;
}

std::size_t ScriptedUserPrompt::Remaining() const {
    std::lock_guard lock(m_mutex);
    return m_answers.size() + m_credentials.size() + m_reviews.size();
}

// A message needs no reply: it is logged with its own level and takes nothing from the queues.
void ScriptedUserPrompt::ShowMessage(const std::string& title, const std::string& text, PromptLevel level) {
    std::lock_guard lock(m_mutex);
    m_asked.push_back({PromptKind::Message, title, text, level});
}

PromptAnswer ScriptedUserPrompt::NextAnswer(PromptKind kind, const std::string& title,
                                            const std::string& text,
                                            std::initializer_list<PromptAnswer> allowed) {
    std::lock_guard lock(m_mutex);
    m_asked.push_back({kind, title, text, PromptLevel::Question});
    if (m_answers.empty())
        throw Error("No scripted answer for the question '" + title + "': " + text);
    const PromptAnswer answer = m_answers.front();
    // The front answer is only looked at here. With Yes queued, an OK/Cancel question throws and
    // Yes stays at the front, so Remaining() still counts it.
    if (std::find(allowed.begin(), allowed.end(), answer) == allowed.end())
        throw Error(std::string("The scripted answer ") + PromptAnswerName(answer) +
                    " does not fit the question '" + title + "'");
    m_answers.pop_front();
    return answer;
}

PromptAnswer ScriptedUserPrompt::AskOkCancel(const std::string& title, const std::string& text) {
    return NextAnswer(PromptKind::OkCancel, title, text, {PromptAnswer::Ok, PromptAnswer::Cancel});
}

PromptAnswer ScriptedUserPrompt::AskYesNo(const std::string& title, const std::string& text) {
    return NextAnswer(PromptKind::YesNo, title, text, {PromptAnswer::Yes, PromptAnswer::No});
}

PromptAnswer ScriptedUserPrompt::AskAbortRetryIgnore(const std::string& title, const std::string& text) {
    return NextAnswer(PromptKind::AbortRetryIgnore, title, text,
                      {PromptAnswer::Abort, PromptAnswer::Retry, PromptAnswer::Ignore});
}

std::optional<Credentials> ScriptedUserPrompt::AskCredentials(const CredentialRequest& request) {
    std::lock_guard lock(m_mutex);
    m_asked.push_back({PromptKind::Credentials, request.Title, request.Message, PromptLevel::Question});
    // An empty queue is an error, while a queued nullopt is a valid scripted reply that is handed
    // back like any other.
    if (m_credentials.empty())
        throw Error("No scripted credentials for '" + request.Title + "' (" + request.Target + ")");
    std::optional<Credentials> credentials = std::move(m_credentials.front());
    m_credentials.pop_front();
    return credentials;
}

bool ScriptedUserPrompt::ReviewList(ListReview& review) {
    std::function<bool(ListReview&)> answer;
    {
        std::lock_guard lock(m_mutex);
        m_asked.push_back({PromptKind::Review, review.Title, review.Message, PromptLevel::Question});
        if (m_reviews.empty())
            throw Error("No scripted review for '" + review.Title + "'");
        // Taken out of the queue before it runs, so a review function that itself triggers another
        // review gets the next entry. An empty function is allowed and counts as a refusal, giving
        // false.
        answer = std::move(m_reviews.front());
        m_reviews.pop_front();
    }
    // Outside the lock: the test's function may ask the prompt what was asked so far.
    return answer ? answer(review) : false;
}

} // namespace vantrel::core
