/*
 * Delivers finished trace lines to a file, to standard error or to memory. The file sink gathers
 * lines in m_pending under its mutex and writes them in one batch, either from Write itself or
 * when the shared TraceFlusher or a caller asks for it. Its constructor registers it with the
 * flusher and its destructor unregisters it before the last write and the close.
 */
#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/core/detail/TraceFlusher.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::core {

namespace {

// Writes whole lines in one call where possible, so concurrent appenders (another process on the
// same file) do not split a line.
void WriteAll(int fd, const std::string& lines) {
    const char* data = lines.data();
    std::size_t size = lines.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nowhere left to report a failing trace
        }
        // write may take only part of the data, so the loop goes on with the rest.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void WriteLine(int fd, const std::string& line) {
    WriteAll(fd, line + '\n');
}

} // namespace

FileTraceSink::FileTraceSink(std::string folder, std::string fileName) {
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
        fileName.find('\0') != std::string::npos) {
        throw PathError("Not a plain file name for the trace log: '" + fileName + "'");
    }
    if (folder.empty())
        throw PathError("No folder given for the trace log '" + fileName + "'");
    m_path = folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
    // O_APPEND puts each write at the current end of the file even with other writers, and
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw Error("Cannot open the trace log '" + m_path + "': " + std::strerror(errno));
    // Comes last, so the flusher gets to know only a sink whose file is open; a throw above leaves
    // nothing registered.
    detail::TraceFlusher::Instance().Register(*this);
}

FileTraceSink::~FileTraceSink() {
    detail::TraceFlusher::Instance().Unregister(*this);
    Flush();
    ::close(m_fd);
}

void FileTraceSink::Write(TraceLevel level, const std::string& line) {
    auto& flusher = detail::TraceFlusher::Instance();
    {
        std::lock_guard lock(m_mutex);
        const bool wasEmpty = m_pending.empty();
        m_pending += line;
        m_pending += '\n';
        // Lower values are more severe, so this covers errors and warnings. The line is already in
        // m_pending, which keeps it behind the lines held before it.
        if (level <= TraceLevel::Warning || m_pending.size() >= MaxHeldBytes || !flusher.MayHold()) {
            WriteHeldLocked();
            return;
        }
        // Only the line that ends an empty buffer notifies the flusher; later ones join the batch
        // already announced.
        if (!wasEmpty)
            return;
    }
    flusher.Holding();
}

void FileTraceSink::Flush() {
    std::lock_guard lock(m_mutex);
    WriteHeldLocked();
}

// The caller must hold m_mutex.
void FileTraceSink::WriteHeldLocked() {
    if (m_pending.empty())
        return;
    WriteAll(m_fd, m_pending);
    m_pending.clear();
    // clear keeps the capacity, so a buffer grown past 256 KiB is given back here.
    if (m_pending.capacity() > 4 * MaxHeldBytes)
        m_pending.shrink_to_fit(); // one huge line does not keep its buffer
}

void StderrTraceSink::Write(TraceLevel, const std::string& line) {
    WriteLine(STDERR_FILENO, line);
}

void MemoryTraceSink::Write(TraceLevel, const std::string& line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(line);
}

std::vector<std::string> MemoryTraceSink::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

void MemoryTraceSink::Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace vantrel::core
