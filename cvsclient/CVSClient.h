#pragma once

#include "cvsclient/CvsRoot.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {
class AbortToken;
class UserPrompt;
} // namespace vantrel::core

namespace vantrel::cvs {

namespace detail {
struct CommandLine;
}

// Runs the real cvs program, one command at a time, for one user of it (the CVS endpoint, one
// repository browser). Each command is started with an argument vector (the root without any
// password, operands after "--"), a built environment (LC_ALL=C, TZ=UTC, our own CVS_PASSFILE),
// no terminal, and a deadline; both output streams are read to the end. Operations return true
// when cvs exited with 0; the texts of the last command stay readable until the next one starts.
// Starting failures (cvs not installed, an unusable folder, a bad root or operand) are thrown;
// an abort request ends the command and throws core::AbortedError.
// Not thread-safe: its callers use it from one thread at a time.
class CVSClient {
public:
    // Resolves `cvs` once from the absolute entries of PATH.
    CVSClient();
    // Uses the given program (an absolute path) in place of the one on PATH.
    explicit CVSClient(std::string executablePath);
    ~CVSClient();
    CVSClient(const CVSClient&) = delete;
    CVSClient& operator=(const CVSClient&) = delete;

    // The root without its password (safe to show, store and trace); empty until set.
    std::string CVSRoot() const;
    // Parses and checks the root (throws CvsRootError); a password in it is kept for Login only.
    void SetCVSRoot(const std::string& root);

    const std::string& WorkingDirectory() const { return m_workingDirectory; }
    void SetWorkingDirectory(std::string folder) { m_workingDirectory = std::move(folder); }

    // Lower-case extensions with their dot (".gif"); only the keys count. None: nothing is binary.
    const std::optional<std::map<std::string, bool>>& BinaryExtensions() const { return m_binaryExtensions; }
    void SetBinaryExtensions(std::optional<std::map<std::string, bool>> extensions) {
        m_binaryExtensions = std::move(extensions);
    }

    // Deadline of log-in, version and listings (default 120 s).
    void SetCommandTimeout(std::chrono::seconds timeout) { m_commandTimeout = timeout; }
    // Longest silence of checkout, update of the sandbox and log (default 600 s).
    void SetInactivityTimeout(std::chrono::seconds timeout) { m_inactivityTimeout = timeout; }
    // Stops a running command (its whole process group) as soon as the token is aborted.
    void SetAbortToken(std::shared_ptr<const core::AbortToken> token) { m_abort = std::move(token); }
    // Where passwords and ssh questions are asked; none: core::UserPrompt::Current() at the time.
    void SetPrompt(std::shared_ptr<core::UserPrompt> prompt) { m_prompt = std::move(prompt); }
    // The private password file `cvs login` writes (default $XDG_CONFIG_HOME/vantrel/cvs/passfile).
    void SetPasswordFile(std::string path) { m_passFile = std::move(path); }
    // The ssh program for :ext: roots (default /usr/bin/ssh) and our askpass helper (default: the
    // vantrel-cvs-askpass program in the bin folder beside this library, or $VANTREL_CVS_ASKPASS).
    void SetSshProgram(std::string path) { m_sshProgram = std::move(path); }
    void SetAskpassProgram(std::string path) { m_askpassProgram = std::move(path); }

    const std::string& ExecutablePath() const { return m_executable; }
    // A new client with this one's settings (program, root, folders, binary extensions, mode
    // fallbacks, deadlines, abort token, prompt, password file, ssh and askpass programs), for a
    // command that runs beside this one's; the texts of earlier commands are not copied.
    std::unique_ptr<CVSClient> CloneSettings() const;

    // pserver roots only: checks whether cvs can authenticate; when it cannot, asks the password
    // (unless the root carries one) and gives it to `cvs login` on its standard input. Other roots
    // need no log-in and return true without running anything. Cancel returns false.
    bool Login();
    // `cvs version`; version is empty unless it succeeded. Remote roots print a client and a
    // server line.
    bool GetVersion(std::string& version);
    // `cvs checkout MODULE` into WorkingDirectory. No -P: pruned folders would hide removed files
    // from the log.
    bool CheckoutModule(const std::string& module);
    // With an empty path and revision and extraOption set: `update -d` of the whole sandbox.
    // Otherwise fetches one file revision: `update -C -kMODE -r REV -- PATH` (-A instead of -k when
    // no mode is asked) in the module's sandbox, then checks that the file is there and that CVS/Entries
    // names that revision. A mode cvs rejects is replaced (and remembered) and the fetch retried once.
    bool UpdateFile(const std::string& module, const std::string& path, const std::string& revision);
    bool UpdateFile(const std::string& module, const std::string& path, const std::string& revision,
                    bool extraOption);
    bool UpdateFile(const std::string& module, const std::string& path, const std::string& revision,
                    bool extraOption, const std::string& keywordMode, int timeoutSeconds, bool& timedOut);
    // Fetches one file revision without a sandbox: `checkout -p [-kMODE] -r REV -- MODULE/PATH`,
    // its standard output written to outputPath through a temporary file renamed at the end (no
    // mode: the file's own, so the bytes are what `cvs checkout` gives). True only when cvs exited
    // with 0 and its "VERS:" line names that revision: cvs prints nothing and exits 0 for a dead
    // or missing one. Binary extensions, mode fallbacks, the deadline (timeoutSeconds > 0; else
    // the inactivity limit) and the abort token apply as for UpdateFile. outputPath is left
    // untouched by a failed fetch.
    bool FetchRevision(const std::string& module, const std::string& path, const std::string& revision,
                       const std::string& keywordMode, const std::string& outputPath, int timeoutSeconds,
                       bool& timedOut);
    // `cvs log` of the module's sandbox into outputPath, written through a temporary file renamed
    // at the end: the file exists only when the log was fetched. Converted only when the two
    // encodings differ; bytes that do not convert are escaped as \xNN, never replaced.
    bool LogToFile(const std::string& module, const std::string& outputPath, const std::string& fileEncoding,
                   const std::string& outputEncoding);
    // `rls`: the repository's top level.
    bool ListAll();
    // `rls -e [-R] -- MODULE/PATH` (recursive when `recursive`); output and errors in CombinedText,
    // in the order cvs wrote them (one pipe for both streams).
    bool ListDirectory(const std::string& module, const std::string& path, bool recursive);
    // `rls -e -- MODULE/NAME...`, in batches that keep each command line well under ARG_MAX; the
    // texts hold every batch's output; true when every batch succeeded.
    bool ListFiles(const std::string& module, const std::vector<std::string>& names);

    const std::string& StdoutText() const { return m_stdout; }
    const std::string& StderrText() const { return m_stderr; }
    const std::string& CombinedText() const { return m_combined; }
    // Exit code of the last command (-1 when it was killed).
    int ExitCode() const { return m_exitCode; }
    bool TimedOut() const { return m_timedOut; }

private:
    struct RunSettings;
    bool Run(const detail::CommandLine& line, const RunSettings& settings);
    bool Fetch(const std::string& module, const std::string& path, const std::string& revision,
               bool extraOption, const std::string& keywordMode, int timeoutSeconds, bool& timedOut);
    bool AskAndLogIn(const std::optional<std::string>& knownPassword);
    std::optional<std::string> AnswerSshQuestion(const std::string& question);
    std::shared_ptr<core::UserPrompt> Prompt() const;
    const CvsRoot& Root() const;
    std::string SandboxFolder(const std::string& module) const;
    std::string RunFolder() const;
    void ResetTexts();
    // After a merged run: cvs's own diagnostic lines ("cvs rls: ...", "cvs [rls aborted]: ...")
    // become StderrText, the rest StdoutText.
    void SplitMergedStreams();

    std::string m_executable;
    std::optional<CvsRoot> m_root;
    std::string m_workingDirectory;
    std::optional<std::map<std::string, bool>> m_binaryExtensions;
    std::map<std::string, std::string> m_modeFallbacks;
    std::chrono::seconds m_commandTimeout{120};
    std::chrono::seconds m_inactivityTimeout{600};
    std::shared_ptr<const core::AbortToken> m_abort;
    std::shared_ptr<core::UserPrompt> m_prompt;
    std::string m_passFile;
    std::string m_sshProgram = "/usr/bin/ssh";
    std::string m_askpassProgram;

    std::string m_stdout;
    std::string m_stderr;
    std::string m_combined;
    int m_exitCode = -1;
    bool m_timedOut = false;
};

} // namespace vantrel::cvs
