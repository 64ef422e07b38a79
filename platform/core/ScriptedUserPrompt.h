#pragma once

#include "platform/core/UserPrompt.h"

#include <deque>
#include <functional>
#include <mutex>

namespace vantrel::core {

enum class PromptKind { Message, OkCancel, YesNo, AbortRetryIgnore, Credentials, Review };

// One question (or message) as the scripted prompt saw it.
struct AskedPrompt {
    PromptKind Kind;
    std::string Title;
    std::string Text; // the message; for credentials the request's message
    PromptLevel Level = PromptLevel::Question;
};

// A prompt for tests: answers come from queues filled beforehand, in order, and every question is
// recorded. A question with no answer left, or an answer that does not fit the question (Yes to
// an OK/Cancel question), throws Error, so a test sees a question it did not expect.
class ScriptedUserPrompt : public UserPrompt {
public:
    // Answers for AskOkCancel, AskYesNo and AskAbortRetryIgnore, taken in order by all three.
    void PushAnswer(PromptAnswer answer);
    void PushCredentials(std::optional<Credentials> credentials);
    // The function may edit the review's rows; its result is ReviewList's.
    void PushReview(std::function<bool(ListReview&)> review);

    std::vector<AskedPrompt> Asked() const;
    // Scripted answers, credentials and reviews not used yet.
    std::size_t Remaining() const;

    void ShowMessage(const std::string& title, const std::string& text, PromptLevel level) override;
    PromptAnswer AskOkCancel(const std::string& title, const std::string& text) override;
    PromptAnswer AskYesNo(const std::string& title, const std::string& text) override;
    PromptAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) override;
    std::optional<Credentials> AskCredentials(const CredentialRequest& request) override;
    bool ReviewList(ListReview& review) override;

private:
    PromptAnswer NextAnswer(PromptKind kind, const std::string& title, const std::string& text,
                            std::initializer_list<PromptAnswer> allowed);

    mutable std::mutex m_mutex;
    std::deque<PromptAnswer> m_answers;
    std::deque<std::optional<Credentials>> m_credentials;
    std::deque<std::function<bool(ListReview&)>> m_reviews;
    std::vector<AskedPrompt> m_asked;
};

} // namespace vantrel::core
