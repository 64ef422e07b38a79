#pragma once

#include "converters/cvs/CVSFetchAhead.h"
#include "cvsclient/CVSClient.h"
#include "framework/CommonProvider.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::converters::cvs {

// The converter's source endpoint: one CVS module of one repository, reached through one
// CVSClient (the real cvs program). It prepares a sandbox (a checked-out copy of the module) in
// the working directory once, writes the module's log into a file for the analysis, and fetches
// single file revisions for the migration with `cvs checkout -p`, which needs no sandbox and, unlike
// an update of a sandbox file, does not wait for the clock to pass a second.
//
// Endpoint element (XML type "CVS"): CVSROOT, Module, then the common WorkingDirectory and
// DownloadCacheDirectory. It may be the session's Source element itself or a CVS element in it.
//
// Threads: the analysis thread (FetchLog) and then the migration thread (downloads) use the
// endpoint one after the other; its client runs one command at a time. Batch downloads and the
// fetch-ahead workers run on clients of their own.
class CVSProvider : public framework::CommonProvider {
public:
    CVSProvider();
    // Uses the given cvs program (an absolute path) in place of the one on PATH.
    explicit CVSProvider(std::string cvsProgram);
    ~CVSProvider() override;

    // The endpoint of an endpoint element. Malformed XML is a MigrationException.
    static std::unique_ptr<CVSProvider> FromXml(const std::string& xml);
    // The endpoint element (root "CVS").
    std::string ToXml() const;

    // As configured; may hold a password, so it is never shown, stored in an item or traced.
    const std::string& CVSRoot() const { return m_cvsRoot; }
    void SetCVSRoot(std::string root) { m_cvsRoot = std::move(root); }
    // The root without its password, for items, messages and traces; a fixed text when the root
    // does not parse.
    std::string DisplayRoot() const;
    const std::string& Module() const { return m_module; }
    void SetModule(std::string module) { m_module = std::move(module); }

    // Read and written through to the client.
    const std::optional<std::map<std::string, bool>>& BinaryExtensions() const;
    void SetBinaryExtensions(std::optional<std::map<std::string, bool>> extensions);

    // The encoding of cvs's output (empty: UTF-8). Item names come from the log as UTF-8, with
    // bytes that did not decode kept as \xNN; each name goes back to cvs in the repository's
    // own bytes.
    const std::string& ClientOutputEncoding() const { return m_clientOutputEncoding; }
    void SetClientOutputEncoding(std::string encoding) { m_clientOutputEncoding = std::move(encoding); }

    vantrel::cvs::CVSClient& Client() { return *m_client; }

    // Hands the root and the working directory to the client and, once, prepares the sandbox:
    // removes the working directory (only one this system made), makes it again with the marker,
    // logs in, traces the version, checks the module out and updates it with new folders. Any
    // failure of those steps is a MigrationException carrying cvs's texts, never a password.
    void Connect();
    // From now on Connect only hands the root and the working directory to the client.
    void MarkConnected() { m_connected = true; }
    bool IsConnected() const { return m_connected; }

    // Writes the module's log to logPath. True when cvs succeeded. A failure is a
    // MigrationException, unless tolerateErrors and the log file exists (cvs wrote a log with
    // errors): then an error trace and false.
    bool FetchLog(const std::string& logPath, const std::string& logFileEncoding,
                  const std::string& clientOutputEncoding, bool tolerateErrors);

    // The repository's bytes of an item name ("/dir/caf\xE9.c" -> "dir/caf<byte E9>.c" relative
    // to the module, UTF-8 runs converted into ClientOutputEncoding).
    std::string RepositoryPath(std::string_view serverPath) const;

    void AttachSession(toolkit::VersionControlSession* session) override;
    // Removes the working directory when this system made it.
    void CleanWorkingDirectory() override;

    // --- the framework's download calls ---
    // Fetches one revision straight into workingPath (cvs checkout -p, FileDownloadTimeout as its
    // deadline): -kb for a Binary item, the file's own mode otherwise; then a Windows or Unix
    // item's line ends are rewritten when the file is text. A failure is an Error in the message
    // log and false, so the base retries.
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem* item) override;
    // A batch (the framework's BatchDownloads, a change group's files) with up to
    // ConcurrentFetches cvs processes at once, each on a client of its own, every fetch with the
    // checks of a single one. A request that fails is fetched again alone, with the retries of a
    // single download; false when one still fails, so the base fetches the batch one by one and
    // reports each failure. Fewer than two requests, or two with one staging path: false.
    bool PerformDownload(std::vector<framework::DownloadRequest>& requests) override;
    static constexpr std::size_t ConcurrentFetches = 4;
    // The local path itself: a fetch writes the working copy in place (through a temporary
    // file renamed at the end), so nothing is copied after it and the sandbox stays untouched.
    std::string GetWorkingFilePath(const std::string& relativePath, const std::string& localPath) override;
    // True: a fetch that succeeds has renamed its file over the working copy (cvs prints the
    // revision it sends, even an empty one), so the old working copy is never emptied first.
    bool FetchReplacesStagingFile() const override;
    // DownloadCacheDirectory / <root without password> / <module> / <keyword mode>-<line endings>
    // / <revision> / <folders of the key> / <FNV-1a of the path>-<file name>: two repositories, two
    // modes or two line-ending types never share an entry.
    std::string GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                 const toolkit::IMigrationItem* item) override;

    // --- fetching ahead (the migration engine drives it) ---
    // Connects, then starts ConcurrentFetches workers that fetch revisions offered to
    // FetchAhead() into a private folder in the working directory; downloads take their content
    // from there when it matches. Replaces one started before. False (and nothing started) when
    // there is no working directory.
    bool StartFetchAhead(CVSFetchAhead::Limits limits);
    // Stops the workers at once and removes their folder; nothing is fetched ahead afterwards.
    void StopFetchAhead();
    CVSFetchAhead* FetchAhead() { return m_fetchAhead.get(); }
    // What a download of the item fetches.
    static FetchAheadKey FetchAheadKeyOf(const std::string& serverPath, const std::string& revision,
                                         const toolkit::IMigrationItem* item);
    // Whether the download cache holds an entry for the item (not whether it is sound).
    bool HasCacheEntry(const std::string& serverPath, const std::string& revision,
                       const toolkit::IMigrationItem* item);

    static constexpr std::string_view XmlTypeName = "CVS";

private:
    std::string FailureText(const std::string& what) const;
    std::string FailureText(const std::string& what, const vantrel::cvs::CVSClient& client) const;
    // One fetch on the given client; a failure is reported (message log, console, trace) when
    // `report` is set.
    bool FetchWith(vantrel::cvs::CVSClient& client, const std::string& workingPath,
                   const std::string& serverPath, const std::string& revision,
                   const toolkit::IMigrationItem* item, bool report);

    // Moves a revision fetched ahead to workingPath; false when none was.
    bool TakeFetchedAhead(const std::string& workingPath, const std::string& serverPath,
                          const std::string& revision, const toolkit::IMigrationItem* item);

    std::string m_cvsRoot;
    std::string m_module;
    std::string m_clientOutputEncoding;
    bool m_connected = false;
    std::unique_ptr<vantrel::cvs::CVSClient> m_client;
    std::unique_ptr<CVSFetchAhead> m_fetchAhead;
};

} // namespace vantrel::converters::cvs
