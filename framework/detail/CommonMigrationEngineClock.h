#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::framework::detail {

// What CheckinClock::Acquire hands out: both locks, released together.
class CheckinClockHold {
public:
    CheckinClockHold(std::unique_lock<std::mutex> lock, int fd) : m_lock(std::move(lock)), m_fd(fd) {}
    ~CheckinClockHold();
    CheckinClockHold(const CheckinClockHold&) = delete;
    CheckinClockHold& operator=(const CheckinClockHold&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
    int m_fd;
};

// The one lock per target collection under which back-dated check-in times are chosen and
// checked in, so that two sessions never interleave dates the server refuses: a mutex for the
// sessions of this process, then an exclusive flock on `<collection>/checkin-dates.lock` for
// those of other processes (the kernel drops it when its holder dies).
class CheckinClock {
public:
    // The clock of a collection, by its folder; process-wide.
    static std::shared_ptr<CheckinClock> ForCollection(const std::string& folder);

    explicit CheckinClock(std::string folder) : m_folder(std::move(folder)) {}

    // Held from choosing a date to the end of its check-in; waits for another holder, in this
    // process or another. A lock file that cannot be opened is a MigrationException naming it.
    std::unique_ptr<CheckinClockHold> Acquire();

    static std::string LockFilePath(const std::string& folder);

private:
    std::string m_folder;
    std::mutex m_lock;
};

} // namespace vantrel::framework::detail
