/*
 * Keeps a bounded set of entries, which move from queued to fetching to fetched or failed; worker
 * threads fill them and the migration empties them. Offer adds an entry and queues its key, Work
 * fetches it, and Take or DropBefore removes it through Forget. The map, queue, byte count and
 * counters are shared under m_lock, while the fetches and the moves into place run outside it.
 * Stop, also reached from the destructor, sets m_stopped before it aborts the commands and joins
 * the threads.
 */
#include "converters/cvs/CVSFetchAhead.h"

#include "platform/core/Abort.h"
#include "platform/core/Files.h"
#include "platform/core/Trace.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace vantrel::converters::cvs {

namespace {

void RemoveFile(const std::string& path) {
    if (!path.empty())
        ::unlink(path.c_str());
}

} // namespace

CVSFetchAhead::CVSFetchAhead(std::string folder,
                             std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> clients,
                             FetchFunction fetch, Limits limits, const core::AbortToken* sessionAbort)
    : m_folder(std::move(folder)), m_fetch(std::move(fetch)), m_limits(limits),
      m_stop(std::make_shared<core::AbortToken>()), m_clients(std::move(clients)) {
    if (m_limits.MaxFiles == 0)
        m_limits.MaxFiles = 1;
    core::CreateDirectories(m_folder);
    core::MarkFolderAsOurs(m_folder);
    for (auto& client : m_clients) {
        client->SetAbortToken(m_stop);
        // The lambda holds a reference to the vector's element, so m_clients must keep its size
        // while workers run. The thread starts once the folder exists and the client has the token
        // that can end its commands.
        m_workers.emplace_back([this, &client] { Work(*client); });
    }
    m_watcher = std::thread([this, sessionAbort] { WatchAbort(sessionAbort); });
}

CVSFetchAhead::~CVSFetchAhead() {
    Stop();
}

void CVSFetchAhead::WatchAbort(const core::AbortToken* sessionAbort) {
    // The session's abort reaches the workers' cvs commands through our own token, which Stop
    // also sets; poll wakes on either at once.
    while (!m_stop->IsAborted()) {
        // poll skips a negative descriptor, so without a session token just m_stop is watched.
        pollfd fds[2] = {{m_stop->EventFd(), POLLIN, 0},
                         {sessionAbort ? sessionAbort->EventFd() : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (sessionAbort && sessionAbort->IsAborted()) {
            // Stopped before the commands end, so nothing is offered or fetched once one has.
            {
                std::lock_guard guard(m_lock);
                m_stopped = true;
                m_work.notify_all();
                m_fetched.notify_all();
            }
            m_stop->Abort();
        }
    }
}

void CVSFetchAhead::Stop() {
    {
        std::lock_guard guard(m_lock);
        m_stopped = true;
        m_work.notify_all();
        m_fetched.notify_all();
    }
    m_stop->Abort();
    // Joined without m_lock: a worker coming back from its fetch needs the lock before it can see
    // m_stopped and end.
    for (auto& worker : m_workers)
        if (worker.joinable())
            worker.join();
    if (m_watcher.joinable())
        m_watcher.join();
    std::lock_guard guard(m_lock);
    for (auto& [key, entry] : m_entries)
        RemoveFile(entry->Path);
    m_entries.clear();
    m_queue.clear();
    m_heldBytes = 0;
    // An explicit Stop followed by the destructor tries to remove the folder just once.
    if (!std::exchange(m_removed, true)) {
        try {
            core::RemoveTreeGuarded(m_folder);
        } catch (const std::exception& failure) {
            core::TraceWarning("Cannot remove the fetch-ahead folder " + m_folder + ": " + failure.what());
        }
    }
}

bool CVSFetchAhead::Offer(std::int64_t group, const FetchAheadKey& key) {
    std::lock_guard guard(m_lock);
    if (m_stopped)
        return false;
    // A known key keeps its state, even Failed, and the group it was first offered for.
    if (m_entries.count(key))
        return true;
    // Failed entries count too and hold their place until Take or DropBefore removes them.
    if (m_entries.size() >= m_limits.MaxFiles)
        return false;
    auto entry = std::make_shared<Entry>();
    entry->Group = group;
    m_entries.emplace(key, std::move(entry));
    m_queue.push_back(key);
    m_counts.MostHeld = std::max(m_counts.MostHeld, m_entries.size());
    m_work.notify_one();
    return true;
}

// Needs m_lock held. A key still in m_queue is left there, as Work skips keys whose entry is gone;
// a fetching worker keeps the entry alive through its own shared_ptr.
void CVSFetchAhead::Forget(EntryMap::iterator at) {
    auto& entry = *at->second;
    if (entry.State == StateType::Fetching) {
        entry.Forgotten = true; // its worker removes the file
    } else {
        // Take empties Path first, so the file it is about to move is not deleted here.
        RemoveFile(entry.Path);
        // Room for a worker that waited for the bytes to fall below the bound.
        if (entry.Bytes > 0 && m_heldBytes >= m_limits.MaxBytes &&
            m_heldBytes - entry.Bytes < m_limits.MaxBytes)
            m_work.notify_all();
        m_heldBytes -= entry.Bytes;
    }
    m_entries.erase(at);
}

void CVSFetchAhead::DropBefore(std::int64_t group) {
    std::lock_guard guard(m_lock);
    for (auto at = m_entries.begin(); at != m_entries.end();) {
        if (at->second->Group < group) {
            ++m_counts.Dropped;
            // The iterator moves on before Forget erases the entry it pointed to.
            Forget(at++);
        } else {
            ++at;
        }
    }
}

bool CVSFetchAhead::Take(const FetchAheadKey& key, const std::string& outputPath) {
    std::unique_lock guard(m_lock);
    auto at = m_entries.find(key);
    if (at == m_entries.end()) {
        ++m_counts.NotOffered;
        return false;
    }
    // A shared_ptr of its own, as the wait releases the lock and the entry may leave the map
    // meanwhile.
    const auto entry = at->second;
    if (entry->State == StateType::Fetching) {
        const auto start = std::chrono::steady_clock::now();
        m_fetched.wait(guard, [&] { return m_stopped || entry->State != StateType::Fetching; });
        ++m_counts.Waited;
        m_counts.WaitTime += std::chrono::steady_clock::now() - start;
    } else if (entry->State == StateType::Queued) {
        ++m_counts.StillQueued;
    }
    // Looked up anew: after the wait the key may be gone or belong to a newer entry, which is not
    // this call's to take.
    at = m_entries.find(key);
    if (m_stopped || at == m_entries.end() || at->second != entry)
        return false;
    const bool fetched = entry->State == StateType::Fetched;
    // Forgotten now, moved into place after: the file operations never hold up the workers.
    const std::string path = std::exchange(entry->Path, {});
    Forget(at);
    guard.unlock();
    if (!fetched)
        return false;

    bool taken = m_replace.Replace(path, outputPath);
    // A rename cannot cross file systems and then fails with EXDEV, so the bytes are copied
    // instead.
    if (!taken && errno == EXDEV) {
        try {
            core::CopyFileInBlocks(path, outputPath, false);
            taken = true;
        } catch (const std::exception& failure) {
            core::TraceWarning("Cannot take the fetched-ahead " + key.ServerPath + " at " + key.Revision +
                               ": " + failure.what());
        }
    }
    if (!taken)
        RemoveFile(path);
    guard.lock();
    if (taken)
        ++m_counts.Taken;
    return taken;
}

void CVSFetchAhead::Work(vantrel::cvs::CVSClient& client) {
    std::unique_lock guard(m_lock);
    while (true) {
        // The size of a fetch is known only when it ends, so the sum can pass the bound: with 64
        // allowed and 60 held, two workers fetching 10 each end at 80.
        m_work.wait(guard,
                    [&] { return m_stopped || (!m_queue.empty() && m_heldBytes < m_limits.MaxBytes); });
        if (m_stopped)
            return;
        const FetchAheadKey key = m_queue.front();
        m_queue.pop_front();
        auto at = m_entries.find(key);
        if (at == m_entries.end() || at->second->State != StateType::Queued)
            continue; // taken off the queue by the caller, or forgotten
        const auto entry = at->second;
        entry->State = StateType::Fetching;
        // Numbered under the lock, so no two fetches share a file name.
        const std::string path = m_folder + "/" + std::to_string(++m_nextFile);
        guard.unlock();

        bool fetched = false;
        try {
            fetched = m_fetch(client, key, path);
        } catch (const std::exception& failure) {
            // Not an error of the migration: the usual download fetches it again and reports.
            core::TraceInfo("Fetching " + key.ServerPath + " at " + key.Revision +
                            " ahead failed: " + failure.what());
        }
        // A fetch that reports success counts only when a regular file is there; lstat does not
        // follow a link.
        struct stat info {};
        const bool present = fetched && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);

        guard.lock();
        // Nothing was added to m_heldBytes yet, so removing the file is all there is to undo.
        if (entry->Forgotten || m_stopped) {
            RemoveFile(path);
            continue;
        }
        if (present) {
            entry->State = StateType::Fetched;
            entry->Path = path;
            entry->Bytes = static_cast<std::uint64_t>(info.st_size);
            m_heldBytes += entry->Bytes;
            ++m_counts.Fetched;
        } else {
            RemoveFile(path);
            entry->State = StateType::Failed;
            ++m_counts.Failed;
        }
        // Downloads for different keys wait on the same condition, so all are woken, after a
        // failure as well, and each checks its own entry.
        m_fetched.notify_all();
    }
}

CVSFetchAhead::Counts CVSFetchAhead::Statistics() const {
    std::lock_guard guard(m_lock);
    return m_counts;
}

} // namespace vantrel::converters::cvs
