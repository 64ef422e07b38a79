#include "cvsclient/detail/PartialFile.h"

#include "platform/core/Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs::detail {

PartialFile::PartialFile(const std::string& target) {
    m_path = target + ".partial-XXXXXX";
    m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw core::Error("Cannot create a file beside \"" + target + "\": " + std::strerror(errno));
}

PartialFile::~PartialFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_path.c_str());
}

void PartialFile::Write(std::string_view bytes) {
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

void PartialFile::CommitAs(const std::string& target, bool flush) {
    if (::fchmod(m_fd, 0644) != 0 || (flush && ::fsync(m_fd) != 0) || ::close(m_fd) != 0) {
        m_fd = -1;
        throw core::Error("Cannot finish writing \"" + target + "\": " + std::strerror(errno));
    }
    m_fd = -1;
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        throw core::Error("Cannot move the file to \"" + target + "\": " + std::strerror(errno));
    m_committed = true;
}

} // namespace vantrel::cvs::detail
