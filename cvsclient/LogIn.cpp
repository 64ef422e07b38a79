/*
 * Logs in to a CVS server and answers the questions ssh asks during a command. Login first finds
 * out whether a log-in is needed at all, and leaves the password and the login command to
 * AskAndLogIn. Failures are reported through the return value and m_stderr, which callers read
 * after the call. AnswerSshQuestion is separate from that path: it sorts a question into yes/no or
 * password and puts it to the user through the same prompt.
 */
#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/AbortableQuestion.h"
#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/PassFile.h"
#include "cvsclient/detail/RunSettings.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

namespace vantrel::cvs {

using detail::Command;
using detail::CommandLine;

namespace {

// What cvs 1.12 prints when a pserver refuses us or has no password to send.
bool IsAuthenticationFailure(const std::string& errorText) {
    std::string lower = core::ToLowerAscii(errorText);
    // The markers have to stay in lower case, because they are searched for in lower-cased text.
    for (const char* marker : {"authorization failed", "used empty password", "try \"cvs login\"",
                               "password file", "no such user", "login incorrect"})
        if (lower.find(marker) != std::string::npos)
            return true;
    return false;
}

} // namespace

bool CVSClient::Login() {
    const CvsRoot& root = Root();
    if (!root.NeedsLogin()) {
        ResetTexts();
        m_exitCode = 0;
        return true;
    }
    // A password in the root is used at once, without the probe and without asking anyone.
    if (root.EmbeddedPassword())
        return AskAndLogIn(root.EmbeddedPassword());
    // `version` talks to the server, so it tells whether the password file already lets us in.
    RunSettings probe;
    probe.Folder = RunFolder();
    probe.Timeout = m_commandTimeout;
    if (Run(CommandLine{Command::Version, {}, {}, true}, probe))
        return true;
    // Other failures, such as an unreachable server, end here with the probe's texts in place; a
    // password would not help, so nobody is asked for one.
    if (!IsAuthenticationFailure(m_stderr))
        return false;
    return AskAndLogIn(std::nullopt);
}

bool CVSClient::AskAndLogIn(const std::optional<std::string>& knownPassword) {
    const CvsRoot& root = Root();
    std::string password;
    if (knownPassword) {
        password = *knownPassword;
    } else {
        core::CredentialRequest request;
        request.Title = "CVS log-in";
        request.Message = "Password for " + root.ToString();
        request.Target = root.ToString();
        request.User = root.User();
        std::optional<core::Credentials> answer = Prompt()->AskCredentials(request);
        // A cancel starts no cvs run, so the texts are reset first and m_stderr holds just this
        // message.
        if (!answer) {
            ResetTexts();
            m_stderr = "The log-in to " + root.ToString() + " was cancelled: no password was given\n";
            core::TraceWarning(core::Trim(m_stderr));
            return false;
        }
        password = answer->Password;
        // Registered before the run below, so the tracer knows the secret before anything more is
        // traced.
        core::Tracer::Instance().RegisterSecret(password);
    }
    // The password is sent as one line, so a line break inside it would end it early: "ab\ncd"
    // would log in with "ab".
    if (password.find_first_of("\r\n") != std::string::npos) {
        ResetTexts();
        m_stderr =
            "The password for " + root.ToString() + " holds a line break, which cvs login cannot take\n";
        return false;
    }
    RunSettings settings;
    settings.Folder = RunFolder();
    settings.Timeout = m_commandTimeout;
    // Without a terminal, cvs login reads the password from its standard input.
    settings.Stdin = password + "\n";
    bool ok = Run(CommandLine{Command::Login, {}, {}, false}, settings);
    // This step follows a failed log-in too, and `ok` already holds the result to return.
    detail::PreparePassFile(m_passFile.empty() ? detail::DefaultPassFile() : m_passFile);
    return ok;
}

std::optional<std::string> CVSClient::AnswerSshQuestion(const std::string& question) {
    std::string lower = core::ToLowerAscii(question);
    auto prompt = Prompt();
    // The question runs apart from this thread: a stop of the command must not wait for a person.
    if (lower.find("yes/no") != std::string::npos) {
        // The lambda captures by value because its thread may outlive this call: after an abort
        // the dialog can stay open while `question` and this frame are gone. The shared prompt is
        // kept alive the same way.
        auto answer = detail::AskUnlessAborted(
            [prompt, question]() -> std::optional<std::string> {
                return std::string(
                    prompt->AskYesNo("CVS over ssh", question) == core::PromptAnswer::Yes ? "yes" : "no");
            },
            m_abort.get());
        // The lambda itself gives "yes" or "no", so an empty result means that the wait was given
        // up. That becomes a plain refusal, whereas the password branch below passes an empty
        // result on.
        return answer ? answer : std::optional<std::string>("no");
    }
    core::CredentialRequest request;
    request.Title = "CVS log-in over ssh";
    request.Message = question;
    request.Target = Root().ToString();
    request.User = Root().User();
    return detail::AskUnlessAborted(
        [prompt, request]() -> std::optional<std::string> {
            std::optional<core::Credentials> answer = prompt->AskCredentials(request);
            if (!answer)
                return std::nullopt;
            // Done on the asking thread, before the password is handed back to the waiting one.
            core::Tracer::Instance().RegisterSecret(answer->Password);
            return answer->Password;
        },
        m_abort.get());
}

} // namespace vantrel::cvs
