#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/AskpassChannel.h"
#include "cvsclient/detail/ChildEnvironment.h"
#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/Entries.h"
#include "cvsclient/detail/KeywordModes.h"
#include "cvsclient/detail/Operands.h"
#include "cvsclient/detail/PassFile.h"
#include "cvsclient/detail/RunSettings.h"
#include "cvsclient/detail/SandboxPaths.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs {

using detail::Command;
using detail::CommandLine;

namespace {

const char* const NotFoundMessage =
    "The CVS program \"cvs\" was not found in any absolute folder of PATH; install cvs (Debian package cvs)";

// What cvs 1.12 prints when a pserver refuses us or has no password to send.
bool IsAuthenticationFailure(const std::string& errorText) {
    std::string lower = core::ToLowerAscii(errorText);
    for (const char* marker : {"authorization failed", "used empty password", "try \"cvs login\"",
                               "password file", "no such user", "login incorrect"})
        if (lower.find(marker) != std::string::npos)
            return true;
    return false;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

CVSClient::CVSClient() : CVSClient(core::FindExecutable("cvs").value_or(std::string())) {}

CVSClient::CVSClient(std::string executablePath)
    : m_executable(std::move(executablePath)), m_askpassProgram(detail::DefaultAskpassProgram()) {}

CVSClient::~CVSClient() = default;

std::string CVSClient::CVSRoot() const {
    return m_root ? m_root->ToString() : std::string();
}

void CVSClient::SetCVSRoot(const std::string& root) {
    CvsRoot parsed = CvsRoot::Parse(root);
    if (parsed.EmbeddedPassword())
        core::Tracer::Instance().RegisterSecret(*parsed.EmbeddedPassword());
    m_root = std::move(parsed);
}

const CvsRoot& CVSClient::Root() const {
    if (!m_root)
        throw core::Error("No CVS root is set");
    return *m_root;
}

std::shared_ptr<core::UserPrompt> CVSClient::Prompt() const {
    return m_prompt ? m_prompt : core::UserPrompt::Current();
}

std::string CVSClient::RunFolder() const {
    return detail::CheckWorkingDirectory(m_workingDirectory);
}

std::string CVSClient::SandboxFolder(const std::string& module) const {
    detail::CheckRepositoryPath(module, "module");
    return RunFolder() + "/" + module;
}

void CVSClient::ResetTexts() {
    m_stdout.clear();
    m_stderr.clear();
    m_combined.clear();
    m_exitCode = -1;
    m_timedOut = false;
}

bool CVSClient::Run(const CommandLine& line, const RunSettings& settings) {
    ResetTexts();
    if (m_executable.empty())
        throw core::ProcessError(NotFoundMessage);
    const CvsRoot& root = Root();
    core::CreateDirectories(settings.Folder);

    detail::ChildEnvironmentSettings environment;
    environment.PassFile = m_passFile.empty() ? detail::DefaultPassFile() : m_passFile;
    detail::PreparePassFile(environment.PassFile);
    std::unique_ptr<detail::AskpassChannel> askpass;
    if (root.Method() == AccessMethod::Ext) {
        if (m_askpassProgram.empty() || !IsRegularFile(m_askpassProgram))
            throw core::ProcessError("The ssh password helper \"" + m_askpassProgram +
                                     "\" is missing; :ext: roots need it (set VANTREL_CVS_ASKPASS)");
        askpass = std::make_unique<detail::AskpassChannel>(
            [this](const std::string& question) { return AnswerSshQuestion(question); });
        environment.Ext = true;
        environment.SshProgram = m_sshProgram;
        environment.AskpassProgram = m_askpassProgram;
        environment.AskpassSocket = askpass->SocketPath();
    }

    core::ProcessOptions options;
    options.Arguments = detail::BuildArguments(m_executable, root.ToString(), line);
    options.Environment = detail::BuildChildEnvironment(environment);
    options.InheritEnvironment = false;
    options.StdinText = settings.Stdin;
    options.WorkingDirectory = settings.Folder;
    options.Timeout = settings.Timeout;
    options.InactivityTimeout = settings.Inactivity;
    options.Abort = m_abort.get();
    options.NewSession = true;
    options.OnStdout = settings.OnStdout;

    core::TraceVerbose("cvs: " + detail::DescribeArguments(options.Arguments) + " (in " + settings.Folder +
                       ")");
    core::ProcessResult result = core::RunProcess(options);
    askpass.reset();

    m_stdout = settings.OnStdout ? std::string() : std::move(result.Stdout);
    m_stderr = std::move(result.Stderr);
    m_combined = settings.OnStdout ? m_stderr : std::move(result.Combined);
    m_exitCode = result.ExitCode;
    m_timedOut = result.TimedOut;
    std::string word(detail::CommandWord(line.Verb));
    if (result.Aborted)
        throw core::AbortedError("The cvs " + word + " command was stopped by an abort request");
    if (m_timedOut) {
        core::TraceWarning("cvs " + word + " did not finish in time and was stopped");
        m_stderr += "cvs " + word + " did not finish in time and was stopped\n";
    } else if (result.ExitCode != 0) {
        core::TraceWarning("cvs " + word + " failed (exit code " + std::to_string(result.ExitCode) +
                           (result.Signal ? ", signal " + std::to_string(result.Signal) : std::string()) +
                           "): " + core::Trim(m_stderr));
    }
    return !m_timedOut && result.ExitCode == 0 && result.Signal == 0;
}

bool CVSClient::Login() {
    const CvsRoot& root = Root();
    if (!root.NeedsLogin()) {
        ResetTexts();
        m_exitCode = 0;
        return true;
    }
    if (root.EmbeddedPassword())
        return AskAndLogIn(root.EmbeddedPassword());
    // `version` talks to the server, so it tells whether the password file already lets us in.
    RunSettings probe;
    probe.Folder = RunFolder();
    probe.Timeout = m_commandTimeout;
    if (Run(CommandLine{Command::Version, {}, {}, true}, probe))
        return true;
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
        if (!answer) {
            ResetTexts();
            m_stderr = "The log-in to " + root.ToString() + " was cancelled: no password was given\n";
            core::TraceWarning(core::Trim(m_stderr));
            return false;
        }
        password = answer->Password;
        core::Tracer::Instance().RegisterSecret(password);
    }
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
    detail::PreparePassFile(m_passFile.empty() ? detail::DefaultPassFile() : m_passFile);
    return ok;
}

std::optional<std::string> CVSClient::AnswerSshQuestion(const std::string& question) {
    std::string lower = core::ToLowerAscii(question);
    auto prompt = Prompt();
    if (lower.find("yes/no") != std::string::npos) {
        core::PromptAnswer answer = prompt->AskYesNo("CVS over ssh", question);
        return std::string(answer == core::PromptAnswer::Yes ? "yes" : "no");
    }
    core::CredentialRequest request;
    request.Title = "CVS log-in over ssh";
    request.Message = question;
    request.Target = Root().ToString();
    request.User = Root().User();
    std::optional<core::Credentials> answer = prompt->AskCredentials(request);
    if (!answer)
        return std::nullopt;
    core::Tracer::Instance().RegisterSecret(answer->Password);
    return answer->Password;
}

bool CVSClient::GetVersion(std::string& version) {
    version.clear();
    RunSettings settings;
    settings.Folder = RunFolder();
    settings.Timeout = m_commandTimeout;
    bool ok = Run(CommandLine{Command::Version, {}, {}, true}, settings);
    if (ok)
        version = m_stdout;
    return ok;
}

bool CVSClient::CheckoutModule(const std::string& module) {
    detail::CheckRepositoryPath(module, "module");
    RunSettings settings;
    settings.Folder = RunFolder();
    settings.Inactivity = m_inactivityTimeout;
    return Run(CommandLine{Command::Checkout, {}, {module}, true}, settings);
}

bool CVSClient::UpdateFile(const std::string& module, const std::string& path, const std::string& revision) {
    return UpdateFile(module, path, revision, false);
}

bool CVSClient::UpdateFile(const std::string& module, const std::string& path, const std::string& revision,
                           bool extraOption) {
    bool timedOut = false;
    return UpdateFile(module, path, revision, extraOption, "", INT_MAX, timedOut);
}

bool CVSClient::UpdateFile(const std::string& module, const std::string& path, const std::string& revision,
                           bool extraOption, const std::string& keywordMode, int timeoutSeconds,
                           bool& timedOut) {
    timedOut = false;
    std::string mode = keywordMode;
    if (auto fallback = m_modeFallbacks.find(keywordMode); fallback != m_modeFallbacks.end())
        mode = fallback->second;
    std::string relative = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    std::string folder = SandboxFolder(module);
    if (!relative.empty())
        detail::CheckRepositoryPath(relative, "file path");
    if (!revision.empty())
        detail::CheckRevision(revision);
    bool binary = false;
    if (m_binaryExtensions && !relative.empty() &&
        m_binaryExtensions->count(core::ToLowerAscii(detail::FileExtension(relative)))) {
        mode = std::string(detail::BinaryMode);
        binary = true;
    }
    detail::CheckKeywordMode(mode);

    CommandLine line{Command::Update, {}, {}, true};
    if (extraOption)
        line.Options.emplace_back("-d");
    if (!relative.empty())
        line.Options.emplace_back("-C"); // a sandbox copy changed by an earlier rewrite is replaced
    if (!mode.empty())
        line.Options.push_back("-k" + mode);
    else if (!relative.empty())
        line.Options.emplace_back("-A"); // drops a sticky -k of an earlier fetch: the file's own mode holds
    if (!revision.empty()) {
        line.Options.emplace_back("-r");
        line.Options.push_back(revision);
    }
    if (!relative.empty())
        line.Operands.push_back(relative);

    RunSettings settings;
    settings.Folder = folder;
    if (timeoutSeconds > 0 && timeoutSeconds < INT_MAX)
        settings.Timeout = std::chrono::seconds(timeoutSeconds);
    else
        settings.Inactivity = m_inactivityTimeout;
    bool ok = Run(line, settings);
    timedOut = m_timedOut;
    if (!ok) {
        if (!binary && !mode.empty() && !detail::IsFinalMode(mode) &&
            m_stderr.find(detail::ModeRejectedText) != std::string::npos) {
            m_modeFallbacks[mode] = detail::FallbackMode(mode);
            core::TraceInfo("cvs rejected the keyword mode -k" + mode + "; using -k" + m_modeFallbacks[mode] +
                            " from now on");
            return UpdateFile(module, path, revision, extraOption, mode, timeoutSeconds, timedOut);
        }
        return false;
    }
    if (relative.empty())
        return true;

    // cvs reports success for a revision it does not have (it removes the file instead), so the
    // fetch counts only when the file is there and the sandbox records that revision.
    std::string local = folder + "/" + relative;
    std::string problem = detail::CheckFetchedFile(local, revision);
    if (!problem.empty()) {
        m_stderr += problem + "\n";
        m_combined += problem + "\n";
        core::TraceWarning(problem);
        return false;
    }
    return true;
}

} // namespace vantrel::cvs
