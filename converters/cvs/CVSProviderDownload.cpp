/*
 * Fetches file revisions for the migration, singly or as a batch, and works out their paths in the
 * repository and in the download cache. Both PerformDownload calls connect first, then try
 * TakeFetchedAhead, and run cvs through FetchWith only for what that did not supply. The batch
 * gives each parallel worker its own clone of the client, since a client runs one command at a
 * time, and returns to m_client for the retries once the workers have been joined. FetchWith
 * converts names with RepositoryPath and adjusts line ends after the fetch; its report flag keeps
 * the workers from logging failures that a retry may still mend.
 */
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "cvsclient/detail/LogTranscoder.h"
#include "cvsclient/detail/SandboxPaths.h"
#include "framework/SessionMessageLog.h"
#include "platform/core/Abort.h"
#include "platform/core/Encoding.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace vantrel::converters::cvs {

using toolkit::LineEndingType;
using toolkit::TraceManager;

namespace {

// Gives -1 for a character that is not a hex digit; RepositoryPath relies on this to tell an
// escape from ordinary text.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Text only: LF becomes CR LF (Windows) or CR LF becomes LF (Unix).
std::string WithLineEnds(std::string_view bytes, LineEndingType type) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        // An LF that already follows a CR is left alone, so CR LF never becomes CR CR LF:
        // "a\nb\r\n" turns into "a\r\nb\r\n", and a second pass changes nothing.
        if (type == LineEndingType::Windows && c == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            out += "\r\n";
        } else if (type == LineEndingType::Unix && c == '\r' && i + 1 < bytes.size() &&
                   bytes[i + 1] == '\n') {
            // Only the CR is dropped; the LF is copied in the next round. A CR without an LF after
            // it stays.
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string CVSProvider::RepositoryPath(std::string_view serverPath) const {
    while (!serverPath.empty() && serverPath.front() == '/')
        serverPath.remove_prefix(1);
    // When cvs already speaks UTF-8 the runs are copied unchanged; SameEncoding also has to cover
    // the empty encoding, which stands for UTF-8.
    const bool convert = !vantrel::cvs::detail::SameEncoding(m_clientOutputEncoding, "UTF-8");
    std::string out;
    std::string run; // UTF-8 text waiting to be converted
    auto flush = [&] {
        if (!run.empty())
            out += convert ? core::FromUtf8(run, m_clientOutputEncoding) : run;
        run.clear();
    };
    for (std::size_t i = 0; i < serverPath.size(); ++i) {
        // An escape needs all four characters, so a name that ends in "\xE" keeps those three as
        // plain text.
        if (serverPath[i] == '\\' && i + 3 < serverPath.size() && serverPath[i + 1] == 'x' &&
            HexValue(serverPath[i + 2]) >= 0 && HexValue(serverPath[i + 3]) >= 0) {
            // The waiting text must go out first, both to keep the order and because the raw byte
            // must not pass through the conversion from UTF-8. For "\xE9" the byte is 14 * 16 + 9
            // = 233; skipping 3 here and 1 in the loop header moves past the escape.
            flush();
            out += static_cast<char>(HexValue(serverPath[i + 2]) * 16 + HexValue(serverPath[i + 3]));
            i += 3;
        } else {
            run += serverPath[i];
        }
    }
    flush();
    return out;
}

std::string CVSProvider::GetWorkingFilePath(const std::string& relativePath, const std::string& localPath) {
    // checkout -p writes wherever it is told: straight into place, with no copy after it.
    return localPath;
}

bool CVSProvider::FetchReplacesStagingFile() const {
    return true;
}

std::string CVSProvider::GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                          const toolkit::IMigrationItem* item) {
    // A null item or one of another type gives a null pointer here and is treated as having
    // Default line endings.
    const auto* cvsItem = dynamic_cast<const CVSMigrationItem*>(item);
    const LineEndingType lineEndings = cvsItem ? cvsItem->LineEndings() : LineEndingType::Default;
    const std::string mode = lineEndings == LineEndingType::Binary ? "kb" : "kown";
    std::string folder;
    std::string name = cacheKey;
    // The folder part keeps its closing slash: "src/lib/a.c" splits into "src/lib/" and "a.c",
    // while a key without a slash leaves the folder empty.
    if (auto slash = cacheKey.find_last_of('/'); slash != std::string::npos) {
        folder = cacheKey.substr(0, slash + 1);
        name = cacheKey.substr(slash + 1);
    }
    char hash[16];
    // The hash covers the whole key, not just the file name. Its eight hex digits and the closing
    // null fit into the 16 characters.
    std::snprintf(hash, sizeof hash, "%08x", core::Fnv1a32(cacheKey));
    return core::SafeJoin(DownloadCacheDirectory(),
                          core::FileSafeName(DisplayRoot()) + "/" + core::FileSafeName(m_module) + "/" +
                              mode + "-" + std::string(toolkit::LineEndingTypeName(lineEndings)) + "/" +
                              core::FileSafeName(revision) + "/" + folder + hash + "-" + name);
}

bool CVSProvider::PerformDownload(const std::string& workingPath, const std::string& serverPath,
                                  const std::string& revision, const toolkit::IMigrationItem* item) {
    // Must come before the fetch, since it hands the client its root; after the first time it
    // leaves the sandbox alone.
    Connect();
    if (TakeFetchedAhead(workingPath, serverPath, revision, item))
        return true;
    return FetchWith(*m_client, workingPath, serverPath, revision, item, true);
}

bool CVSProvider::FetchWith(vantrel::cvs::CVSClient& client, const std::string& workingPath,
                            const std::string& serverPath, const std::string& revision,
                            const toolkit::IMigrationItem* item, bool report) {
    const auto* cvsItem = dynamic_cast<const CVSMigrationItem*>(item);
    const LineEndingType lineEndings = cvsItem ? cvsItem->LineEndings() : LineEndingType::Default;
    // Binary: no keywords, no line-end changes; otherwise the file's own mode, so bytes and
    // keywords are what `cvs checkout` gives.
    const std::string mode = lineEndings == LineEndingType::Binary ? "b" : "";
    const std::string path = RepositoryPath(serverPath);
    bool timedOut = false;
    bool fetched = false;
    try {
        fetched = client.FetchRevision(m_module, path, revision, mode, workingPath, FileDownloadTimeout(),
                                       timedOut);
        // Default and Binary items keep the bytes exactly as cvs sent them.
        if (fetched && (lineEndings == LineEndingType::Windows || lineEndings == LineEndingType::Unix)) {
            const auto& binary = client.BinaryExtensions();
            // The extension is lower-cased for the lookup, so an upper-case one in the repository
            // finds a lower-case key. A file whose extension is listed is not rewritten, because
            // changing line ends would damage binary content.
            const bool binaryByName =
                binary && binary->count(core::ToLowerAscii(vantrel::cvs::detail::FileExtension(path)));
            if (!binaryByName) {
                const std::string bytes = core::ReadFile(workingPath);
                const std::string rewritten = WithLineEnds(bytes, lineEndings);
                // A file whose line ends are already right is not written a second time.
                if (rewritten != bytes)
                    core::WriteFileAtomically(workingPath, rewritten, 0644, core::FileDurability::Unflushed);
            }
        }
    } catch (const core::AbortedError&) {
        // A worker of a batch passes the AbortedError on as it is; the batch calls ThrowIfAborted
        // itself, on the calling thread, after all workers have ended.
        if (report)
            ThrowIfAborted();
        throw;
    }
    if (fetched || !report)
        return fetched;
    std::string message =
        (timedOut ? "The fetch of " + serverPath + " at revision " + revision + " took longer than " +
                        std::to_string(FileDownloadTimeout()) + " seconds"
                  : "Cannot fetch " + serverPath + " at revision " + revision);
    message = FailureText(message, client);
    if (MessageLog())
        MessageLog()->AddMessage(framework::SessionMessageLog::MessageType::Error,
                                 framework::SessionMessageLog::Phase::Migration, serverPath, message);
    std::cout << core::Redacted(message) << std::endl;
    TraceManager::TraceError(message);
    return false;
}

bool CVSProvider::PerformDownload(std::vector<framework::DownloadRequest>& requests) {
    if (requests.size() < 2)
        return false;
    std::set<std::string> staging;
    // Two requests with one staging path would let two workers write the same file at once.
    for (const auto& request : requests)
        if (!staging.insert(request.WorkingFilePath).second)
            return false;
    Connect();
    // Elements of char, not bool: workers set neighbouring entries at the same time, and
    // std::vector<bool> packs several into one byte, which would be a data race.
    std::vector<char> done(requests.size(), 0);
    std::vector<char> staged(requests.size(), 0);
    std::size_t left = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        // A request whose staging file cannot be cleared is left out of the parallel part but
        // still counts in `left`, so the loop at the end tries it again.
        staged[i] = ClearStaging(request.WorkingFilePath) ? 1 : 0;
        // What was fetched ahead is moved into place here, on this thread.
        if (staged[i] && TakeFetchedAhead(request.WorkingFilePath, request.ServerPath, request.Revision,
                                          request.Item.get()))
            done[i] = 1;
        else
            ++left;
    }
    if (left == 0)
        return true;

    // The fetches, a few at a time; failures are only counted here and reported below.
    const std::size_t count = std::min(ConcurrentFetches, left);
    std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> clients;
    for (std::size_t i = 0; i < count; ++i)
        clients.push_back(m_client->CloneSettings());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex lock;
    std::exception_ptr abort;
    const auto work = [&](vantrel::cvs::CVSClient& client) {
        // The atomic increment hands each index to exactly one worker, so no two touch the same
        // request or the same entry of `done`. `stopped` is checked between fetches, so after an
        // abort no worker begins another one.
        for (std::size_t i = next++; i < requests.size() && !stopped; i = next++) {
            if (!staged[i] || done[i])
                continue;
            const auto& request = requests[i];
            try {
                done[i] = FetchWith(client, request.WorkingFilePath, request.ServerPath, request.Revision,
                                    request.Item.get(), false)
                              ? 1
                              : 0;
            } catch (const core::AbortedError&) {
                std::lock_guard guard(lock);
                abort = std::current_exception();
                stopped = true;
            } catch (const std::exception& failure) {
                std::lock_guard guard(lock);
                TraceManager::TraceError("Download of " + request.ServerPath + " at " + request.Revision +
                                         " failed: " + failure.what());
            }
        }
    };
    {
        std::vector<std::thread> threads;
        // Starts at 1 because the calling thread is the worker for the first client; with a single
        // client no thread is created.
        for (std::size_t i = 1; i < count; ++i)
            threads.emplace_back(work, std::ref(*clients[i]));
        work(*clients[0]);
        for (auto& thread : threads)
            thread.join();
    }
    // `abort` needs no lock any more, since the joins above ended all other workers.
    if (abort) {
        ThrowIfAborted();
        std::rethrow_exception(abort);
    }

    // What failed is fetched again alone, as a single download is, with its retries.
    bool all = true;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        // Counts on top of the parallel try: with a retry count of 2 the attempts are 0, 1 and 2,
        // so a request may be fetched four times in all. Only attempts 1 and 2 are preceded by a
        // pause.
        for (int attempt = 0; !done[i] && attempt <= FileDownloadRetryCount(); ++attempt) {
            if (attempt > 0) {
                TraceManager::TraceError("Download of " + request.ServerPath + " at revision " +
                                         request.Revision + " failed; retrying (" + std::to_string(attempt) +
                                         " of " + std::to_string(FileDownloadRetryCount()) + ")");
                PauseBeforeRetry();
            }
            // The staging file is cleared again before each attempt, and report is true now, so
            // these failures reach the message log.
            done[i] = ClearStaging(request.WorkingFilePath) &&
                              FetchWith(*m_client, request.WorkingFilePath, request.ServerPath,
                                        request.Revision, request.Item.get(), true)
                          ? 1
                          : 0;
        }
        // One failed request does not end the loop; the remaining ones still get their attempts
        // before false is returned.
        all = all && done[i];
    }
    return all;
}

} // namespace vantrel::converters::cvs
