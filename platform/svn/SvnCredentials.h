#pragma once

#include "platform/core/UserPrompt.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::svn {

// A repository's question for credentials. Attempt is 0 for the first question of a
// connection and grows each time the previous answer was refused.
struct SvnCredentialRequest {
    std::string Realm;
    std::string User; // the user name libsvn suggests (from the URL), may be empty
    int Attempt = 0;
    bool UserNameOnly = false; // file:// and svn+ssh ask for a user name alone
};

// Answers the repository's questions from memory; nullopt gives up, which makes the request
// fail with an authentication error. Called on the thread that runs the request.
class SvnCredentialSource {
public:
    virtual ~SvnCredentialSource() = default;
    virtual std::optional<core::Credentials> Answer(const SvnCredentialRequest& request) = 0;
    // The server refused the last answer for the realm (it may not ask again on that connection).
    virtual void Refused(const std::string& realm) {}
};

// The converter's rule: the configured user and password are given once; once refused they are
// never sent again by this source (no account lock-out by resending), and further questions go
// to the installed UserPrompt, at most MaxPromptAnswers times. A headless host answers nothing,
// so a wrong password ends in an authentication error after one try.
class ConfiguredCredentialSource : public SvnCredentialSource {
public:
    // storedPassword may be protected ("vp1:..."); one that does not decrypt throws SecretError here.
    ConfiguredCredentialSource(std::string user, const std::string& storedPassword, int maxPromptAnswers = 1);
    std::optional<core::Credentials> Answer(const SvnCredentialRequest& request) override;
    void Refused(const std::string& realm) override;

private:
    std::mutex m_lock;
    core::Credentials m_current;
    bool m_currentRefused = false;
    bool m_lastWasCurrent = false;
    int m_promptAnswersLeft;
};

// The repository browser's rule: the user and password are offered once per connection, and
// never again once refused (a wrong password is not resent into an account lock-out); credentials
// set afresh are offered afresh. A user name alone is always given.
class RepeatingCredentialSource : public SvnCredentialSource {
public:
    RepeatingCredentialSource(std::string user, std::string password);
    // A pair that differs from the current one clears the refusal.
    void SetCredentials(std::string user, std::string password);
    int AnswersGiven() const;
    bool WasRefused() const;
    std::optional<core::Credentials> Answer(const SvnCredentialRequest& request) override;
    void Refused(const std::string& realm) override;

private:
    mutable std::mutex m_lock;
    core::Credentials m_credentials;
    bool m_refused = false;
    bool m_lastWasAnswer = false;
    int m_answersGiven = 0;
};

} // namespace vantrel::svn
