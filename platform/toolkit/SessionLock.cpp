#include "platform/toolkit/SessionLock.h"

#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vantrel::toolkit {

namespace {

std::string HolderOf(int fd) {
    char text[32] = {};
    const auto got = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
        pid.pop_back();
    }
    return pid;
}

} // namespace

std::string SessionLock::LockFilePath(const std::string& databasePath, const std::string& sessionId) {
    return databasePath + "." + core::FileSafeName(sessionId) + ".lock";
}

std::unique_ptr<SessionLock> SessionLock::Acquire(const std::string& databasePath,
                                                  const std::string& sessionId) {
    const std::string path = LockFilePath(databasePath, sessionId);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw MigrationException("Session '" + sessionId + "' cannot take its lock file " + path + ": " +
                                 std::strerror(errno));
    }
    std::unique_ptr<SessionLock> lock(new SessionLock(fd));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            // The holder writes its id right after it takes the lock: give it that moment.
            std::string holder = HolderOf(fd);
            for (int wait = 0; holder.empty() && wait < 100; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                holder = HolderOf(fd);
            }
            throw MigrationException("Session '" + sessionId + "' is being run by " +
                                     (holder.empty() ? std::string("another process") : "process " + holder) +
                                     " (lock file " + path + "); a session is run by one process at a time.");
        }
        throw MigrationException("Session '" + sessionId + "' cannot lock " + path + ": " +
                                 std::strerror(errno));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Only the holder's name depends on this write; the lock holds without it.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return lock;
}

SessionLock::~SessionLock() {
    // Closing the descriptor releases the lock.
    ::close(m_fd);
}

} // namespace vantrel::toolkit
