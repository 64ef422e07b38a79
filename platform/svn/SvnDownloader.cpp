/*
 * Runs each download on a detached thread and lets the caller wait for it only up to a deadline.
 * Caller and worker share a job whose lock settles which comes first: the worker landing its file
 * or the caller giving up. The worker fetches into a temporary file, renames or removes it, stores
 * the result and signals, while the caller looks for the session's abort between waits. A second
 * shared record counts the running workers.
 */
#include "platform/svn/SvnDownloader.h"

#include "platform/core/Uuid.h"
#include "platform/svn/SvnClient.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vantrel::svn {

// Owned jointly by the downloader and each worker's lambda, so a worker that ends after the
// downloader is gone still finds the lock and the counter.
struct SvnDownloader::Workers {
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    std::size_t Running = 0;
};

namespace {

// What the caller and its worker share; the worker keeps it alive after the caller left.
struct Job {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    // Set by the caller under Lock when it stops waiting; from then on nobody reads Result and the
    // file must not reach the target.
    bool Abandoned = false;
    DownloadResult Result;
    std::shared_ptr<core::AbortToken> Cancel = std::make_shared<core::AbortToken>();
};

// How often the caller looks at the session's abort while it waits.
constexpr std::chrono::milliseconds AbortPoll{20};

// Turns exceptions into a result, as one that escaped the thread's function would end the process.
// Status starts as Failed, so only success and cancellation set it.
DownloadResult Fetch(const SvnClientOptions& options, const std::string& url, Revision revision,
                     const std::string& path, const CatOptions& catOptions) {
    DownloadResult result;
    try {
        SvnClient client(options);
        client.CatToFile(url, revision, path, catOptions);
        result.Status = DownloadStatus::Completed;
    } catch (const SvnCancelledException& error) {
        // This handler has to come before the one for SvnException, which would report a cancelled
        // request as Failed.
        result.Status = DownloadStatus::Aborted;
        result.Message = error.what();
        result.Category = error.Category();
    } catch (const SvnException& error) {
        result.Message = error.what();
        result.Category = error.Category();
    } catch (const std::exception& error) {
        result.Message = error.what();
    }
    return result;
}

void RunWorker(std::shared_ptr<Job> job, SvnClientOptions options, std::string url, Revision revision,
               std::string target, CatOptions catOptions) {
    // Lies in the target's own folder, so the rename can replace the target in one step; the fresh
    // id keeps two attempts at the same target apart.
    std::string temporary = target + ".part-" + core::NewUuid();
    DownloadResult result = Fetch(options, url, revision, temporary, catOptions);
    {
        std::lock_guard lock(job->Lock);
        // Decided under the job's lock: once the caller has given up, this attempt never lands.
        bool land = result.Succeeded() && !job->Abandoned && !job->Cancel->IsAborted() &&
                    !(options.Abort && options.Abort->IsAborted());
        // The rename runs with the lock still held, so the caller cannot give up between the check
        // and the move.
        if (land && std::rename(temporary.c_str(), target.c_str()) != 0) {
            result.Status = DownloadStatus::Failed;
            result.Message = "Cannot move the download onto '" + target + "': " + std::strerror(errno);
            land = false;
        }
        if (!land) {
            ::unlink(temporary.c_str());
            // A fetch can succeed and still not land. With a time-out of 5000 ms and a fetch that
            // ends after 5100 ms, Abandoned is set, the temporary file is removed and Completed
            // becomes Aborted. A Failed result keeps its status and message.
            if (result.Succeeded())
                result.Status = DownloadStatus::Aborted;
        }
        job->Result = std::move(result);
        job->Done = true;
    }
    job->Changed.notify_all();
}

} // namespace

std::string ToString(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::Completed:
        return "completed";
    case DownloadStatus::Failed:
        return "failed";
    case DownloadStatus::TimedOut:
        return "timed out";
    case DownloadStatus::Aborted:
        return "aborted";
    }
    return "failed";
}

SvnDownloader::SvnDownloader(SvnClientOptions options)
    : m_options(std::move(options)), m_workers(std::make_shared<Workers>()) {
    m_options.RequestCancel.reset();
}

SvnDownloader::~SvnDownloader() = default;

DownloadResult SvnDownloader::Download(const std::string& url, Revision revision,
                                       const std::string& targetPath, std::chrono::milliseconds timeout,
                                       const CatOptions& catOptions) {
    if (m_options.Abort && m_options.Abort->IsAborted())
        return {DownloadStatus::Aborted,
                "The download of " + url + "@" + revision.ToString() + " was aborted"};
    auto job = std::make_shared<Job>();
    SvnClientOptions options = m_options;
    options.RequestCancel = job->Cancel;
    // The download's own deadline watches this worker; its client needs no worker of its own.
    options.SilenceTimeout = std::chrono::seconds(0);
    {
        // Counted before the thread starts, so that WaitForWorkers cannot see zero while a worker
        // is still about to run.
        std::lock_guard lock(m_workers->Lock);
        ++m_workers->Running;
    }
    try {
        // Everything is captured by copy, and m_workers instead of this, because the thread may
        // outlive both this call and the downloader.
        std::thread([job, options, url, revision, targetPath, catOptions, workers = m_workers] {
            RunWorker(job, options, url, revision, targetPath, catOptions);
            {
                std::lock_guard lock(workers->Lock);
                // Drops after the job was signalled, so RunningWorkers may still count a worker
                // whose Download has already returned.
                --workers->Running;
            }
            workers->Changed.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        // No thread was started that could take the count back.
        std::lock_guard lock(m_workers->Lock);
        --m_workers->Running;
        return {DownloadStatus::Failed, std::string("Cannot start a download worker: ") + error.what()};
    }

    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(job->Lock);
    // Done is tested before the deadline, so a result that is already there wins even when the
    // time is up.
    while (!job->Done) {
        auto now = std::chrono::steady_clock::now();
        bool aborted = m_options.Abort && m_options.Abort->IsAborted();
        if (aborted || now >= deadline) {
            job->Abandoned = true;
            job->Cancel->Abort();
            if (aborted)
                return {DownloadStatus::Aborted,
                        "The download of " + url + "@" + revision.ToString() + " was aborted"};
            return {DownloadStatus::TimedOut, "The download of " + url + "@" + revision.ToString() +
                                                  " took longer than " + std::to_string(timeout.count()) +
                                                  " ms"};
        }
        // The abort token does not notify Changed, hence the short waits. With a time-out of 1000
        // ms and 990 ms gone, the deadline is 10 ms away and is chosen over the 20 ms poll.
        job->Changed.wait_until(lock, std::min(deadline, now + AbortPoll));
    }
    return job->Result;
}

std::size_t SvnDownloader::RunningWorkers() const {
    std::lock_guard lock(m_workers->Lock);
    return m_workers->Running;
}

bool SvnDownloader::WaitForWorkers(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_workers->Lock);
    // Returns at once when the count is already zero; the predicate also absorbs spurious wake-ups
    // and the ends of other workers.
    return m_workers->Changed.wait_for(lock, timeout, [&] { return m_workers->Running == 0; });
}

} // namespace vantrel::svn
