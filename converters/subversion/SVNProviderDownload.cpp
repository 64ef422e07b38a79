// The endpoint's downloads: one file revision streamed on a worker under the time-out, the
// download cache layout and the working directory's removal.

#include "converters/subversion/SVNProvider.h"

#include "platform/core/Abort.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/TraceManager.h"

#include <atomic>
#include <charconv>
#include <unistd.h>

namespace vantrel::converters::subversion {

using toolkit::TraceManager;

namespace {

std::optional<svn::RevisionNumber> ParseRevision(const std::string& text) {
    svn::RevisionNumber number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// The innermost text of libsvn's chain: usually what the server or the network said.
std::string InnerMessage(const svn::SvnException& failure) {
    const auto& chain = failure.Chain();
    if (chain.size() < 2 || chain.back().Message.empty()) {
        return "no further detail";
    }
    return chain.back().Message;
}

// Runs on the download's worker. The client is made and destroyed here, so it belongs to this
// worker alone; `stop` lives as long as the worker runs (the framework's task holds it).
bool Export(svn::SvnClientOptions options, const core::AbortToken& stop, const std::string& url,
            svn::RevisionNumber revision, const std::string& outputPath, svn::CatOptions catOptions,
            const std::string& file, const std::string& revisionText) {
    options.RequestCancel =
        std::shared_ptr<const core::AbortToken>(std::shared_ptr<const core::AbortToken>(), &stop);
    try {
        svn::SvnClient client(options);
        client.CatToFile(url, svn::Revision::Number(revision), outputPath, catOptions);
        return true;
    } catch (const svn::SvnCancelledException&) {
        TraceManager::TraceInformation("The export of " + file + " at revision " + revisionText +
                                       " was cancelled.");
    } catch (const svn::SvnRepositoryIOException& failure) {
        TraceManager::TraceError("The export of " + file + " at revision " + revisionText +
                                 " failed: " + failure.what() + " (" + InnerMessage(failure) + ")");
    } catch (const std::exception& failure) {
        TraceManager::TraceError("The export of " + file + " at revision " + revisionText +
                                 " failed: " + failure.what());
    }
    return false;
}

} // namespace

bool SVNProvider::PerformDownload(const std::string& workingPath, const std::string& serverPath,
                                  const std::string& revision, const toolkit::IMigrationItem* item) {
    const auto number = ParseRevision(revision);
    if (!number) {
        TraceManager::TraceError("The export of " + serverPath + " at revision '" + revision +
                                 "' is not possible: the revision is not a number.");
        return false;
    }
    std::string url;
    svn::SvnClientOptions options;
    try {
        url = BuildItemUri(serverPath);
        std::lock_guard lock(m_lock);
        options.Credentials = Credentials();
    } catch (const std::exception& failure) {
        TraceManager::TraceError("The export of " + serverPath + " at revision " + revision +
                                 " is not possible: " + failure.what());
        return false;
    }
    ThrottleRequest();

    const svn::CatOptions catOptions{IgnoreKeywordSubstitution()};
    if (core::StartsWithIgnoreCase(url, ThrottleExemptPrefix)) {
        // A local repository is read on this thread: no network can stall it, and a worker per
        // file costs two hand-offs between threads, which on a busy machine take longer than the
        // read. The session's abort still stops it.
        {
            std::lock_guard lock(m_lock);
            options = SessionClientOptions();
        }
        core::AbortToken never;
        if (Export(options, never, url, *number, workingPath, catOptions, serverPath, revision)) {
            return true;
        }
        ::unlink(workingPath.c_str()); // what a failed read left: never taken for the content
        ThrowIfAborted();
        return false;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const bool exported = FetchWithTimeout(
        workingPath, [options, url, number = *number, catOptions, serverPath, revision,
                      finished](const std::string& outputPath, const core::AbortToken& stop) {
            const bool result =
                Export(options, stop, url, number, outputPath, catOptions, serverPath, revision);
            finished->store(true);
            return result;
        });
    if (!exported && !finished->load()) {
        TraceManager::TraceError("The export of " + serverPath + " at revision " + revision +
                                 " took longer than " + std::to_string(FileDownloadTimeout()) +
                                 " seconds and was cancelled.");
    }
    return exported;
}

bool SVNProvider::PerformDownload(std::vector<framework::DownloadRequest>& requests) {
    // A check-out and updates would hide which file failed; single downloads report each one.
    TraceManager::TraceVerbose("Batched downloads are not offered by the Subversion endpoint; " +
                               std::to_string(requests.size()) + " files are fetched one by one.");
    return false;
}

std::string SVNProvider::GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                          const toolkit::IMigrationItem* item) {
    const svn::RevisionNumber number = ParseRevision(revision).value_or(0);
    const svn::RevisionNumber bucket = number > 0 ? number / CacheBucketSize : 0;
    // Two repositories, or one read with and without keyword expansion, never share an entry.
    std::string uuid;
    {
        std::lock_guard lock(m_lock);
        uuid = m_repositoryUuid;
    }
    if (uuid.empty()) {
        TraceManager::TraceVerbose("No download cache before the Subversion repository was opened.");
        return {};
    }
    std::string path = core::SafeJoin(DownloadCacheDirectory(), core::FileSafeName(uuid));
    path =
        core::SafeJoin(path, IgnoreKeywordSubstitution() ? KeywordsUnexpandedFolder : KeywordsExpandedFolder);
    path = core::SafeJoin(path, std::to_string(bucket));
    path = core::SafeJoin(path, revision.empty() ? std::string("%") : core::FileSafeName(revision));
    return core::SafeJoin(path, cacheKey);
}

void SVNProvider::CleanWorkingDirectory() {
    if (WorkingDirectory().empty()) {
        TraceManager::TraceInformation("The Subversion endpoint has no working directory to clean.");
        return;
    }
    DeleteDirectory(WorkingDirectory());
}

void SVNProvider::ApplyDownloadSettings(const toolkit::SettingsSection& settings) {
    CommonProvider::ApplyDownloadSettings(settings);
    SetIgnoreKeywordSubstitution(settings.GetBool("IgnoreKeywordSubstitution", false));
}

} // namespace vantrel::converters::subversion
