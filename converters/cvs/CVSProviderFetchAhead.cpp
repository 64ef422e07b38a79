/*
 * Downloads revisions before the migration asks for them and hands them over on request.
 * StartFetchAhead connects, clones one client per parallel download and gives them, a new folder
 * and a fetch function to the CVSFetchAhead in m_fetchAhead. TakeFetchedAhead asks that object for
 * a file by its key, and StopFetchAhead traces the counts and destroys it.
 */
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "platform/core/Uuid.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <sys/stat.h>

#include <filesystem>

namespace vantrel::converters::cvs {

using toolkit::TraceManager;

// Line endings belong to the key, so one revision wanted with two settings gives two keys. A null
// item, or one that is not a CVSMigrationItem, makes the cast null and counts as Default.
FetchAheadKey CVSProvider::FetchAheadKeyOf(const std::string& serverPath, const std::string& revision,
                                           const toolkit::IMigrationItem* item) {
    const auto* cvsItem = dynamic_cast<const CVSMigrationItem*>(item);
    return {serverPath, revision, cvsItem ? cvsItem->LineEndings() : toolkit::LineEndingType::Default};
}

bool CVSProvider::HasCacheEntry(const std::string& serverPath, const std::string& revision,
                                const toolkit::IMigrationItem* item) {
    if (DownloadCacheDirectory().empty())
        return false;
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // entry.
    return ::lstat(GetCacheFilePath(CacheKeyFor(serverPath), revision, item).c_str(), &info) == 0;
}

bool CVSProvider::StartFetchAhead(CVSFetchAhead::Limits limits) {
    // A second start ends the run in progress first, so its counts are traced and only one run
    // exists at a time.
    StopFetchAhead();
    if (WorkingDirectory().empty())
        return false;
    // First: preparing the sandbox empties the working directory, where the workers' folder lies.
    Connect();
    std::vector<std::unique_ptr<vantrel::cvs::CVSClient>> clients;
    for (std::size_t i = 0; i < ConcurrentFetches; ++i)
        clients.push_back(m_client->CloneSettings());
    // The working directory holds the sandbox (named after the module) and nothing of ours starts
    // with a dot there; a new name per run never meets a folder a crashed run left, and such a
    // folder (it carries our marker) goes now.
    const std::string prefix = ".fetch-ahead-";
    // With the error code, a directory that cannot be opened gives an end iterator: nothing is
    // deleted and the start goes on.
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(WorkingDirectory(), failure))
        if (entry.path().filename().string().starts_with(prefix))
            DeleteDirectory(entry.path().string());
    const std::string folder = WorkingDirectory() + "/" + prefix + core::NewUuid();
    // Each call uses the client it is handed, not m_client. The item is rebuilt from the key
    // alone, so anything else the download should depend on has to be added to FetchAheadKey. The
    // function keeps `this`, so the provider must outlive m_fetchAhead.
    auto fetch = [this](vantrel::cvs::CVSClient& client, const FetchAheadKey& key,
                        const std::string& output) {
        CVSMigrationItem item;
        item.SetLineEndings(key.LineEndings);
        return FetchWith(client, output, key.ServerPath, key.Revision, &item, false);
    };
    const auto* session = Session();
    m_fetchAhead = std::make_unique<CVSFetchAhead>(folder, std::move(clients), std::move(fetch), limits,
                                                   session ? &session->AbortToken() : nullptr);
    TraceManager::TraceVerbose("Fetching up to " + std::to_string(limits.MaxFiles) +
                               " revisions ahead of the migration into " + folder);
    return true;
}

void CVSProvider::StopFetchAhead() {
    if (!m_fetchAhead)
        return;
    // The counts are copied out before the reset, which destroys the object they come from.
    const auto counts = m_fetchAhead->Statistics();
    m_fetchAhead.reset();
    TraceManager::TraceInformation("Fetched ahead: " + std::to_string(counts.Fetched) + " revisions, " +
                                   std::to_string(counts.Taken) + " used, " + std::to_string(counts.Failed) +
                                   " failed, " + std::to_string(counts.Dropped) + " not asked for, at most " +
                                   std::to_string(counts.MostHeld) + " held at once; downloads waited " +
                                   std::to_string(counts.Waited) + " times (" +
                                   std::to_string(std::chrono::duration<double>(counts.WaitTime).count()) +
                                   " s) and found " + std::to_string(counts.StillQueued) + " still queued; " +
                                   std::to_string(counts.NotOffered) + " downloads were not offered");
}

bool CVSProvider::TakeFetchedAhead(const std::string& workingPath, const std::string& serverPath,
                                   const std::string& revision, const toolkit::IMigrationItem* item) {
    // False when no run is active, so a caller can ask without checking first.
    return m_fetchAhead && m_fetchAhead->Take(FetchAheadKeyOf(serverPath, revision, item), workingPath);
}

} // namespace vantrel::converters::cvs
