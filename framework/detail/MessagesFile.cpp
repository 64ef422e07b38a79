/*
 * Appends message elements to a log file that outlives the run, and on opening brings the end of
 * the file back to a point where appending can go on. The constructor opens a descriptor and
 * checks the tail through it; a file that fails the check is moved away, or left in place and
 * bypassed under a new name, and the opening is tried again. Append then writes through that same
 * descriptor until Close gives it up. The path can change during construction, so Path() tells
 * which file is really in use.
 */
#include "framework/detail/MessagesFile.h"

#include "framework/SessionMessageLog.h"
#include "framework/detail/FileSetAside.h"
#include "platform/core/Error.h"
#include "platform/toolkit/TraceManager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::framework::detail {

namespace {

constexpr std::string_view ElementEnd = "</message>";
constexpr std::string_view ElementStart = "<message>";
constexpr std::size_t Chunk = 64 * 1024;

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string ReadRange(int fd, off_t offset, std::size_t length, const std::string& path) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop runs until the range is full and
    // repeats an interrupted call. Meeting the end of the file early is a failure too, so the
    // range must lie inside the file.
    while (done < length) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, length - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw core::Error(SystemError("Cannot read the session messages file", path));
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// The offset just past the last complete element ("</message>" and its line feed when present),
// or npos when the file holds none. Scans backwards in chunks, so a long file is not read whole.
std::size_t EndOfLastElement(int fd, std::size_t size, const std::string& path) {
    std::size_t end = size;
    std::string carry;
    while (end > 0) {
        const std::size_t start = end > Chunk ? end - Chunk : 0;
        std::string window = ReadRange(fd, static_cast<off_t>(start), end - start, path) + carry;
        const std::size_t found = window.rfind(ElementEnd);
        if (found != std::string::npos) {
            return start + found + ElementEnd.size();
        }
        // An end tag may straddle two chunks, so the first 9 bytes of this window, one less than
        // the 10 of "</message>", are joined to the end of the chunk before it. They are too short
        // to hold a whole tag themselves.
        carry = window.substr(0, std::min(window.size(), ElementEnd.size() - 1));
        end = start;
    }
    return std::string::npos;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A torn element is what one interrupted write leaves: a start of "<message>..." with no end.
bool IsTornElement(std::string_view tail) {
    // The caller has already ruled out a blank tail, so this position is never npos. A tail
    // shorter than the start tag counts as torn when the tag begins with it: "<mes" does, "<note"
    // does not.
    const std::size_t first = tail.find_first_not_of(" \t\r\n");
    tail.remove_prefix(first);
    if (tail.size() < ElementStart.size()) {
        return ElementStart.starts_with(tail);
    }
    return tail.starts_with(ElementStart);
}

} // namespace

MessagesFile::MessagesFile(std::string path) : m_path(std::move(path)) {
    m_fd = OpenFile();
}

MessagesFile::~MessagesFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int MessagesFile::OpenFile() {
    // The second round is for the path that the first one freed or replaced; if that file is
    // refused as well, the loop ends in the throw below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_APPEND puts each write at the current end of the file, even after RepairTail has
        // shortened it, so no seek is needed. O_NOFOLLOW makes the open fail when the last part of
        // the path is a symbolic link.
        const int fd = ::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            throw core::Error(SystemError("Cannot open the session messages file", m_path));
        }
        // The descriptor is not in m_fd yet, and a constructor that throws does not run the
        // destructor, so a failed repair has to close it here.
        try {
            if (RepairTail(fd)) {
                return fd;
            }
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        const std::string suffix(SessionMessageLog::MessagesSuffix);
        if (const auto aside = SetFileAside(m_path, suffix)) {
            toolkit::TraceManager::TraceWarning("The session messages file " + m_path +
                                                " is not a messages file; it was moved to " + *aside + ".");
        } else {
            const std::string fresh = UnusedSiblingName(m_path, suffix);
            toolkit::TraceManager::TraceWarning("The session messages file " + m_path +
                                                " is not a messages file and could not be moved aside; "
                                                "this run's messages go to " +
                                                fresh + ".");
            m_path = fresh;
        }
    }
    throw core::Error("Cannot start a session messages file at " + m_path + ".");
}

bool MessagesFile::RepairTail(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw core::Error(SystemError("Cannot read the session messages file", m_path));
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        WriteAll(fd, Declaration);
        return true;
    }
    std::size_t valid = EndOfLastElement(fd, size, m_path);
    if (valid == std::string::npos) {
        // No complete element yet: what is valid is the declaration alone.
        const std::string head = ReadRange(fd, 0, std::min(size, Declaration.size()), m_path);
        // The head is either a beginning of the declaration, in a file shorter than it, or the
        // whole of it. Anything else is foreign content, and the file is still untouched when
        // false is returned.
        if (!std::string_view(Declaration).starts_with(head) && !head.starts_with(Declaration)) {
            return false;
        }
        if (size < Declaration.size()) {
            // Torn while the declaration itself was written.
            if (::ftruncate(fd, 0) != 0) {
                throw core::Error(SystemError("Cannot repair the session messages file", m_path));
            }
            WriteAll(fd, Declaration);
            return true;
        }
        valid = Declaration.size();
    }
    // After an element, valid lies just past the '>', so an undamaged file has the tail "\n".
    // After the declaration alone it lies past that line's feed, and the tail is empty.
    const std::string tail = ReadRange(fd, static_cast<off_t>(valid), size - valid, m_path);
    const bool endsLine = ReadRange(fd, static_cast<off_t>(valid - 1), 1, m_path) == "\n";
    if (IsBlank(tail)) {
        // Here just the line feed after the last element is absent; adding it makes the next
        // element start on its own line.
        if (!endsLine && (tail.empty() || tail.front() != '\n')) {
            WriteAll(fd, "\n");
        }
        return true;
    }
    if (!IsTornElement(tail)) {
        return false;
    }
    // An interrupted append: drop the part of the element that reached the file.
    if (::ftruncate(fd, static_cast<off_t>(valid)) != 0) {
        throw core::Error(SystemError("Cannot repair the session messages file", m_path));
    }
    // The cut also took the line feed before the torn element: "</message>\n<mess" shrinks to
    // "</message>" and gets its "\n" back. After the declaration none is lacking.
    if (!endsLine) {
        WriteAll(fd, "\n");
    }
    toolkit::TraceManager::TraceWarning("The session messages file " + m_path +
                                        " ended in a message cut off by " + "an earlier crash; its " +
                                        std::to_string(size - valid) + " bytes were removed.");
    return true;
}

void MessagesFile::WriteAll(int fd, std::string_view bytes) {
    // A write may take fewer bytes than offered, so the rest is offered again until nothing is
    // left.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw core::Error(SystemError("Cannot write to the session messages file", m_path));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void MessagesFile::Append(std::string_view element) {
    if (m_fd < 0) {
        throw core::Error("The session messages file " + m_path + " is closed.");
    }
    WriteAll(m_fd, element);
}

void MessagesFile::Close() {
    if (m_fd < 0) {
        return;
    }
    // The member is cleared before anything can fail, so neither a second Close nor the destructor
    // closes the same descriptor number again. The close is attempted even when the sync failed.
    const int fd = m_fd;
    m_fd = -1;
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        throw core::Error(SystemError("Cannot close the session messages file", m_path));
    }
}

} // namespace vantrel::framework::detail
