#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::core {

namespace {

// Writes the line and its line break in one call where possible, so concurrent appenders
// (another process on the same file) do not split a line.
void WriteLine(int fd, const std::string& line) {
    std::string buffer = line;
    buffer += '\n';
    const char* data = buffer.data();
    std::size_t size = buffer.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nowhere left to report a failing trace
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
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
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw Error("Cannot open the trace log '" + m_path + "': " + std::strerror(errno));
}

FileTraceSink::~FileTraceSink() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileTraceSink::Write(TraceLevel, const std::string& line) {
    WriteLine(m_fd, line);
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
