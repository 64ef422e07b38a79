#pragma once

#include "framework/CommonMigrationEngine.h"
#include "framework/MigratedChangeList.h"
#include "platform/tfs/Changeset.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::converters::tfs {

class TFSVersionControlSession;

// The migration engine of a TFS-to-TFS session: the converter framework's engine, with file
// versions fetched through the source endpoint (so the download cache, retries and placeholders
// apply) and branch and merge versions, which name source changesets, turned into the target
// changesets the conversion history recorded for them.
class TFSMigrationEngine : public framework::CommonMigrationEngine {
public:
    TFSMigrationEngine(TFSVersionControlSession& session, toolkit::ChangeGroupingMananger& manager);

    // The item's source changeset number as decimal text; empty for an item that is not a TFS item.
    std::string GetChangesetIdentifier(const toolkit::IMigrationItem& item) override;
    std::unique_ptr<toolkit::BatchingContext>
    CreateBatchingContext(int webServiceLevel, vantrel::tfs::Workspace& workspace, int batchSize) override;
    void InitializeBatchingContext(toolkit::BatchingContext& context) override;
    // Folders download themselves; files go through the source endpoint's DownloadFile.
    void DownloadBatchItems(const std::vector<toolkit::BatchedItem>& items,
                            const std::vector<std::string>& targetPaths);

    void Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void Merge(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    // Brings back the target item that the source's deletion became: the deletion id the analysis
    // gives names the source changeset that deleted the item.
    void Undelete(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    // What a folder branch brought in the source: the items below the branched folder at its
    // changeset, read from the source collection, each with its content there.
    std::optional<std::vector<BranchedItem>> BranchedSubtree(const toolkit::IMigrationAction& action,
                                                             const std::string& targetFolder) override;
    // Labels the target version that holds the labelled source version.
    void Label(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;

    // The target changeset that holds the state of source changeset `source`: the one recorded for
    // it, else the one of the latest migrated source changeset before it (a source changeset that
    // touched nothing mapped left the target as it was). Nothing when none is recorded.
    std::optional<int> TargetChangesetAtOrBefore(int source, int floor = 1);
    // Each group migrated enters the list that TargetChangesetAtOrBefore walks.
    void MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) override;
    // The first target changeset recorded for a source changeset of source..ceiling.
    std::optional<int> TargetChangesetAtOrAfter(int source, int ceiling);

private:
    // The target changeset the conversion history recorded for a source changeset, if any.
    std::optional<int> RecordedChangeset(int source);
    // Whether the source's merge kept the target's content (a merge without an edit).
    bool KeepsTargetContent(const toolkit::IMigrationAction& action);

    TFSVersionControlSession& m_tfsSession;
    std::map<int, int> m_recorded;
    framework::MigratedChangeList m_migrated;
    // The change types of the last source merge changeset looked at, by case-folded path (the
    // first change at a path, renames' old sides left out): the merges of a group share one, and
    // a merge of a thousand items must not search its changes once per item.
    int m_mergeChangesetId = 0;
    std::unordered_map<std::string, vantrel::tfs::ChangeType> m_mergeChangeTypes;
};

} // namespace vantrel::converters::tfs
