/*
 * Gives one holder at a time the check-in clock of a collection folder, across threads and
 * processes. Acquire takes the clock's mutex first and then an exclusive flock on a file in the
 * folder; destroying the returned hold closes the descriptor, which ends the file lock.
 */
#include "framework/detail/CommonMigrationEngineClock.h"

#include "platform/toolkit/MigrationException.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace vantrel::framework::detail {

// The static map keeps each clock until the process ends. Folders are matched by their exact text.
std::shared_ptr<CheckinClock> CheckinClock::ForCollection(const std::string& folder) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<CheckinClock>> clocks;
    std::lock_guard guard(lock);
    auto& clock = clocks[folder];
    if (!clock) {
        clock = std::make_shared<CheckinClock>(folder);
    }
    return clock;
}

std::string CheckinClock::LockFilePath(const std::string& folder) {
    return folder + "/checkin-dates.lock";
}

std::unique_ptr<CheckinClockHold> CheckinClock::Acquire() {
    std::unique_lock lock(m_lock);
    const std::string path = LockFilePath(m_folder);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw toolkit::MigrationException(
            "The check-in date lock " + path +
            " of the target collection cannot be opened: " + std::strerror(errno));
    }
    // The hold owns the descriptor before flock is tried, so a throw below still closes it.
    auto hold = std::make_unique<CheckinClockHold>(std::move(lock), fd);
    // A check-in of another process is short: wait for it rather than fail a group halfway.
    while (::flock(fd, LOCK_EX) != 0) {
        // A signal can interrupt the wait; the loop then simply tries again.
        if (errno != EINTR) {
            throw toolkit::MigrationException(
                "The check-in date lock " + path +
                " of the target collection cannot be taken: " + std::strerror(errno));
        }
    }
    return hold;
}

CheckinClockHold::~CheckinClockHold() {
    ::close(m_fd);
}

} // namespace vantrel::framework::detail
