/*
 * Streams one revision from `checkout -p` into a partial file and gives it its final name only
 * after three checks: every byte was written, cvs succeeded, and its error stream names a fitting
 * revision. A keyword mode that cvs rejects is recorded in m_modeFallbacks and the fetch runs
 * again, so later calls start with the replacement.
 */
#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/KeywordModes.h"
#include "cvsclient/detail/Operands.h"
#include "cvsclient/detail/PartialFile.h"
#include "cvsclient/detail/RunSettings.h"
#include "cvsclient/detail/SandboxPaths.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <cstring>

namespace vantrel::cvs {

using detail::Command;
using detail::CommandLine;

namespace {

// The revision that `checkout -p` says it wrote: its "VERS: " line on the error stream. cvs
// prints nothing and exits 0 for a revision that is dead or missing, so this line is the proof.
std::string PrintedRevision(std::string_view errors) {
    constexpr std::string_view Prefix = "VERS: ";
    std::size_t start = 0;
    while (start < errors.size()) {
        std::size_t end = errors.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string_view::npos)
            end = errors.size();
        std::string_view line = errors.substr(start, end - start);
        if (line.starts_with(Prefix))
            return std::string(core::Trim(line.substr(Prefix.size())));
        start = end + 1;
    }
    return {};
}

} // namespace

bool CVSClient::FetchRevision(const std::string& module, const std::string& path, const std::string& revision,
                              const std::string& keywordMode, const std::string& outputPath,
                              int timeoutSeconds, bool& timedOut) {
    timedOut = false;
    std::string mode = keywordMode;
    // Only one step is looked up, keyed by the mode asked for; a replacement that is rejected too
    // gets its own entry below.
    if (auto fallback = m_modeFallbacks.find(keywordMode); fallback != m_modeFallbacks.end())
        mode = fallback->second;
    detail::CheckRepositoryPath(module, "module");
    std::string relative = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    detail::CheckRepositoryPath(relative, "file path");
    detail::CheckRevision(revision);
    bool binary = false;
    // A binary extension overrides both the requested mode and its fallback. The name is
    // lower-cased to match the keys, so "LOGO.GIF" and "logo.gif" count alike.
    if (m_binaryExtensions &&
        m_binaryExtensions->count(core::ToLowerAscii(detail::FileExtension(relative)))) {
        mode = std::string(detail::BinaryMode);
        binary = true;
    }
    // Checked only now, because this is the mode that is really sent.
    detail::CheckKeywordMode(mode);

    // No -q: the "VERS:" line is what tells a fetched revision from a silent miss.
    CommandLine line{Command::Checkout, {"-p"}, {module + "/" + relative}, false};
    if (!mode.empty())
        line.Options.push_back("-k" + mode);
    line.Options.emplace_back("-r");
    line.Options.push_back(revision);

    // The sink below holds a reference to output, so output must outlive the Run call.
    detail::PartialFile output(outputPath);
    RunSettings settings;
    settings.Folder = RunFolder();
    if (timeoutSeconds > 0)
        settings.Timeout = std::chrono::seconds(timeoutSeconds);
    else
        settings.Inactivity = m_inactivityTimeout;
    settings.OnStdout = [&output](std::string_view bytes) { output.Write(bytes); };
    bool ok = Run(line, settings);
    // Copied before the first return, so that every result below reports it.
    timedOut = m_timedOut;
    // Tested before ok, since cvs can exit with 0 although the file could not be written in full.
    if (output.Error() != 0) {
        m_stderr += "Cannot write \"" + outputPath + "\": " + std::strerror(output.Error()) + "\n";
        return false;
    }
    if (!ok) {
        if (!binary && !mode.empty() && !detail::IsFinalMode(mode) &&
            m_stderr.find(detail::ModeRejectedText) != std::string::npos) {
            m_modeFallbacks[mode] = detail::FallbackMode(mode);
            core::TraceInfo("cvs rejected the keyword mode -k" + mode + "; using -k" + m_modeFallbacks[mode] +
                            " from now on");
            // Passes mode, not its replacement: the lookup at the top now finds the new entry for
            // it. Passing keywordMode could lead back to the rejected mode. The chain ends at a
            // mode that IsFinalMode accepts.
            return FetchRevision(module, path, revision, mode, outputPath, timeoutSeconds, timedOut);
        }
        return false;
    }
    std::string printed = PrintedRevision(m_stderr);
    // A number must match exactly. For a tag cvs prints the number it stands for, such as 1.4, so
    // any printed revision will do.
    bool named = detail::IsRevisionNumber(revision) ? printed == revision : !printed.empty();
    if (!named) {
        std::string problem = printed.empty() ? "cvs printed no revision of " + module + "/" + relative +
                                                    " at " + revision + ": it is dead or missing there"
                                              : "cvs fetched revision " + printed + " of " + module + "/" +
                                                    relative + " instead of " + revision;
        // Run has already filled m_combined, so the message must be added to both texts.
        m_stderr += problem + "\n";
        m_combined += problem + "\n";
        core::TraceWarning(problem);
        return false;
    }
    // A working copy is fetched again after a crash, so it needs no flush to the disk.
    output.CommitAs(outputPath, false);
    return true;
}

} // namespace vantrel::cvs
