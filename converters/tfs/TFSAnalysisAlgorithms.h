#pragma once

#include "converters/tfs/TFSHistoryItem.h"
#include "framework/CommonAnalysisAlgorithms.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/Merge.h"
#include "platform/toolkit/TfsAnalysisAlgorithms.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace vantrel::converters::tfs {

class TFSSourceAnalysisAlgorithms;
class TFSVersionControlSession;

// The change handlers of the TFS-to-TFS converter. Most hand the item's TFS change to the
// framework's TFS change handling; branches and labels are built here; merges are collected
// while a group is built and resolved in one batch by FlushMerges, with as few merge-history
// queries against the source as the limit of single queries allows.
class TFSAnalysisAlgorithms : public framework::CommonAnalysisAlgorithms<TFSHistoryItem> {
public:
    static constexpr int MergeQueryLimit = 100;
    // Changes read per query when a folder's branch is compared with its source's subtree.
    static constexpr int SubtreeChangePageSize = 500;

    TFSAnalysisAlgorithms(TFSVersionControlSession& session, toolkit::TFSServerVersion serverVersion);
    ~TFSAnalysisAlgorithms() override;

    toolkit::TFSServerVersion SourceServerVersion() const { return m_serverVersion; }
    TFSSourceAnalysisAlgorithms& ToolkitAlgorithms() const { return *m_toolkit; }

    void Add(const ItemPtr& item, const GroupPtr& group) override;
    void Edit(const ItemPtr& item, const GroupPtr& group) override;
    void Delete(const ItemPtr& item, const GroupPtr& group) override;
    void Rename(const ItemPtr& item, const GroupPtr& group) override;
    void Undelete(const ItemPtr& item, const GroupPtr& group) override;
    void RenameUndelete(const ItemPtr& item, const GroupPtr& group) override;
    void RenameDelete(const ItemPtr& item, const GroupPtr& group) override;
    void RenameDeleteUndelete(const ItemPtr& item, const GroupPtr& group) override;
    void RenameDeleteUndeleteMerge(const ItemPtr& item, const GroupPtr& group) override;
    void Branch(const ItemPtr& item, const GroupPtr& group) override;
    void Merge(const ItemPtr& item, const GroupPtr& group) override;
    void Label(const ItemPtr& item, const GroupPtr& group) override;
    void DeleteLabel(const ItemPtr& item, const GroupPtr& group) override;

    // Resolves the merges collected for the group into merge actions of it.
    void FlushMerges(toolkit::ChangeGrouping& group);
    // The number of merges waiting for FlushMerges.
    std::size_t PendingMergeCount() const { return m_pendingMerges.size(); }

    // The target item of a source path at a source changeset; null when the path maps to nothing.
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetItem(const std::string& sourcePath, int changeset,
                                                              bool folder);

    ItemPtr GetPreviousRevision(const ItemPtr& item) override;
    bool IsItemMapped(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction action) override;
    toolkit::VersionControlSession* Session() const override;

private:
    using PathMap = std::map<std::string, vantrel::tfs::Change, core::ServerPathLess>;
    using PathSet = std::set<std::string, core::ServerPathLess>;

    // The merges recorded into one target path, grouped by source item (ordered by id).
    using MergesBySource = std::map<int, std::vector<vantrel::tfs::ItemMerge>>;

    // Whether the folder's changeset branched every mapped item its source held below it at the
    // version, as a recursive branch does.
    bool BranchesWholeSubtree(const TFSHistoryItem& folder, const std::string& source, int version);
    std::vector<std::string> CoalesceRoots(std::vector<std::string> roots, const PathSet& deep) const;
    void AddMergeActions(toolkit::ChangeGrouping& group, const vantrel::tfs::Change& change,
                         const MergesBySource& merges, bool recursive);
    // Puts a merge that brings a new file or folder in place of the item's branch action (a
    // folder's recursive); false when the group has none.
    static bool ReplaceBranchOfNewItem(toolkit::ChangeGrouping& group, const vantrel::tfs::Change& change,
                                       const std::shared_ptr<toolkit::IMigrationAction>& merge);
    vantrel::tfs::ChangesetMergeDetails QueryMerges(const std::string& path, int version, int deletionId,
                                                    bool recursive);
    static int Changeset(const TFSHistoryItem& item);

    TFSVersionControlSession& m_session;
    toolkit::TFSServerVersion m_serverVersion;
    std::unique_ptr<TFSSourceAnalysisAlgorithms> m_toolkit;
    PathMap m_pendingMerges;
    std::map<int, int> m_depthHistogram;
};

} // namespace vantrel::converters::tfs
