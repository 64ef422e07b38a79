/*
 * Fetches one file, or a whole module when the path is empty, into the sandbox with the update
 * command. The shorter overloads fill in defaults and end in the last one, which picks the keyword
 * mode, builds the options, runs cvs and checks the result. Modes that cvs has rejected are
 * remembered in m_modeFallbacks, shared by all calls on this client, so a later call starts with
 * the replacement. After a rejection the method calls itself again with the same request.
 */
#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/KeywordModes.h"
#include "cvsclient/detail/Operands.h"
#include "cvsclient/detail/RunSettings.h"
#include "cvsclient/detail/SandboxPaths.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <climits>

namespace vantrel::cvs {

using detail::Command;
using detail::CommandLine;

bool CVSClient::UpdateFile(const std::string& module, const std::string& path, const std::string& revision) {
    return UpdateFile(module, path, revision, false);
}

bool CVSClient::UpdateFile(const std::string& module, const std::string& path, const std::string& revision,
                           bool extraOption) {
    bool timedOut = false;
    // INT_MAX stands for no total time limit, so the run is bound by the inactivity limit alone.
    return UpdateFile(module, path, revision, extraOption, "", INT_MAX, timedOut);
}

bool CVSClient::UpdateFile(const std::string& module, const std::string& path, const std::string& revision,
                           bool extraOption, const std::string& keywordMode, int timeoutSeconds,
                           bool& timedOut) {
    timedOut = false;
    std::string mode = keywordMode;
    if (auto fallback = m_modeFallbacks.find(keywordMode); fallback != m_modeFallbacks.end())
        mode = fallback->second;
    // Operands are relative to the sandbox folder, so "/src/a.c" becomes "src/a.c"; "/" becomes
    // empty and means the whole module.
    std::string relative = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    std::string folder = SandboxFolder(module);
    if (!relative.empty())
        detail::CheckRepositoryPath(relative, "file path");
    if (!revision.empty())
        detail::CheckRevision(revision);
    bool binary = false;
    // A listed extension overrides the mode asked for, and `binary` later bars any fallback to
    // another mode. The extension is lower-cased first, so entries in the set match only in lower
    // case.
    if (m_binaryExtensions && !relative.empty() &&
        m_binaryExtensions->count(core::ToLowerAscii(detail::FileExtension(relative)))) {
        mode = std::string(detail::BinaryMode);
        binary = true;
    }
    // Checked after the fallback and the binary rule, so it covers the mode that really goes into
    // "-k".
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
    // A timeout of 120 caps the whole run at two minutes; zero, a negative value or INT_MAX
    // selects the inactivity limit instead.
    if (timeoutSeconds > 0 && timeoutSeconds < INT_MAX)
        settings.Timeout = std::chrono::seconds(timeoutSeconds);
    else
        settings.Inactivity = m_inactivityTimeout;
    bool ok = Run(line, settings);
    timedOut = m_timedOut;
    if (!ok) {
        // Only a rejected mode is worth another try, and a final mode has no further fallback,
        // which is what ends the chain of retries.
        if (!binary && !mode.empty() && !detail::IsFinalMode(mode) &&
            m_stderr.find(detail::ModeRejectedText) != std::string::npos) {
            m_modeFallbacks[mode] = detail::FallbackMode(mode);
            core::TraceInfo("cvs rejected the keyword mode -k" + mode + "; using -k" + m_modeFallbacks[mode] +
                            " from now on");
            // Passes `mode`, not `keywordMode`, so that the lookup at the top finds the entry just
            // stored. With fallbacks a to b and b to c, passing a again would give b, the mode
            // just rejected, without end.
            return UpdateFile(module, path, revision, extraOption, mode, timeoutSeconds, timedOut);
        }
        return false;
    }
    // An update of the whole module has no single file to check.
    if (relative.empty())
        return true;

    // cvs reports success for a revision it does not have (it removes the file instead), so the
    // fetch counts only when the file is there and the sandbox records that revision.
    std::string local = folder + "/" + relative;
    std::string problem = detail::CheckFetchedFile(local, revision);
    if (!problem.empty()) {
        // Added to both texts, so a caller reading either one sees why a run that cvs called a
        // success returns false.
        m_stderr += problem + "\n";
        m_combined += problem + "\n";
        core::TraceWarning(problem);
        return false;
    }
    return true;
}

} // namespace vantrel::cvs
