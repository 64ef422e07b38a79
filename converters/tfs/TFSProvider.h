#pragma once

#include "framework/CommonProvider.h"
#include "framework/IPlaceholderItemSource.h"

#include <string>

namespace vantrel::converters::tfs {

// The source endpoint of a TFS-to-TFS session: it names the source server (a name of the
// configuration's TFS server list) and fetches file versions from it into the download cache.
// It holds no connection; each version is fetched through its TfsMigrationItem, which carries
// the source server.
//
// Its element is the session's Source element: <Source server="name"> (Server is read too), with
// the endpoint base's WorkingDirectory and DownloadCacheDirectory children.
class TFSProvider : public framework::CommonProvider, public framework::IPlaceholderItemSource {
public:
    TFSProvider() = default;
    // Reads the endpoint element; malformed XML or a missing server name is a MigrationException.
    explicit TFSProvider(const std::string& xml);

    // The name of the source server in the configuration's TFS server list.
    const std::string& Server() const { return m_server; }
    void SetServer(std::string server) { m_server = std::move(server); }

    // The cache path of one file version: <cache>/<changeset / 1000>/<changeset>/<cache key>.
    // The revision must be a changeset number (MigrationException otherwise) and the path stays
    // below the cache folder.
    std::string GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                 const toolkit::IMigrationItem* item) override;
    // The same path for a server path (its CacheKeyFor key): what the download step looks for.
    // MigrationException when it would leave the folder.
    static std::string CachePath(const std::string& folder, int changeset, const std::string& serverPath);
    void CleanWorkingDirectory() override;

    // The source item a placeholder stands for: the record's server path at its changeset on the
    // session's source server (as the migration's own source items are). A revision that is no
    // changeset number, or an endpoint without a TFS-to-TFS session, is a MigrationException.
    std::shared_ptr<toolkit::IMigrationItem>
    CreateMigrationItem(const framework::PlaceholderRecord& record) override;

protected:
    // Downloads the item's version to the path, with the line endings its mapping asks for;
    // false (and an error trace naming the path, the revision and the failure) when it fails.
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem* item) override;
    // A TFS item is fetched straight into the workspace file: the store writes only regular
    // files, so no staging copy is needed to turn a link into text, and a version costs one file.
    std::string GetWorkingFilePath(const std::string& relativePath, const std::string& localPath) override;
    // The source item's own hash, unless its mapping rewrites line endings (then the cached bytes
    // are not the source's): a cache entry is then checked against it instead of flushed.
    std::string CachedContentHash(const toolkit::IMigrationItem* item) override;

private:
    std::string m_server;
};

} // namespace vantrel::converters::tfs
