/*
 * Writes the CVS log of a module to a file, converted to another encoding if needed. The output of
 * the run goes straight into a partial file and gets its final name only after the run has been
 * judged, so the log never has to fit in memory. When the encodings differ, Transcode reads that
 * raw file back and fills a second partial file, which is committed instead. Trouble while
 * fetching gives false with a text in m_stderr, while trouble in replacing the old log or in
 * converting throws.
 */
#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/LogTranscoder.h"
#include "cvsclient/detail/PartialFile.h"
#include "cvsclient/detail/RunSettings.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs {

using detail::PartialFile;

namespace {

// Write errors of `out` are not looked at here; the caller has to check out.Error() before it
// commits.
void Transcode(const std::string& rawPath, PartialFile& out, const std::string& from, const std::string& to) {
    detail::LogTranscoder transcoder(from, to);
    int in = ::open(rawPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw core::Error("Cannot read back \"" + rawPath + "\": " + std::strerror(errno));
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno before the message is built.
            int error = errno;
            ::close(in);
            throw core::Error("Cannot read back \"" + rawPath + "\": " + std::strerror(error));
        }
        // The final read of zero bytes is passed on too: its true flag tells the transcoder that
        // the input has ended.
        out.Write(transcoder.Convert(std::string_view(buffer.data(), static_cast<std::size_t>(n)), n == 0));
        if (n == 0)
            break;
    }
    ::close(in);
    if (transcoder.EscapedBytes() > 0)
        core::TraceWarning("The CVS log held " + std::to_string(transcoder.EscapedBytes()) +
                           " bytes that do not convert from " + from + " to " + to +
                           "; they are written as \\xNN");
}

} // namespace

bool CVSClient::LogToFile(const std::string& module, const std::string& outputPath,
                          const std::string& fileEncoding, const std::string& outputEncoding) {
    std::string folder = SandboxFolder(module);
    // A log left from an earlier run must not pass for this run's log if this one fails.
    if (::unlink(outputPath.c_str()) != 0 && errno != ENOENT)
        throw core::Error("Cannot replace the log file \"" + outputPath + "\": " + std::strerror(errno));

    PartialFile raw(outputPath);
    RunSettings settings;
    settings.Folder = folder;
    settings.Inactivity = m_inactivityTimeout;
    // The sink refers to `raw`, which therefore has to outlive the run.
    settings.OnStdout = [&raw](std::string_view bytes) { raw.Write(bytes); };
    bool ok = Run(detail::CommandLine{detail::Command::Log, {}, {}, true}, settings);
    // Checked before the result of the run, since cvs can exit 0 although its output did not reach
    // the disk.
    if (raw.Error() != 0) {
        m_stderr += "Cannot write the log file \"" + outputPath + "\": " + std::strerror(raw.Error()) + "\n";
        return false;
    }
    // A non-zero exit with output is a log with errors that a caller may choose to tolerate; a run
    // that was stopped, or gave nothing, wrote no history at all.
    bool fetched = ok || (!m_timedOut && m_exitCode > 0 && raw.Written() > 0);
    if (!fetched)
        return false;
    if (detail::SameEncoding(outputEncoding, fileEncoding)) {
        raw.CommitAs(outputPath);
    } else {
        PartialFile converted(outputPath);
        // The bytes are converted from outputEncoding to fileEncoding, the reverse of the order in
        // which LogToFile takes the two.
        Transcode(raw.Path(), converted, outputEncoding, fileEncoding);
        if (converted.Error() != 0)
            throw core::Error("Cannot write the log file \"" + outputPath +
                              "\": " + std::strerror(converted.Error()));
        converted.CommitAs(outputPath);
    }
    // A tolerated run still returns false: with exit code 1 and 500 bytes written, the log is in
    // place, and the caller decides by the exit code whether to use it.
    return ok;
}

} // namespace vantrel::cvs
