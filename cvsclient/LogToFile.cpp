#include "cvsclient/CVSClient.h"

#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/LogTranscoder.h"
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
namespace {

// A temporary file beside the target, removed unless it was renamed over the target.
class PartialFile {
public:
    explicit PartialFile(const std::string& target) {
        m_path = target + ".partial-XXXXXX";
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        if (m_fd < 0)
            throw core::Error("Cannot create a file beside \"" + target + "\": " + std::strerror(errno));
    }
    ~PartialFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_path.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // Writes all bytes; remembers the first failure instead of throwing inside an output callback.
    void Write(std::string_view bytes) {
        while (!bytes.empty() && m_error == 0) {
            ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = errno;
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
            m_written += static_cast<std::size_t>(n);
        }
    }
    int Error() const { return m_error; }
    std::size_t Written() const { return m_written; }

    void CommitAs(const std::string& target) {
        if (::fchmod(m_fd, 0644) != 0 || ::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_fd = -1;
            throw core::Error("Cannot finish writing \"" + target + "\": " + std::strerror(errno));
        }
        m_fd = -1;
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            throw core::Error("Cannot move the log to \"" + target + "\": " + std::strerror(errno));
        m_committed = true;
    }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    std::size_t m_written = 0;
    bool m_committed = false;
};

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
            int error = errno;
            ::close(in);
            throw core::Error("Cannot read back \"" + rawPath + "\": " + std::strerror(error));
        }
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
    settings.OnStdout = [&raw](std::string_view bytes) { raw.Write(bytes); };
    bool ok = Run(detail::CommandLine{detail::Command::Log, {}, {}, true}, settings);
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
        Transcode(raw.Path(), converted, outputEncoding, fileEncoding);
        if (converted.Error() != 0)
            throw core::Error("Cannot write the log file \"" + outputPath +
                              "\": " + std::strerror(converted.Error()));
        converted.CommitAs(outputPath);
    }
    return ok;
}

} // namespace vantrel::cvs
