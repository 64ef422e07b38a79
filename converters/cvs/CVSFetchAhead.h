#pragma once

#include "converters/cvs/detail/DeferredClose.h"
#include "cvsclient/CVSClient.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace vantrel::core {
class AbortToken;
}

namespace vantrel::converters::cvs {

// What one fetch gives: the bytes of a file revision in one line-ending mode.
struct FetchAheadKey {
    std::string ServerPath;
    std::string Revision;
    toolkit::LineEndingType LineEndings = toolkit::LineEndingType::Default;

    friend bool operator<(const FetchAheadKey& a, const FetchAheadKey& b) {
        return std::tie(a.ServerPath, a.Revision, a.LineEndings) <
               std::tie(b.ServerPath, b.Revision, b.LineEndings);
    }
};

// File revisions fetched before the migration asks for them, by a few workers of their own
// (one cvs client each), into a private folder. It only warms content keyed by what it is: the
// migration still takes each group from the database and downloads it through the usual path,
// which takes a file from here when one matches and otherwise fetches as ever. So a group edited
// after its files were fetched ahead simply leaves them unused, and a fetch here that fails is
// nobody's error: the usual path fetches the revision again, with its retries and its report.
//
// Bounded: at most MaxFiles revisions are queued, fetching or waiting to be taken, and workers
// start no fetch while the files waiting hold MaxBytes or more. Stop (and the destructor, and an
// abort of the session) ends running cvs commands at once (their process groups are killed) and
// removes the folder.
class CVSFetchAhead {
public:
    struct Limits {
        std::size_t MaxFiles = 32;
        std::uint64_t MaxBytes = 64u << 20;
    };
    // One fetch of `key` into `outputPath` on the worker's own client; true when it succeeded.
    using FetchFunction = std::function<bool(vantrel::cvs::CVSClient& client, const FetchAheadKey& key,
                                             const std::string& outputPath)>;

    // `folder` must not exist; it is made here and removed by Stop. One worker per client; each
    // client's abort token is replaced by this object's, which the session's abort also sets.
    CVSFetchAhead(std::string folder, std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> clients,
                  FetchFunction fetch, Limits limits, const core::AbortToken* sessionAbort);
    ~CVSFetchAhead();
    CVSFetchAhead(const CVSFetchAhead&) = delete;
    CVSFetchAhead& operator=(const CVSFetchAhead&) = delete;

    // Queues a fetch of `key` for the change group `group` (known keys are left as they are).
    // False when there is no room: offer it again after the migration took some.
    bool Offer(std::int64_t group, const FetchAheadKey& key);
    // Forgets the files of groups before `group`: the migration is past them, so what it did not
    // take (a group edited meanwhile, a revision the download cache held) is never asked for.
    void DropBefore(std::int64_t group);
    // Puts the fetched content of `key` at outputPath (a rename over what is there) and forgets
    // it; waits while it is being fetched. False when it was not fetched ahead, failed, or was
    // still queued (it is taken off the queue for the caller to fetch itself).
    bool Take(const FetchAheadKey& key, const std::string& outputPath);
    // Ends the workers (killing a running cvs), forgets everything and removes the folder.
    void Stop();

    // For tests and the trace.
    struct Counts {
        std::size_t Fetched = 0;
        std::size_t Failed = 0;
        std::size_t Taken = 0;
        std::size_t Dropped = 0;
        // The most revisions held at once (queued, fetching or waiting to be taken).
        std::size_t MostHeld = 0;
        // Downloads that waited for their fetch, that found it still queued, and that asked for
        // a revision never offered.
        std::size_t Waited = 0;
        std::size_t StillQueued = 0;
        std::size_t NotOffered = 0;
        std::chrono::nanoseconds WaitTime{0};
    };
    Counts Statistics() const;
    const std::string& Folder() const { return m_folder; }

private:
    enum class StateType { Queued, Fetching, Fetched, Failed };
    struct Entry {
        std::int64_t Group = 0;
        StateType State = StateType::Queued;
        std::string Path;
        std::uint64_t Bytes = 0;
        // Set when the entry is forgotten while a worker fetches it: the worker removes the file.
        bool Forgotten = false;
    };
    using EntryMap = std::map<FetchAheadKey, std::shared_ptr<Entry>>;

    void Work(vantrel::cvs::CVSClient& client);
    void WatchAbort(const core::AbortToken* sessionAbort);
    void Forget(EntryMap::iterator at);

    std::string m_folder;
    FetchFunction m_fetch;
    Limits m_limits;
    std::shared_ptr<core::AbortToken> m_stop;
    std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> m_clients;

    mutable std::mutex m_lock;
    // Workers wait for work on one, downloads for a fetch to end on the other, so an offer
    // wakes one worker and an ended fetch wakes no worker.
    std::condition_variable m_work;
    std::condition_variable m_fetched;
    EntryMap m_entries;
    std::deque<FetchAheadKey> m_queue;
    std::uint64_t m_heldBytes = 0;
    std::uint64_t m_nextFile = 0;
    bool m_stopped = false;
    bool m_removed = false;
    Counts m_counts;

    // Moves fetched files over the working copies.
    detail::DeferredClose m_replace;
    std::vector<std::thread> m_workers;
    std::thread m_watcher;
};

} // namespace vantrel::converters::cvs
