#pragma once

#include "platform/toolkit/IMigrationItem.h"
#include "platform/toolkit/IVersionControlEndpoint.h"
#include "platform/toolkit/SettingsSection.h"

#include <pugixml.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel::core {
class AbortToken;
}

namespace vantrel::framework {

class SessionMessageLog;

// One queued or pending download.
struct DownloadRequest {
    std::string ServerPath;
    std::string Revision;
    // The staging path from GetWorkingFilePath.
    std::string WorkingFilePath;
    // Where the caller wants the content.
    std::string LocalPath;
    // The download-cache path, or empty.
    std::string CacheFilePath;
    // The SHA-256 (hex) the content must have, when the source tells it (CachedContentHash).
    std::string ContentHash;
    std::shared_ptr<toolkit::IMigrationItem> Item;
};

// Base of every converter's source endpoint. It owns the session's two local folders (the
// working directory where downloads are staged and the download cache), the download of one
// file revision with retries, caching, time accounting and the skip-or-fail policy, optional
// batching, placeholder files, and the removal of working folders. A converter supplies the
// fetch of one revision (PerformDownload) and may change where files are cached and staged.
//
// Contents are taken only from regular files, opened without following links: a fetch that
// leaves a symbolic link gives its link text (what the source holds), never the file it points
// to. Local and cache files are written atomically (temporary file, then rename) and a local
// path that is a symbolic link is refused, so nothing is written through a link.
class CommonProvider : public toolkit::IVersionControlEndpoint {
public:
    CommonProvider();
    ~CommonProvider() override;

    // --- configured (the endpoint element) ---
    const std::string& WorkingDirectory() const { return m_workingDirectory; }
    void SetWorkingDirectory(std::string path) { m_workingDirectory = std::move(path); }
    // Empty = no cache.
    const std::string& DownloadCacheDirectory() const { return m_downloadCacheDirectory; }
    void SetDownloadCacheDirectory(std::string path) { m_downloadCacheDirectory = std::move(path); }
    // Reads the WorkingDirectory and DownloadCacheDirectory elements of an endpoint element
    // (absent elements leave the values as they are); a converter's factory calls it.
    void ReadCommonElements(const pugi::xml_node& endpoint);
    void WriteCommonElements(pugi::xml_node& endpoint) const;

    // --- set at run time by the session and the migration engine ---
    bool BatchDownloads() const { return m_batchDownloads; }
    void SetBatchDownloads(bool batch) { m_batchDownloads = batch; }
    bool UsePlaceHolders() const { return m_usePlaceHolders; }
    void SetUsePlaceHolders(bool use) { m_usePlaceHolders = use; }
    const std::shared_ptr<SessionMessageLog>& MessageLog() const { return m_messageLog; }
    void SetMessageLog(std::shared_ptr<SessionMessageLog> log) { m_messageLog = std::move(log); }
    // Seconds one fetch may take (0 = no limit); FetchWithTimeout enforces it.
    int FileDownloadTimeout() const { return m_fileDownloadTimeout; }
    void SetFileDownloadTimeout(int seconds) { m_fileDownloadTimeout = seconds; }
    int FileDownloadRetryCount() const { return m_fileDownloadRetryCount; }
    void SetFileDownloadRetryCount(int count) { m_fileDownloadRetryCount = count; }
    bool SkipFileDownloadFailures() const { return m_skipFileDownloadFailures; }
    void SetSkipFileDownloadFailures(bool skip) { m_skipFileDownloadFailures = skip; }
    // The pause between two tries of one fetch (30 seconds); it ends at once on abort.
    std::chrono::milliseconds RetryPause() const { return m_retryPause; }
    void SetRetryPause(std::chrono::milliseconds pause) { m_retryPause = pause; }

    // Time spent in PerformDownload, and in the rest of DownloadFile.
    std::chrono::nanoseconds DownloadDuration() const { return m_downloadDuration; }
    std::chrono::nanoseconds CopyDuration() const { return m_copyDuration; }
    void ResetDurations();

    // Takes the download settings a migration uses (FileDownloadTimeout, FileDownloadRetryCount,
    // SkipFileDownloadFailures) from the session's settings; a converter adds its own. The
    // migration engine and every tool that fetches through the endpoint call it, so both get the
    // same bytes.
    virtual void ApplyDownloadSettings(const toolkit::SettingsSection& settings);

    // --- operations ---
    // Clears the working directory; the base does nothing, converters call DeleteDirectory.
    virtual void CleanWorkingDirectory();
    // Puts one revision of a file at localPath (or queues it when batching). True when the file
    // is in place or queued; a failed download with SkipFileDownloadFailures leaves an empty
    // file and gives false; without it, MigrationException. An abort raises
    // MigrationAbortedException.
    virtual bool DownloadFile(const std::string& localPath, const std::string& serverPath,
                              const std::string& revision, std::shared_ptr<toolkit::IMigrationItem> item);
    // Fetches the queued downloads (no retries).
    void FlushDownloads();
    const std::vector<DownloadRequest>& PendingDownloads() const { return m_pending; }

    // Removes a folder tree that this system created (it carries the folder marker): never
    // follows links, copes with read-only entries and deep trees. Never throws; problems are
    // traced.
    static void DeleteDirectory(const std::string& path);

    // The first line of a placeholder file and the prefixes of its two base lines ("key=value").
    static constexpr const char* PlaceHolderHeader =
        "Vantrel placeholder: the content of this file was not migrated";
    static constexpr const char* PlaceHolderServerPathKey = "ServerPath";
    static constexpr const char* PlaceHolderRevisionKey = "Revision";
    static constexpr char PlaceHolderSeparator = '=';
    // The three further lines of an endpoint that names items by view, item id and view version
    // (IMigrationItemFactory).
    static constexpr const char* PlaceHolderViewKey = "View";
    static constexpr const char* PlaceHolderItemIdKey = "ItemId";
    static constexpr const char* PlaceHolderViewVersionKey = "ViewVersion";

protected:
    // The content of a placeholder file: the base writes the server-path and revision lines.
    virtual void WritePlaceHolderData(std::ostream& writer, const std::string& localPath,
                                      const std::string& serverPath, const std::string& revision,
                                      const toolkit::IMigrationItem* item);
    // Fetches one revision of one file to workingPath; true on success.
    virtual bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                                 const std::string& revision, const toolkit::IMigrationItem* item) = 0;
    // Fetches a whole batch; false = not handled, the requests are fetched one by one.
    virtual bool PerformDownload(std::vector<DownloadRequest>& requests);
    // True when a successful PerformDownload always puts a new file at its staging path (a
    // temporary file renamed over it) and never writes into the file that is there, nor succeeds
    // without a file: a stale file there is then left for the fetch to replace instead of being
    // emptied first, which costs the file system a truncation per download. The base: false.
    virtual bool FetchReplacesStagingFile() const;
    // The staging path: WorkingDirectory joined with relativePath (which stays below it).
    virtual std::string GetWorkingFilePath(const std::string& relativePath, const std::string& localPath);
    // The cache path: DownloadCacheDirectory / <revision> / cacheKey. The key is an injective
    // escaped form of the exact server path (see CacheKeyFor), so two files never share an entry.
    virtual std::string GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                         const toolkit::IMigrationItem* item);
    // The SHA-256 (lower-case hex) the downloaded content of the item will have, when the source
    // knows it; empty (the base) when not. Cache entries are written atomically but without
    // waiting for the disk, and trusted only when their bytes match a hash: this one, which lets
    // the entry be a second name of the working copy, or else the hash of the fetched content
    // kept beside a copy. A torn or changed entry is fetched again, with a Warning.
    virtual std::string CachedContentHash(const toolkit::IMigrationItem* item);

    // For a converter's PerformDownload: runs `fetch` on a worker thread and waits at most
    // FileDownloadTimeout seconds, or until the session is aborted (MigrationAbortedException).
    // The fetch writes into a private file beside workingPath, handed to it, which becomes
    // workingPath only when it succeeds in time; an abandoned fetch is asked to stop through its
    // token and its file is removed when it ends, so a late answer can never be taken for a
    // later download. Returns false on failure or time-out.
    bool
    FetchWithTimeout(const std::string& workingPath,
                     std::function<bool(const std::string& outputPath, const core::AbortToken& stop)> fetch);

    // Waits RetryPause on the session's abort signal, then throws if the session was aborted.
    virtual void PauseBeforeRetry();
    // The session's abort check (nothing without a session).
    void ThrowIfAborted();

public:
    // The relative local form of a server path: the root prefix ("$/" or "/") dropped, then
    // cleaned as a local path. Empty, ".", ".." and NUL segments are refused (MigrationException).
    static std::string RelativePathFor(const std::string& serverPath);
    // An injective, file-safe relative form of the exact server path.
    static std::string CacheKeyFor(const std::string& serverPath);

protected:
    // Makes the staging path's folders (never through a link) and empties or removes a stale file
    // there (one a replacing fetch replaces is left; FetchReplacesStagingFile); false when a file
    // that must go stays. A batch PerformDownload runs it before each fetch.
    bool ClearStaging(const std::string& workingPath);

private:
    bool Download(const std::string& localPath, const std::string& serverPath, const std::string& revision,
                  std::shared_ptr<toolkit::IMigrationItem> item);
    void FinishRequest(const DownloadRequest& request, bool succeeded);
    bool TryCopyFromCache(const DownloadRequest& request);
    bool TimedPerformDownload(const std::string& workingPath, const std::string& serverPath,
                              const std::string& revision, const toolkit::IMigrationItem* item);
    void ReportFailure(const DownloadRequest& request, const std::string& reason);

    std::string m_workingDirectory;
    std::string m_downloadCacheDirectory;
    bool m_batchDownloads = false;
    bool m_usePlaceHolders = false;
    std::shared_ptr<SessionMessageLog> m_messageLog;
    int m_fileDownloadTimeout = 600;
    int m_fileDownloadRetryCount = 3;
    bool m_skipFileDownloadFailures = true;
    std::chrono::milliseconds m_retryPause{30000};
    std::chrono::nanoseconds m_downloadDuration{0};
    std::chrono::nanoseconds m_copyDuration{0};
    std::vector<DownloadRequest> m_pending;
};

} // namespace vantrel::framework
