#include "framework/CommonProvider.h"

#include "framework/PathMatcher.h"
#include "framework/SessionMessageLog.h"
#include "framework/detail/CommonProviderFiles.h"
#include "framework/detail/DownloadCacheEntry.h"
#include "platform/core/Abort.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/core/Uuid.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <sstream>
#include <thread>

namespace vantrel::framework {

using toolkit::MigrationException;
using toolkit::TraceManager;
using Clock = std::chrono::steady_clock;

namespace {

// Adds the time of a scope to a duration, also when the scope is left by an exception.
class Stopwatch {
public:
    explicit Stopwatch(std::chrono::nanoseconds& total) : m_total(total) {}
    ~Stopwatch() { Pause(); }
    void Pause() {
        if (m_running) {
            m_total += Clock::now() - m_start;
            m_running = false;
        }
    }
    void Resume() {
        if (!m_running) {
            m_start = Clock::now();
            m_running = true;
        }
    }

private:
    std::chrono::nanoseconds& m_total;
    Clock::time_point m_start = Clock::now();
    bool m_running = true;
};

std::string SafeSegment(const std::string& segment) {
    // "%" alone is never a FileSafeName result, so the empty segment keeps the form injective.
    return segment.empty() ? std::string("%") : core::FileSafeName(segment);
}

// The shared state of one fetch on a worker thread; the worker holds it too, so an abandoned
// fetch can finish safely after its caller has gone on.
struct FetchTask {
    FetchTask() : DoneFd(::eventfd(0, EFD_CLOEXEC)) {}
    ~FetchTask() {
        if (DoneFd >= 0) {
            ::close(DoneFd);
        }
    }
    std::mutex Lock;
    bool Done = false;
    bool Abandoned = false;
    bool Succeeded = false;
    std::string OutputPath;
    core::AbortToken Stop;
    int DoneFd;
};

} // namespace

CommonProvider::CommonProvider() = default;
CommonProvider::~CommonProvider() = default;

void CommonProvider::ReadCommonElements(const pugi::xml_node& endpoint) {
    if (auto node = endpoint.child("WorkingDirectory")) {
        m_workingDirectory = node.text().as_string();
    }
    if (auto node = endpoint.child("DownloadCacheDirectory")) {
        m_downloadCacheDirectory = node.text().as_string();
    }
}

void CommonProvider::WriteCommonElements(pugi::xml_node& endpoint) const {
    endpoint.append_child("WorkingDirectory").text().set(m_workingDirectory.c_str());
    endpoint.append_child("DownloadCacheDirectory").text().set(m_downloadCacheDirectory.c_str());
}

void CommonProvider::ResetDurations() {
    m_downloadDuration = std::chrono::nanoseconds::zero();
    m_copyDuration = std::chrono::nanoseconds::zero();
}

void CommonProvider::CleanWorkingDirectory() {}

void CommonProvider::ApplyDownloadSettings(const toolkit::SettingsSection& settings) {
    SetFileDownloadTimeout(settings.GetInt("FileDownloadTimeout", 600));
    SetFileDownloadRetryCount(settings.GetInt("FileDownloadRetryCount", 3));
    SetSkipFileDownloadFailures(settings.GetBool("SkipFileDownloadFailures", true));
}

void CommonProvider::ThrowIfAborted() {
    if (auto* session = Session()) {
        session->ThrowIfAborted();
    }
}

void CommonProvider::PauseBeforeRetry() {
    if (auto* session = Session()) {
        session->AbortToken().WaitFor(m_retryPause);
    } else {
        std::this_thread::sleep_for(m_retryPause);
    }
    ThrowIfAborted();
}

std::string CommonProvider::RelativePathFor(const std::string& serverPath) {
    std::string_view path = serverPath;
    if (path.starts_with("$/")) {
        path.remove_prefix(2);
    } else if (path.starts_with("/")) {
        path.remove_prefix(1);
    }
    // The source's own segments are checked, before cleaning could blur "." or ".." into a name.
    std::size_t start = 0;
    while (true) {
        const auto end = path.find('/', start);
        const std::string_view segment =
            path.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\0') != std::string_view::npos) {
            throw MigrationException("The server path '" + serverPath +
                                     "' has an empty, '.' or '..' segment and cannot be stored locally.");
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    const std::string cleaned = PathMatcher::CleanLocalPath(path);
    return cleaned;
}

std::string CommonProvider::CacheKeyFor(const std::string& serverPath) {
    std::string key;
    std::size_t start = 0;
    while (true) {
        const auto end = serverPath.find('/', start);
        if (!key.empty() || start > 0) {
            key += '/';
        }
        key +=
            SafeSegment(serverPath.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return key;
}

void CommonProvider::WritePlaceHolderData(std::ostream& writer, const std::string& localPath,
                                          const std::string& serverPath, const std::string& revision,
                                          const toolkit::IMigrationItem* item) {
    writer << PlaceHolderServerPathKey << PlaceHolderSeparator << serverPath << '\n';
    writer << PlaceHolderRevisionKey << PlaceHolderSeparator << revision << '\n';
}

bool CommonProvider::PerformDownload(std::vector<DownloadRequest>& requests) {
    return false;
}

bool CommonProvider::FetchReplacesStagingFile() const {
    return false;
}

std::string CommonProvider::GetWorkingFilePath(const std::string& relativePath,
                                               const std::string& localPath) {
    return core::SafeJoin(m_workingDirectory, relativePath);
}

std::string CommonProvider::GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                             const toolkit::IMigrationItem* item) {
    return core::SafeJoin(core::SafeJoin(m_downloadCacheDirectory, SafeSegment(revision)), cacheKey);
}

std::string CommonProvider::CachedContentHash(const toolkit::IMigrationItem*) {
    return {};
}

bool CommonProvider::TryCopyFromCache(const DownloadRequest& request) {
    using StateType = detail::CacheEntryCheck::StateType;
    const auto check = detail::CheckCacheEntry(request.CacheFilePath, request.ContentHash);
    if (check.State == StateType::Unhashed) {
        TraceManager::TraceVerbose("download cache entry " + request.CacheFilePath +
                                   " has no hash to check it against; it is fetched again");
    } else if (check.State == StateType::Damaged) {
        // Entries are not flushed, so one torn by a crash is expected now and then; the user
        // still learns of it, since a damaged cache can also mean a failing disk.
        const std::string text = "The download cache entry " + request.CacheFilePath + " of " +
                                 request.ServerPath + " at revision " + request.Revision +
                                 " is not used: " + check.Reason + ". The revision is fetched again.";
        TraceManager::TraceWarning(text);
        if (m_messageLog) {
            m_messageLog->AddMessage(SessionMessageLog::MessageType::Warning,
                                     SessionMessageLog::Phase::Migration, request.ServerPath, text);
        }
    }
    if (check.State != StateType::Matches) {
        return false;
    }
    detail::CopyLocalFile(request.CacheFilePath, request.LocalPath);
    return true;
}

bool CommonProvider::ClearStaging(const std::string& workingPath) {
    std::string base = m_workingDirectory;
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const auto slash = workingPath.find_last_of('/');
    const std::string folder = slash != std::string::npos && slash > 0 ? workingPath.substr(0, slash) : "";
    try {
        if (!base.empty()) {
            detail::EnsureOwnedFolder(base);
        }
        // Below the working folder each segment is made and opened without following a link: a
        // link there (one a fetch left, say) would send this download, and the removal of a
        // stale file, outside the folder. Such a link fails the item.
        if (!base.empty() && folder.starts_with(base + "/")) {
            core::CreateFoldersBelow(base, folder.substr(base.size() + 1));
        } else if (!folder.empty() && folder != base) {
            core::CreateDirectories(folder);
        }
    } catch (const core::PathError&) {
        throw;
    } catch (const std::exception& failure) {
        TraceManager::TraceVerbose(std::string("staging folder: ") + failure.what());
    }
    // A stale file that stays would be taken for this revision's content if the fetch wrote
    // nothing, so failing to empty or remove it fails the attempt. A fetch that always replaces
    // the file cannot leave it; a link or a second name is still removed.
    if (FetchReplacesStagingFile() && detail::IsSoleRegularFile(workingPath)) {
        return true;
    }
    if (!detail::ClearStaleFile(workingPath)) {
        TraceManager::TraceWarning("Cannot remove the stale staging file " + workingPath);
        return false;
    }
    return true;
}

bool CommonProvider::TimedPerformDownload(const std::string& workingPath, const std::string& serverPath,
                                          const std::string& revision, const toolkit::IMigrationItem* item) {
    if (!ClearStaging(workingPath)) {
        return false;
    }
    Stopwatch fetch(m_downloadDuration);
    try {
        return PerformDownload(workingPath, serverPath, revision, item);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const core::AbortedError&) {
        throw;
    } catch (const std::exception& failure) {
        TraceManager::TraceError("Download of " + serverPath + " at " + revision +
                                 " failed: " + failure.what());
        return false;
    }
}

bool CommonProvider::DownloadFile(const std::string& localPath, const std::string& serverPath,
                                  const std::string& revision,
                                  std::shared_ptr<toolkit::IMigrationItem> item) {
    ThrowIfAborted();
    try {
        return Download(localPath, serverPath, revision, std::move(item));
    } catch (const MigrationException&) {
        throw;
    } catch (const core::AbortedError&) {
        throw;
    } catch (const core::Error& failure) {
        // A local file that cannot be written (a link in its place, a full disk) is no fetch
        // failure to skip: the check-in would miss the file.
        throw MigrationException("Cannot put " + serverPath + " at revision " + revision + " in place at " +
                                     localPath + ": " + failure.what(),
                                 std::current_exception());
    }
}

bool CommonProvider::Download(const std::string& localPath, const std::string& serverPath,
                              const std::string& revision, std::shared_ptr<toolkit::IMigrationItem> item) {
    Stopwatch copy(m_copyDuration);

    if (m_usePlaceHolders) {
        std::ostringstream text;
        text << PlaceHolderHeader << '\n';
        WritePlaceHolderData(text, localPath, serverPath, revision, item.get());
        detail::WriteLocalFile(localPath, text.str());
        return true;
    }

    DownloadRequest request;
    request.ServerPath = serverPath;
    request.Revision = revision;
    request.LocalPath = localPath;
    request.Item = std::move(item);

    std::string relativePath;
    try {
        relativePath = RelativePathFor(serverPath);
    } catch (const MigrationException& failure) {
        ReportFailure(request, failure.what());
        return false;
    }

    if (!m_downloadCacheDirectory.empty()) {
        try {
            request.CacheFilePath = GetCacheFilePath(CacheKeyFor(serverPath), revision, request.Item.get());
        } catch (const std::exception& failure) {
            TraceManager::TraceVerbose(std::string("no cache path: ") + failure.what());
        }
        if (!request.CacheFilePath.empty()) {
            try {
                request.ContentHash = CachedContentHash(request.Item.get());
            } catch (const std::exception& failure) {
                TraceManager::TraceVerbose(std::string("no content hash: ") + failure.what());
            }
            if (TryCopyFromCache(request)) {
                return true;
            }
        }
    }

    request.WorkingFilePath = GetWorkingFilePath(relativePath, localPath);
    if (request.WorkingFilePath == localPath) {
        // Fetched straight into place: a link there is refused before the fetch, as it would be
        // before a copy, never replaced or followed.
        detail::RefuseLinkOrFolder(localPath);
    }

    if (m_batchDownloads) {
        m_pending.push_back(std::move(request));
        return true;
    }

    copy.Pause();
    bool succeeded = TimedPerformDownload(request.WorkingFilePath, serverPath, revision, request.Item.get());
    for (int retry = 0; !succeeded && retry < m_fileDownloadRetryCount; ++retry) {
        TraceManager::TraceError("Download of " + serverPath + " at revision " + revision +
                                 " failed; retrying (" + std::to_string(retry + 1) + " of " +
                                 std::to_string(m_fileDownloadRetryCount) + ")");
        PauseBeforeRetry();
        succeeded = TimedPerformDownload(request.WorkingFilePath, serverPath, revision, request.Item.get());
    }
    copy.Resume();
    FinishRequest(request, succeeded);
    return succeeded;
}

void CommonProvider::FlushDownloads() {
    auto requests = std::move(m_pending);
    m_pending.clear();
    bool batched = false;
    {
        Stopwatch fetch(m_downloadDuration);
        batched = PerformDownload(requests);
    }
    for (const auto& request : requests) {
        const bool succeeded = batched || TimedPerformDownload(request.WorkingFilePath, request.ServerPath,
                                                               request.Revision, request.Item.get());
        FinishRequest(request, succeeded);
    }
}

void CommonProvider::ReportFailure(const DownloadRequest& request, const std::string& reason) {
    const std::string text =
        "Cannot download " + request.ServerPath + " at revision " + request.Revision +
        (request.WorkingFilePath.empty() ? std::string() : " to " + request.WorkingFilePath) +
        (reason.empty() ? std::string() : ": " + reason);
    if (m_messageLog) {
        m_messageLog->AddMessage(SessionMessageLog::MessageType::Error, SessionMessageLog::Phase::Migration,
                                 request.ServerPath, text);
    }
    if (!m_skipFileDownloadFailures) {
        throw MigrationException(text + ".");
    }
    TraceManager::TraceWarning(text + "; an empty file takes its place.");
    detail::WriteLocalFile(request.LocalPath, {});
}

void CommonProvider::FinishRequest(const DownloadRequest& request, bool succeeded) {
    if (!succeeded) {
        ReportFailure(request, {});
        return;
    }
    detail::FetchedContent fetched;
    try {
        fetched = detail::InspectFetchedContent(request.WorkingFilePath);
    } catch (const std::exception& failure) {
        ReportFailure(request, failure.what());
        return;
    }
    if (fetched.Kind == detail::FetchedContent::KindType::NotRegular) {
        ReportFailure(request, "the source gave something that is not a file");
        return;
    }
    // The bytes are copied from the file the fetch wrote, in blocks; only a link's text is held.
    const bool inPlace = request.WorkingFilePath == request.LocalPath;
    if (fetched.Kind == detail::FetchedContent::KindType::Missing) {
        // A fetch that succeeds without a file stands for empty content.
        detail::WriteLocalFile(request.LocalPath, {});
    } else if (fetched.InFile && inPlace) {
        // Staged in place: the fetched file is the working copy already.
        detail::SetLocalFileMode(request.LocalPath);
    } else if (fetched.InFile) {
        detail::CopyLocalFile(request.WorkingFilePath, request.LocalPath);
    } else {
        // A link the fetch left becomes its text, so it is never followed later.
        if (inPlace) {
            detail::RemoveStaleFile(request.LocalPath);
        }
        detail::WriteLocalFile(request.LocalPath, fetched.Bytes);
    }
    if (!request.CacheFilePath.empty()) {
        try {
            if (fetched.InFile && !request.ContentHash.empty()) {
                // The same bytes as the working copy, checked against the source's hash when read:
                // a later rewrite of the working copy in place only makes the entry a miss.
                detail::LinkCacheEntry(request.LocalPath, request.CacheFilePath);
            } else if (fetched.InFile) {
                // A copy with its own hash: the working copy is written in place later (an empty
                // file for a failed item, say), which must not reach the entry.
                detail::StoreCacheEntry(request.LocalPath, request.CacheFilePath);
            } else {
                detail::StoreCacheEntryBytes(fetched.Bytes, request.CacheFilePath);
            }
        } catch (const std::exception& failure) {
            TraceManager::TraceVerbose("Cannot cache " + request.ServerPath + ": " + failure.what());
        }
    }
}

bool CommonProvider::FetchWithTimeout(
    const std::string& workingPath,
    std::function<bool(const std::string& outputPath, const core::AbortToken& stop)> fetch) {
    auto task = std::make_shared<FetchTask>();
    if (task->DoneFd < 0) {
        throw MigrationException("Cannot start a download of " + workingPath +
                                 ": no event descriptor is left.");
    }
    task->OutputPath = workingPath + ".fetch-" + core::NewUuid();
    std::thread([task, fetch = std::move(fetch)] {
        bool succeeded = false;
        try {
            succeeded = fetch(task->OutputPath, task->Stop);
        } catch (const std::exception& failure) {
            TraceManager::TraceError(std::string("download failed: ") + failure.what());
        } catch (...) {
        }
        std::lock_guard lock(task->Lock);
        task->Done = true;
        task->Succeeded = succeeded;
        if (task->Abandoned) {
            detail::RemoveStaleFile(task->OutputPath);
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(task->DoneFd, &one, sizeof one);
    }).detach();

    const auto* session = Session();
    const auto deadline = Clock::now() + std::chrono::seconds(m_fileDownloadTimeout);
    bool aborted = false;
    while (true) {
        pollfd fds[2] = {{task->DoneFd, POLLIN, 0},
                         {session ? session->AbortToken().EventFd() : -1, POLLIN, 0}};
        int wait = -1;
        if (m_fileDownloadTimeout > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(left, 60000)));
        }
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            break;
        }
        if (session && session->AbortToken().IsAborted()) {
            aborted = true;
            break;
        }
        if (m_fileDownloadTimeout > 0 && Clock::now() >= deadline) {
            break;
        }
    }

    std::unique_lock lock(task->Lock);
    if (!task->Done) {
        task->Abandoned = true;
        task->Stop.Abort();
        lock.unlock();
        if (aborted) {
            ThrowIfAborted();
        }
        TraceManager::TraceError("The download into " + workingPath + " took longer than " +
                                 std::to_string(m_fileDownloadTimeout) + " seconds and was abandoned.");
        return false;
    }
    const bool succeeded = task->Succeeded;
    lock.unlock();
    if (!succeeded) {
        detail::RemoveStaleFile(task->OutputPath);
        return false;
    }
    struct stat info {};
    if (::lstat(task->OutputPath.c_str(), &info) != 0 && errno == ENOENT) {
        return true; // succeeded without content: an empty file
    }
    if (::rename(task->OutputPath.c_str(), workingPath.c_str()) != 0) {
        TraceManager::TraceError("Cannot move the download into " + workingPath);
        detail::RemoveStaleFile(task->OutputPath);
        return false;
    }
    return true;
}

void CommonProvider::DeleteDirectory(const std::string& path) {
    try {
        core::RemoveTreeGuarded(path);
    } catch (const std::exception& failure) {
        TraceManager::TraceInformation("Cannot remove the folder " + path + ": " + failure.what());
    }
}

} // namespace vantrel::framework
