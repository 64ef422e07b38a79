#pragma once

#include "platform/tfs/Change.h"
#include "platform/tfs/Item.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/IMigrationAction.h"
#include "platform/toolkit/IMigrationItem.h"
#include "platform/toolkit/MigrationTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::toolkit {

class VersionControlSession;

// The server generation of a TFS source: 1 knows rename parents and slot-mode history queries,
// 0 is older. Collections mark version 1 in their URI.
enum class TFSServerVersion { Version0 = 0, Version1 = 1 };

// Turns the changes of a TFS source changeset into migration actions on the target. A converter
// whose source is another TFS hands each change to the operation of its change kind; the
// converter says which source items are mapped and makes the target items (IsItemMapped,
// CreateMigrationItem).
//
// The source store records a change of a folder (delete, rename, undelete) on every item below
// it too; the target takes the folder's change for its whole subtree, so a child whose change is
// already covered by its folder's action in the same group gets no action of its own (its edit,
// when it has one, still does). A handler therefore expects the parents of a changeset before
// their children, which the history's name order gives.
class TfsAnalysisAlgorithms {
public:
    virtual ~TfsAnalysisAlgorithms();

    TFSServerVersion SourceServerVersion() const { return m_serverVersion; }
    void SetSourceServerVersion(TFSServerVersion version) { m_serverVersion = version; }
    // The source server the changes come from; the parents and contents are read there.
    tfs::VersionControlServer* SourceServer() const { return m_sourceServer; }
    void SetSourceServer(tfs::VersionControlServer* server) { m_sourceServer = server; }

    // --- one operation per change kind; each adds its actions to the group ---
    virtual void Add(const tfs::Change& change, ChangeGrouping& group);
    virtual void Edit(const tfs::Change& change, ChangeGrouping& group);
    virtual void Delete(const tfs::Change& change, ChangeGrouping& group);
    virtual void Rename(const tfs::Change& change, ChangeGrouping& group);
    // The undelete's earlier item carries the source's deletion id (the source changeset that
    // deleted it): the migration engine maps it to the target's deletion.
    virtual void Undelete(const tfs::Change& change, ChangeGrouping& group);
    virtual void RenameUndelete(const tfs::Change& change, ChangeGrouping& group);
    virtual void RenameDelete(const tfs::Change& change, ChangeGrouping& group);
    // An item brought back, moved and deleted again in one changeset: the target sees nothing
    // of it (traced).
    virtual void RenameDeleteUndelete(const tfs::Change& change, ChangeGrouping& group);
    virtual void RenameDeleteUndeleteMerge(const tfs::Change& change, ChangeGrouping& group);

    // Orders the group's actions by what they need of the workspace, keeping the given order
    // where nothing depends: what frees a path (a rename's source, a delete) before what takes it
    // or a path below it; a folder before what goes below it; an item's add, branch, undelete or
    // rename before its edit or merge; a move out of a deleted folder before the delete. A cycle of
    // renames (two names swapped) goes through a temporary name beside the first target (one
    // action added per cycle). A rename or delete that comes after the rename of a folder above the
    // path it names then names where the folder's rename put the item, as a workspace needs.
    static void OrderActions(ChangeGrouping& group);

    // --- helpers the converter uses too ---
    // The version a branched item was branched from, on the source server.
    std::optional<tfs::Item> GetBranchParent(const tfs::Item& item) const;
    // The version of the same item before its rename: the server's rename parent for version 1,
    // otherwise the item one changeset earlier when its path differed.
    std::optional<tfs::Item> GetRenameParent(const tfs::Item& item) const;
    // A new action of the group for the item (not added yet): code, item type, the item's content
    // at its version as source item, and its target item.
    std::shared_ptr<IMigrationAction> createMigrationAction(const tfs::Item& item, ChangeGrouping& group,
                                                            ChangeAction code);
    // The target item of a source item, or null when the item lies outside the mappings.
    std::shared_ptr<IMigrationItem> CreateItemIfMapped(const tfs::Item& item);
    // The content of a source item at its version (a deleted version by its deletion id).
    std::shared_ptr<IMigrationItem> CreateSourceItem(const tfs::Item& item);

protected:
    virtual bool IsItemMapped(const tfs::Item* item) = 0;
    // The target item for a source item's path, or null when the path maps to nothing.
    virtual std::shared_ptr<IMigrationItem> CreateMigrationItem(const tfs::Item& item) = 0;
    virtual VersionControlSession* Session() const = 0;
    // An undelete whose deleted version lies outside the mappings (or is unknown) becomes an add,
    // with no record of what it was: said here (base: a trace warning), so a converter that keeps
    // a message log can name the changeset and the item there.
    virtual void UndeleteBecomesAdd(const tfs::Change& change, const std::optional<tfs::Item>& deleted);

    // True when an action of the group with this code on a folder at or above `targetPath`
    // already takes the item along: `sourcePath` (the item's earlier path, for renames and
    // undeletes) must lie below the folder's earlier path at the same relative place.
    static bool CoveredByFolderAction(const ChangeGrouping& group, ChangeAction code,
                                      const std::string& targetPath, const std::string& earlierTargetPath);

private:
    std::optional<tfs::Item> PreviousVersion(const tfs::Item& item) const;
    void AddAction(ChangeGrouping& group, const tfs::Item& item, ChangeAction code,
                   std::shared_ptr<IMigrationItem> target, std::shared_ptr<IMigrationItem> targetSource,
                   bool withContent);

    TFSServerVersion m_serverVersion = TFSServerVersion::Version1;
    tfs::VersionControlServer* m_sourceServer = nullptr;
};

} // namespace vantrel::toolkit
