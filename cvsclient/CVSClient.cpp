/*
 * Turns one cvs command into one child process and its outcome into member texts, an exit code and
 * a bool. GetVersion and CheckoutModule only build a command line and its settings; Run does the
 * rest for them. It clears the previous outcome, checks the preconditions, prepares the password
 * file and, for an ext root, the ssh question channel, then waits for the process and stores what
 * it returned. Since the outcome lives in members, a caller must read it before the next Run.
 */
#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/AskpassChannel.h"
#include "cvsclient/detail/ChildEnvironment.h"
#include "cvsclient/detail/Command.h"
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

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs {

using detail::Command;
using detail::CommandLine;

namespace {

const char* const NotFoundMessage =
    "The CVS program \"cvs\" was not found in any absolute folder of PATH; install cvs (Debian package cvs)";

// A failure's trace line quotes the start of the error output, not megabytes of it.
constexpr std::size_t TracedErrorBytes = 2000;

// Uses lstat, so a symbolic link is judged as a link and gives false, even when it points to a
// regular file. A missing path also gives false.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// When no cvs is found the path stays empty and construction still succeeds; Run throws on the
// empty path later.
CVSClient::CVSClient() : CVSClient(core::FindExecutable("cvs").value_or(std::string())) {}

CVSClient::CVSClient(std::string executablePath)
    : m_executable(std::move(executablePath)), m_askpassProgram(detail::DefaultAskpassProgram()) {}

CVSClient::~CVSClient() = default;

// Passes the known path to the constructor, so PATH is not searched again. The abort token and the
// prompt are shared with the clone, so one abort reaches both clients, while the mode fallbacks
// are copied and then grow apart. A new setting has to be added here by hand.
std::unique_ptr<CVSClient> CVSClient::CloneSettings() const {
    auto clone = std::make_unique<CVSClient>(m_executable);
    clone->m_root = m_root;
    clone->m_workingDirectory = m_workingDirectory;
    clone->m_binaryExtensions = m_binaryExtensions;
    clone->m_modeFallbacks = m_modeFallbacks;
    clone->m_commandTimeout = m_commandTimeout;
    clone->m_inactivityTimeout = m_inactivityTimeout;
    clone->m_abort = m_abort;
    clone->m_prompt = m_prompt;
    clone->m_passFile = m_passFile;
    clone->m_sshProgram = m_sshProgram;
    clone->m_askpassProgram = m_askpassProgram;
    return clone;
}

std::string CVSClient::CVSRoot() const {
    return m_root ? m_root->ToString() : std::string();
}

// Parse throws before m_root is touched, so a refused root leaves the previous one in force.
void CVSClient::SetCVSRoot(const std::string& root) {
    CvsRoot parsed = CvsRoot::Parse(root);
    if (parsed.EmbeddedPassword())
        core::Tracer::Instance().RegisterSecret(*parsed.EmbeddedPassword());
    m_root = std::move(parsed);
}

// The reference points into m_root, so it must not be kept across a SetCVSRoot call.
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

// The module is checked before it is joined to the folder, because the result is used as a path on
// disk.
std::string CVSClient::SandboxFolder(const std::string& module) const {
    detail::CheckRepositoryPath(module, "module");
    return RunFolder() + "/" + module;
}

void CVSClient::ResetTexts() {
    m_stdout.clear();
    m_stderr.clear();
    m_combined.clear();
    // With -1 here, a Run that throws before the process starts does not show the exit code of an
    // earlier command.
    m_exitCode = -1;
    m_timedOut = false;
}

// True needs exit code 0, no signal and no timeout. The old texts go first, so they are gone even
// when a later step throws.
bool CVSClient::Run(const CommandLine& line, const RunSettings& settings) {
    ResetTexts();
    if (m_abort)
        m_abort->ThrowIfAborted();
    if (m_executable.empty())
        throw core::ProcessError(NotFoundMessage);
    // Root() throws when no root is set, and does so before the folder is created.
    const CvsRoot& root = Root();
    core::CreateDirectories(settings.Folder);

    detail::ChildEnvironmentSettings environment;
    environment.PassFile = m_passFile.empty() ? detail::DefaultPassFile() : m_passFile;
    detail::PreparePassFile(environment.PassFile);
    // Declared outside the ext branch because the channel must stay open until RunProcess returns:
    // ssh asks its questions while cvs is running.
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
    // A process in a new session has no controlling terminal, so ssh cannot prompt on the user's
    // terminal.
    options.NewSession = true;
    options.OnStdout = settings.OnStdout;
    // Never merged when a sink takes the output, or cvs's messages would end up among the file's
    // bytes.
    options.MergeStderrIntoStdout = settings.MergeStreams && !settings.OnStdout;

    core::TraceVerbose("cvs: " + detail::DescribeArguments(options.Arguments) + " (in " + settings.Folder +
                       ")");
    core::ProcessResult result = core::RunProcess(options);
    // The count has to be read before the reset below destroys the channel.
    const bool cancelled = askpass && askpass->QuestionsCancelled() > 0;
    askpass.reset();

    // With a sink the bytes have already been delivered, so StdoutText stays empty and
    // CombinedText holds the error stream alone.
    m_stdout = settings.OnStdout ? std::string() : std::move(result.Stdout);
    m_stderr = std::move(result.Stderr);
    m_combined = settings.OnStdout ? m_stderr : std::move(result.Combined);
    if (options.MergeStderrIntoStdout)
        SplitMergedStreams();
    m_exitCode = result.ExitCode;
    m_timedOut = result.TimedOut;
    std::string word(detail::CommandWord(line.Verb));
    // A command that ended while a stop was asked for counts as stopped, also when its end came
    // first (a cancelled ssh question ends it as the abort arrives).
    if (result.Aborted || (m_abort && m_abort->IsAborted()))
        throw core::AbortedError("The cvs " + word + " command was stopped by an abort request");
    if (cancelled)
        m_stderr += "cvs " + word +
                    " was ended: its ssh password question was cancelled, so ssh sent no empty "
                    "password\n";
    if (m_timedOut) {
        core::TraceWarning("cvs " + word + " did not finish in time and was stopped");
        m_stderr += "cvs " + word + " did not finish in time and was stopped\n";
    } else if (result.ExitCode != 0) {
        core::TraceWarning("cvs " + word + " failed (exit code " + std::to_string(result.ExitCode) +
                           (result.Signal ? ", signal " + std::to_string(result.Signal) : std::string()) +
                           "): " + core::Trim(std::string_view(m_stderr).substr(0, TracedErrorBytes)));
    }
    // The timeout is tested on its own, so a command that was stopped but still exited with 0
    // counts as failed.
    return !m_timedOut && result.ExitCode == 0 && result.Signal == 0;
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
    // Limits silence, not total time: a large module may take as long as it needs while output
    // keeps coming.
    settings.Inactivity = m_inactivityTimeout;
    return Run(CommandLine{Command::Checkout, {}, {module}, true}, settings);
}

} // namespace vantrel::cvs
