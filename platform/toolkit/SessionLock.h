#pragma once

#include <memory>
#include <string>

namespace vantrel::toolkit {

// One process runs a session at a time. The lock is an exclusive flock on a file beside the
// migration database (`<database>.<file-safe session id>.lock`), which holds the holder's process
// id; the kernel releases it when the holder ends in any way, kill -9 included, so a stale lock
// never blocks the next run. The file itself stays (removing it would race with a new holder).
class SessionLock {
public:
    // Takes the lock at once or raises MigrationException naming the session and the process
    // that holds it.
    static std::unique_ptr<SessionLock> Acquire(const std::string& databasePath,
                                                const std::string& sessionId);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    static std::string LockFilePath(const std::string& databasePath, const std::string& sessionId);

private:
    explicit SessionLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace vantrel::toolkit
