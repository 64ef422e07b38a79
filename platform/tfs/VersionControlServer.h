#pragma once

#include "platform/core/DateTime.h"
#include "platform/tfs/Changeset.h"
#include "platform/tfs/Enums.h"
#include "platform/tfs/Event.h"
#include "platform/tfs/Failure.h"
#include "platform/tfs/Item.h"
#include "platform/tfs/Label.h"
#include "platform/tfs/Merge.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/tfs/WorkingFolder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::tfs {

namespace detail {
class Store;
}
class TfsTeamProjectCollection;
class Workspace;

// Permission names GetEffectivePermissions reports. Checking in needs Checkin on every changed
// path; a check-in owned by someone else also needs CheckinOther.
namespace Permissions {
inline constexpr const char* Read = "Read";
inline constexpr const char* Checkin = "Checkin";
inline constexpr const char* CheckinOther = "CheckinOther";
inline constexpr const char* Label = "Label";
} // namespace Permissions

// The version-control service of a collection. Every call is one consistent read (or one
// transaction) of the store; calls from several threads are serialised.
class VersionControlServer {
public:
    VersionControlServer(std::shared_ptr<detail::Store> store, TfsTeamProjectCollection& collection);
    ~VersionControlServer();
    VersionControlServer(const VersionControlServer&) = delete;
    VersionControlServer& operator=(const VersionControlServer&) = delete;

    TfsTeamProjectCollection& TeamProjectCollection() { return m_collection; }
    // 2 for collections of server version 1, 1 for version 0.
    int WebServiceLevel() const;
    int ServerVersion() const;
    std::string AuthorizedUser() const;

    // --- events ---
    Event<ExceptionEventArgs> NonFatalError;
    Event<ConflictEventArgs> Conflict;
    Event<OperationEventArgs> OperationStarting;
    Event<OperationEventArgs> OperationFinished;

    // --- team projects ---
    // Creates "$/name" as a team project folder (its own changeset). ItemExistsException if present.
    int CreateTeamProject(const std::string& name, const std::string& comment = {});
    std::vector<std::string> GetTeamProjects() const;

    // --- back-dating ---
    bool SupportsCheckinDates() const;
    // Every changeset dated after `date` is moved back to it, so the next dated check-in may be any
    // time after it. FeatureNotSupportedException when the collection does not back-date.
    void ResetCheckinDates(core::DateTime date);

    // --- workspaces ---
    std::shared_ptr<Workspace> CreateWorkspace(const std::string& name, const std::string& owner = {},
                                               const std::string& comment = {},
                                               const std::vector<WorkingFolder>& folders = {});
    std::shared_ptr<Workspace> GetWorkspace(const std::string& name);
    std::shared_ptr<Workspace> TryGetWorkspace(const std::string& name);
    std::vector<std::string> QueryWorkspaces() const;
    void DeleteWorkspace(const std::string& name);

    // --- items ---
    int GetLatestChangesetId() const;
    // The item at a path (ItemNotFoundException when none). deletionId 0 = the live item.
    Item GetItem(const std::string& path, const VersionSpec& version = VersionSpec::Latest(),
                 int deletionId = 0, bool includeDownloadInfo = false) const;
    // The version of an item id at a changeset, live or deleted (ItemNotFoundException when the item
    // did not exist then).
    Item GetItem(int itemId, int changesetId, bool includeDownloadInfo = false) const;
    bool ServerItemExists(const std::string& path, const VersionSpec& version = VersionSpec::Latest(),
                          DeletedState deletedState = DeletedState::NonDeleted,
                          ItemType itemType = ItemType::Any) const;
    // Items at or below the path, sorted by path (folder before its children). OneLevel gives the
    // folder itself and its direct children. A missing path gives an empty list.
    std::vector<Item> GetItems(const std::string& path, const VersionSpec& version = VersionSpec::Latest(),
                               RecursionType recursion = RecursionType::None,
                               DeletedState deletedState = DeletedState::NonDeleted,
                               ItemType itemType = ItemType::Any, bool includeDownloadInfo = false) const;
    // The content of a file at a version (deleted versions by their deletion id).
    std::string GetFileContent(const std::string& path, const VersionSpec& version = VersionSpec::Latest(),
                               int deletionId = 0) const;

    // --- history ---
    // Newest first. Without slot mode the item found at `path`/`version`/`deletionId` is followed by
    // identity across renames (recursion: the changes below it wherever it was then); with slot mode
    // the path itself is followed, whichever item held it. `user` empty = anyone; `from`/`to` open
    // when absent; maxCount <= 0 = no limit. ItemNotFoundException when the item does not exist.
    std::vector<Changeset> QueryHistory(const std::string& path, const VersionSpec& version, int deletionId,
                                        RecursionType recursion, const std::string& user,
                                        const std::optional<VersionSpec>& versionFrom,
                                        const std::optional<VersionSpec>& versionTo, int maxCount,
                                        bool includeChanges, bool slotMode) const;
    // ChangesetNotFoundException when absent; ResourceAccessException when a change lies where the
    // user may not read.
    Changeset GetChangeset(int changesetId, bool includeChanges = true,
                           bool includeDownloadInfo = false) const;
    // How many changes the changeset holds (the old sides of renames not counted).
    int QueryChangeCount(int changesetId) const;
    // One page of a changeset's changes, without the old sides of renames: the first maxCount after
    // (afterServerItem, afterItemId) in the order of QueryLabelItems, so a folder comes right before
    // what the changeset changes below it; an empty path starts at the first. Read page by page, a
    // branch of a large folder is never held whole. ChangesetNotFoundException when absent;
    // ResourceAccessException when a change of the page lies where the user may not read.
    std::vector<Change> QueryChangesetChanges(int changesetId, const std::string& afterServerItem,
                                              int afterItemId, int maxCount) const;
    // The changeset whose check-in carried this token, if any (crash recovery).
    std::optional<int> FindChangesetByToken(const std::string& token) const;

    // --- branches and merges ---
    // The item version a branched item was branched from (nothing for an item that was not branched).
    std::optional<Item> GetBranchParent(const Item& item) const;
    // The branch record of a branched item: which source version (changeset) it was branched from.
    std::optional<BranchRecord> GetBranchRecord(const Item& item) const;
    // The version of the same item just before its rename (nothing when it was not renamed there).
    std::optional<Item> GetRenameParent(const Item& item) const;
    std::vector<BranchRecord> QueryBranches(const std::string& path = "$/",
                                            RecursionType recursion = RecursionType::Full) const;
    // Merges recorded into the target items at/below targetPath (at targetVersion) checked in within
    // versionFrom..versionTo, optionally only from sources at/below sourcePath.
    ChangesetMergeDetails QueryMergesWithDetails(const std::string& sourcePath,
                                                 const VersionSpec& sourceVersion, int sourceDeletionId,
                                                 const std::string& targetPath,
                                                 const VersionSpec& targetVersion, int targetDeletionId,
                                                 const std::optional<VersionSpec>& versionFrom,
                                                 const std::optional<VersionSpec>& versionTo,
                                                 RecursionType recursion) const;

    // --- labels ---
    std::vector<LabelResult> CreateLabel(const VersionControlLabel& label,
                                         const std::vector<LabelItemSpec>& items, LabelChildOption option);
    std::vector<LabelResult> UnlabelItem(const std::string& labelName, const std::string& labelScope,
                                         const std::vector<ItemSpec>& items, const VersionSpec& version);
    // Empty name/scope/owner = any. The name may hold '*' and '?'. A label comes back once per scope.
    std::vector<VersionControlLabel>
    QueryLabels(const std::string& labelName, const std::string& labelScope, const std::string& owner,
                bool includeItems, const std::string& filterItem = {},
                const VersionSpec& versionFilterItem = VersionSpec::Latest()) const;
    // One page of the items of the label of exactly this name and scope: the first maxCount after
    // (afterServerItem, afterItemId) in the order of their case-folded paths segment by segment, so
    // a folder comes right before what it holds; an empty path starts at the first. Read page by
    // page, a large label is never held whole. LabelNotFoundException when there is no such label.
    std::vector<Item> QueryLabelItems(const std::string& labelName, const std::string& labelScope,
                                      const std::string& afterServerItem, int afterItemId,
                                      int maxCount) const;
    std::vector<LabelResult> DeleteLabel(const std::string& labelName, const std::string& labelScope);

    // --- identities and permissions ---
    std::vector<std::string> GetEffectivePermissions(const std::string& identity,
                                                     const std::string& path) const;
    // Denies a permission to an identity at and below a path (fixtures and tests).
    void DenyPermission(const std::string& identity, const std::string& path, const std::string& permission);

    // Raises NonFatalError for a failure; with no handler connected the failure is thrown as its
    // exception type instead, so it is never lost.
    void ReportFailure(const Failure& failure) const;

    std::shared_ptr<detail::Store> StoreHandle() const { return m_store; }

private:
    std::shared_ptr<detail::Store> m_store;
    TfsTeamProjectCollection& m_collection;
};

} // namespace vantrel::tfs
