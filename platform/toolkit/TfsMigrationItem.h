#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <climits>
#include <memory>
#include <string>

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::toolkit {

class TfsVersionControlTargetEndpoint;

// A TFS item at a version: the target item of an action, or a source item of a TFS source.
// The server is either given or found through the session's target endpoint when the item is
// first downloaded, so that an item read back from the database needs no connection.
class TfsMigrationItem : public IMigrationItem {
public:
    static constexpr int UnknownChangeset = INT_MIN;

    TfsMigrationItem(tfs::VersionControlServer* server, std::string serverPath,
                     VersionControlSession* session, int changeset = UnknownChangeset, int deletionId = 0,
                     bool isDirectory = false);
    // An item of the session's target, resolved through `target` when needed.
    TfsMigrationItem(TfsVersionControlTargetEndpoint* target, std::string serverPath,
                     VersionControlSession* session, int changeset = UnknownChangeset, int deletionId = 0,
                     bool isDirectory = false);

    const std::string& ServerPath() const { return m_serverPath; }
    void SetServerPath(std::string path) { m_serverPath = std::move(path); }
    // The changeset of the version meant; UnknownChangeset means the latest.
    int Changeset() const { return m_changeset; }
    void SetChangeset(int changeset) { m_changeset = changeset; }
    // 0 for a live item; the deletion id of a deleted one.
    int DeletionId() const { return m_deletionId; }
    void SetDeletionId(int deletionId) { m_deletionId = deletionId; }

    std::string DisplayName() const override;
    // Writes the item's content at its version to `localPath`; a folder creates the folder.
    void Download(const std::string& localPath) override;
    bool IsDirectory() const override { return m_isDirectory; }
    VersionControlSession* Session() const override { return m_session; }

    // The server the item lives on; MigrationException when none can be found.
    tfs::VersionControlServer& VersionControlServer() const;

private:
    tfs::VersionControlServer* m_server = nullptr;
    TfsVersionControlTargetEndpoint* m_target = nullptr;
    std::string m_serverPath;
    VersionControlSession* m_session;
    int m_changeset;
    int m_deletionId;
    bool m_isDirectory;
};

// Stores a TfsMigrationItem as
//   <TfsMigrationItem ServerPath="$/P/a.txt" Changeset="12" DeletionId="0" IsDirectory="false"/>
// (Changeset absent = latest). Items read back find their server through the session's target.
class TfsMigrationItemSerialzier : public IMigrationItemSerializer {
public:
    std::shared_ptr<IMigrationItem> LoadItem(const std::string& text,
                                             ChangeGroupingMananger& manager) override;
    std::string SerializeItem(const IMigrationItem& item) override;
    bool CanSerialize(const IMigrationItem& item) const override;
};

} // namespace vantrel::toolkit
