#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel::converters::cvs::detail {

// Replaces a file by a rename while keeping the file system's work of freeing the old one off the
// caller's thread: the old file is held open across the rename, and its last close, which frees
// its blocks and its inode (about a millisecond on a busy ext4, twenty times the rename), happens
// on a thread of this object's. At most MaxHeld descriptors wait; beyond that, and once stopped,
// they are closed at once.
class DeferredClose {
public:
    static constexpr std::size_t MaxHeld = 64;

    DeferredClose();
    // Closes what still waits.
    ~DeferredClose();
    DeferredClose(const DeferredClose&) = delete;
    DeferredClose& operator=(const DeferredClose&) = delete;

    // rename(from, to), holding a regular file at `to` open meanwhile (a link or anything else
    // there is replaced as rename does). False with errno set when the rename failed.
    bool Replace(const std::string& from, const std::string& to);

private:
    void Release(int descriptor);
    void Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<int> m_descriptors;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace vantrel::converters::cvs::detail
