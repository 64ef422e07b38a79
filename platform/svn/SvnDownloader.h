#pragma once

#include "platform/svn/SvnClientOptions.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnTypes.h"

#include <chrono>
#include <memory>
#include <string>

namespace vantrel::svn {

enum class DownloadStatus { Completed, Failed, TimedOut, Aborted };

struct DownloadResult {
    DownloadStatus Status = DownloadStatus::Failed;
    std::string Message;                                   // what failed, for the trace; empty when completed
    SvnErrorCategory Category = SvnErrorCategory::General; // of a Failed download that libsvn reported
    bool Succeeded() const { return Status == DownloadStatus::Completed; }
};

// Fetches one file revision on a worker thread while the caller waits at most a time-out.
//
// Each download owns its client (context, auth baton, pool), shared with its worker only. The
// caller's wait ends when the worker is done, the session is aborted or the deadline passes,
// whichever comes first; on time-out or abort the request's cancel token is set and the worker
// abandoned: it frees its own client when libsvn returns. Each attempt writes a temporary file
// of its own beside the target and renames it onto the target only when it completed and was
// not cancelled, so an abandoned worker that finishes late never overwrites a later download.
class SvnDownloader {
public:
    // options.RequestCancel is ignored: every download makes its own.
    explicit SvnDownloader(SvnClientOptions options);
    ~SvnDownloader(); // abandons running workers; never waits for them
    SvnDownloader(const SvnDownloader&) = delete;
    SvnDownloader& operator=(const SvnDownloader&) = delete;

    // The target's folder must exist. Never throws for a failed fetch: the result says why.
    DownloadResult Download(const std::string& url, Revision revision, const std::string& targetPath,
                            std::chrono::milliseconds timeout, const CatOptions& options = {});

    // Workers still running, abandoned ones included.
    std::size_t RunningWorkers() const;
    // Waits until no worker runs; false on time-out.
    bool WaitForWorkers(std::chrono::milliseconds timeout) const;

private:
    struct Workers;
    SvnClientOptions m_options;
    std::shared_ptr<Workers> m_workers;
};

std::string ToString(DownloadStatus status);

} // namespace vantrel::svn
