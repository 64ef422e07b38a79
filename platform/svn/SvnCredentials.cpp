/*
 * Answers libsvn's credential questions from memory under two policies: one source turns to a user
 * prompt after a refusal, the other stops giving its password until the pair changes. Both
 * remember whether their last answer was the current pair, so that a repeated question or a call
 * of Refused condemns that pair only if it was really sent. A mutex guards this state, and a
 * non-empty password is registered with the tracer before it is handed out.
 */
#include "platform/svn/SvnCredentials.h"

#include "platform/core/Secrets.h"
#include "platform/core/Trace.h"

namespace vantrel::svn {

ConfiguredCredentialSource::ConfiguredCredentialSource(std::string user, const std::string& storedPassword,
                                                       int maxPromptAnswers)
    : m_promptAnswersLeft(maxPromptAnswers) {
    m_current.User = std::move(user);
    // Unprotected before it is registered, so that the tracer knows the clear text and not the
    // stored form.
    m_current.Password = core::UnprotectSecret(storedPassword);
    if (!m_current.Password.empty())
        core::Tracer::Instance().RegisterSecret(m_current.Password);
}

std::optional<core::Credentials> ConfiguredCredentialSource::Answer(const SvnCredentialRequest& request) {
    std::lock_guard lock(m_lock);
    // A question for the name alone is answered once and leaves the password's refusal state
    // untouched.
    if (request.UserNameOnly) {
        if (request.Attempt > 0 || m_current.User.empty())
            return std::nullopt;
        return core::Credentials{m_current.User, {}, false};
    }
    // A question after an answer means that answer was refused.
    if (request.Attempt > 0 && m_lastWasCurrent)
        m_currentRefused = true;
    // Cleared ahead of the paths that return nullopt, so that a later Refused does not blame the
    // pair for a question it never answered.
    m_lastWasCurrent = false;
    if (!m_currentRefused) {
        m_lastWasCurrent = true;
        return m_current;
    }
    if (m_promptAnswersLeft <= 0)
        return std::nullopt;
    core::CredentialRequest question;
    question.Title = "Subversion credentials";
    question.Message = "The repository refused the user name and password for " + request.Realm +
                       ". Enter the credentials to use for the rest of this session.";
    question.Target = request.Realm;
    question.User = m_current.User;
    auto prompt = core::UserPrompt::Current();
    // The lock stays held while the user is asked, so other threads that use this source wait for
    // the outcome.
    std::optional<core::Credentials> answer = prompt ? prompt->AskCredentials(question) : std::nullopt;
    if (!answer)
        return std::nullopt;
    // Only a given answer counts; a dismissed prompt leaves the number alone. With the default of
    // 1, the configured pair is refused, one prompt follows, and a refusal of that answer ends in
    // nullopt.
    --m_promptAnswersLeft;
    // The new answer replaces the configured one for the rest of the session, once.
    m_current = *answer;
    m_current.Save = false;
    if (!m_current.Password.empty())
        core::Tracer::Instance().RegisterSecret(m_current.Password);
    m_currentRefused = false;
    m_lastWasCurrent = true;
    return m_current;
}

void ConfiguredCredentialSource::Refused(const std::string&) {
    std::lock_guard lock(m_lock);
    if (m_lastWasCurrent)
        m_currentRefused = true;
    m_lastWasCurrent = false;
}

RepeatingCredentialSource::RepeatingCredentialSource(std::string user, std::string password) {
    SetCredentials(std::move(user), std::move(password));
}

void RepeatingCredentialSource::SetCredentials(std::string user, std::string password) {
    std::lock_guard lock(m_lock);
    // Setting the same pair again must not clear m_refused, or a refused password would be sent
    // once more.
    if (user == m_credentials.User && password == m_credentials.Password)
        return;
    m_credentials.User = std::move(user);
    m_credentials.Password = std::move(password);
    m_refused = false;
    m_lastWasAnswer = false;
    if (!m_credentials.Password.empty())
        core::Tracer::Instance().RegisterSecret(m_credentials.Password);
}

int RepeatingCredentialSource::AnswersGiven() const {
    std::lock_guard lock(m_lock);
    return m_answersGiven;
}

bool RepeatingCredentialSource::WasRefused() const {
    std::lock_guard lock(m_lock);
    return m_refused;
}

std::optional<core::Credentials> RepeatingCredentialSource::Answer(const SvnCredentialRequest& request) {
    std::lock_guard lock(m_lock);
    if (request.UserNameOnly)
        return m_credentials.User.empty() ? std::nullopt
                                          : std::optional(core::Credentials{m_credentials.User, {}, false});
    // A second question on one connection means the answer was refused.
    if (request.Attempt > 0 && m_lastWasAnswer)
        m_refused = true;
    m_lastWasAnswer = false;
    if (m_refused)
        return std::nullopt;
    // Counts answers with a password only; user names given alone have returned above.
    ++m_answersGiven;
    m_lastWasAnswer = true;
    return m_credentials;
}

void RepeatingCredentialSource::Refused(const std::string&) {
    std::lock_guard lock(m_lock);
    if (m_lastWasAnswer)
        m_refused = true;
    m_lastWasAnswer = false;
}

} // namespace vantrel::svn
