#pragma once

#include <atomic>

#include "platform/core/UserPrompt.h"

namespace vantrel::core {

// The prompt of hosts without a person at hand. It never blocks: each question gets its safe
// answer (Cancel, No, Abort, no credentials, review refused), or, when unattended mode is on,
// the answer that lets the work go on (Ok, Yes, Ignore, review accepted as it stands; still no
// credentials, which cannot be invented). Every message, question and answer is traced.
class HeadlessUserPrompt : public UserPrompt {
public:
    explicit HeadlessUserPrompt(bool unattended) : m_unattended(unattended) {}

    bool IsUnattended() const { return m_unattended; }
    // How many questions got their safe (refusing) answer: a run that ends on one stopped
    // because nobody could say yes, not because it failed.
    int SafeAnswers() const { return m_safeAnswers.load(); }

    void ShowMessage(const std::string& title, const std::string& text, PromptLevel level) override;
    PromptAnswer AskOkCancel(const std::string& title, const std::string& text) override;
    PromptAnswer AskYesNo(const std::string& title, const std::string& text) override;
    PromptAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) override;
    std::optional<Credentials> AskCredentials(const CredentialRequest& request) override;
    bool ReviewList(ListReview& review) override;

private:
    PromptAnswer Answer(const char* kind, const std::string& title, const std::string& text,
                        PromptAnswer safe, PromptAnswer proceed) const;

    bool m_unattended;
    mutable std::atomic<int> m_safeAnswers{0};
};

} // namespace vantrel::core
