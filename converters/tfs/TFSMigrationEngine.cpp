/*
 * Replays source changes on the target by turning the source changeset numbers an action carries
 * into target ones before the operation is pended. Branch, Merge and Label may settle on a
 * neighbouring migrated changeset, while Undelete takes an exact match alone. A cache of recorded
 * pairs and a list of migrated source changesets back these look-ups; the list is loaded on first
 * need and grows as groups are marked processed, so a later group can refer to an earlier one of
 * the same run. File content takes its own path, from the context's download event to the
 * session's provider.
 */
#include "converters/tfs/TFSMigrationEngine.h"

#include "converters/tfs/ResourceStrings.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSProvider.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/toolkit/BatchingContext2010.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <charconv>

namespace vantrel::converters::tfs {

namespace {

// The whole text must be one positive decimal int: "12" gives 12, while "", "0", "-3", "12a" and a
// number too large for int give nothing. Callers rely on this to tell a changeset number from
// other version texts and group names.
std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TFSMigrationEngine::TFSMigrationEngine(TFSVersionControlSession& session,
                                       toolkit::ChangeGroupingMananger& manager)
    : CommonMigrationEngine(session, manager), m_tfsSession(session) {
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier);
}

std::string TFSMigrationEngine::GetChangesetIdentifier(const toolkit::IMigrationItem& item) {
    const auto* tfsItem = dynamic_cast<const toolkit::TfsMigrationItem*>(&item);
    return tfsItem ? std::to_string(tfsItem->Changeset()) : std::string();
}

std::unique_ptr<toolkit::BatchingContext>
TFSMigrationEngine::CreateBatchingContext(int webServiceLevel, vantrel::tfs::Workspace& workspace,
                                          int batchSize) {
    // From level 2 on the context works on TargetWorkspace(); the workspace argument serves the
    // older context alone.
    if (webServiceLevel >= 2) {
        return std::make_unique<toolkit::BatchingContext2010>(TargetWorkspace(), batchSize);
    }
    return std::make_unique<toolkit::BatchingContext>(workspace, batchSize);
}

void TFSMigrationEngine::InitializeBatchingContext(toolkit::BatchingContext& context) {
    CommonMigrationEngine::InitializeBatchingContext(context);
    // The handler captures this engine, so the engine must outlive every download event the
    // context raises.
    context.Hold(context.OnDownloadItems.Connect(
        [this](const std::vector<toolkit::BatchedItem>& items, const std::vector<std::string>& paths) {
            DownloadBatchItems(items, paths);
        }));
}

void TFSMigrationEngine::DownloadBatchItems(const std::vector<toolkit::BatchedItem>& items,
                                            const std::vector<std::string>& targetPaths) {
    // Items and target paths pair up by index, and the shorter list ends the loop. An item of
    // another kind is passed over without shifting the pairs after it.
    for (std::size_t i = 0; i < items.size() && i < targetPaths.size(); ++i) {
        auto* item = dynamic_cast<toolkit::TfsMigrationItem*>(items[i].Item.get());
        if (!item) {
            continue;
        }
        if (item->IsDirectory()) {
            // A folder never touches the download cache.
            item->Download(targetPaths[i]);
            continue;
        }
        m_tfsSession.Provider().DownloadFile(targetPaths[i], item->ServerPath(),
                                             std::to_string(item->Changeset()), items[i].Item);
    }
}

std::optional<int> TFSMigrationEngine::RecordedChangeset(int source) {
    if (const auto known = m_recorded.find(source); known != m_recorded.end()) {
        return known->second;
    }
    // Only a row the history holds counts: the framework's fall-backs would give a changeset that
    // no source changeset became.
    std::optional<int> changeset;
    Database()->ForEachRow(toolkit::Statements::LookupConversionHistory,
                           {toolkit::SqlParameter::Text("SessionId", Manager().SessionId()),
                            toolkit::SqlParameter::Text("SourceChangeId", std::to_string(source)),
                            toolkit::SqlParameter::Int("TfsChangeset", 0),
                            toolkit::SqlParameter::Bit("Forward", true)},
                           [&](const toolkit::SqlRow& row) {
                               const auto value = row.Int64(0);
                               // Zero or a negative number in the row counts as no record, so
                               // callers get either a real changeset or nothing.
                               if (value > 0) {
                                   changeset = static_cast<int>(value);
                               }
                               return false;
                           });
    // Only hits are cached: a source changeset without a record now may get one when its group
    // completes later in the run, and a remembered miss would hide it.
    if (changeset) {
        m_recorded.emplace(source, *changeset);
    }
    return changeset;
}

// Walks down the migrated list until a number has a record. With 5, 9 and 12 migrated, source 11
// starts at 9, and goes on to 5 if 9 has no record; a floor of 6 would end the walk before 5.
std::optional<int> TFSMigrationEngine::TargetChangesetAtOrBefore(int source, int floor) {
    if (!m_migrated.IsLoaded()) {
        m_migrated.Load(*Database(), Manager().SessionId());
    }
    // Only the changesets that migrated are looked up, not every number below the source.
    for (auto n = m_migrated.AtOrBelow(source); n && *n >= floor && *n >= 1;
         n = m_migrated.AtOrBelow(*n - 1)) {
        if (auto changeset = RecordedChangeset(*n)) {
            return changeset;
        }
    }
    return std::nullopt;
}

void TFSMigrationEngine::MarkChangeGroupProcessed(toolkit::ChangeGrouping& group, int changeset) {
    CommonMigrationEngine::MarkChangeGroupProcessed(group, changeset);
    // The list is loaded only once, so without this step a branch from a changeset migrated in
    // this run would resolve to an older one. Groups whose name is not a positive number stay out
    // of the list.
    if (const auto source = ParseNumber(group.Name())) {
        m_migrated.Add(*source);
    }
}

// Tries each number upwards, both ends included: for 10..14 with only 12 recorded, as target 40,
// the result is 40. A source above the ceiling gives nothing.
std::optional<int> TFSMigrationEngine::TargetChangesetAtOrAfter(int source, int ceiling) {
    for (int n = source; n <= ceiling; ++n) {
        if (auto changeset = RecordedChangeset(n)) {
            return changeset;
        }
    }
    return std::nullopt;
}

void TFSMigrationEngine::Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const auto source = ParseNumber(action.Version());
    // Rounding down keeps the content right: if the branch names version 11 and the nearest
    // migrated changeset is 9, recorded as 30, the target folder at 30 holds what the source held
    // at 11.
    const auto changeset = source ? TargetChangesetAtOrBefore(*source) : std::nullopt;
    if (!changeset) {
        throw toolkit::VersionControlMigrationException("the branch source version '" + action.Version() +
                                                            "' of '" + TargetSourcePathOf(action) +
                                                            "' was never migrated",
                                                        false);
    }
    context.PendBranch(TargetSourcePathOf(action), TargetPathOf(action), *changeset,
                       action.GetItemType() == toolkit::ItemType::Folder, action.Recursive(),
                       action.SourceItem());
}

void TFSMigrationEngine::Merge(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    if (!action.TargetSourceItem()) {
        // The framework reports the dropped merge.
        CommonMigrationEngine::Merge(action, context);
        return;
    }
    const auto first = ParseNumber(action.Version());
    // No end version means a range of one changeset. An end that is present but not a number
    // leaves the range unresolved and raises the exception below.
    const auto last = action.MergeVersionTo().empty() ? first : ParseNumber(action.MergeVersionTo());
    const auto to = last ? TargetChangesetAtOrBefore(*last) : std::nullopt;
    // The range shrinks inwards, the start rounding up and the end down. For 10 to 14 with 9 and
    // 12 recorded, both ends become the target of 12. With 9 alone, the end still resolves but the
    // start does not, so the merge raises instead of pulling in a changeset from before the range.
    const auto from = first && last ? TargetChangesetAtOrAfter(*first, *last) : std::nullopt;
    if (!from || !to) {
        throw toolkit::VersionControlMigrationException(
            "the merge source versions '" + action.Version() + "' to '" + action.MergeVersionTo() + "' of '" +
                TargetSourcePathOf(action) + "' were never migrated",
            false);
    }
    context.PendMerge(TargetSourcePathOf(action), TargetPathOf(action),
                      action.Recursive() ? vantrel::tfs::RecursionType::Full
                                         : vantrel::tfs::RecursionType::None,
                      *from, *to, action.SourceItem(),
                      KeepsTargetContent(action) ? vantrel::tfs::MergeOptions::AlwaysAcceptMine
                                                 : vantrel::tfs::MergeOptions::None);
}

bool TFSMigrationEngine::KeepsTargetContent(const toolkit::IMigrationAction& action) {
    // A source merge that changed nothing but the merge history (its conflict resolved by keeping
    // the target's version) is migrated the same way, so the target records a merge and no edit.
    const auto* source = dynamic_cast<const toolkit::TfsMigrationItem*>(action.SourceItem().get());
    if (!source || source->IsDirectory() || source->Changeset() <= 0) {
        return false;
    }
    if (m_mergeChangesetId != source->Changeset()) {
        m_mergeChangeTypes.clear();
        // The id stays 0 until the map is filled. If the server call throws, the empty map is then
        // not taken for this changeset's changes, and the next call reads them again; 0 matches no
        // item, as the check above lets only positive changesets through.
        m_mergeChangesetId = 0;
        const auto changeset = m_tfsSession.SourceServer().GetChangeset(source->Changeset(), true, false);
        for (const auto& change : changeset.Changes) {
            // Since emplace keeps the first entry for a path, a rename's old side could otherwise
            // take the place of the change that really applies there.
            if (change.ChangeType != vantrel::tfs::ChangeType::SourceRename) {
                m_mergeChangeTypes.emplace(core::FoldCase(change.Item.ServerItem), change.ChangeType);
            }
        }
        m_mergeChangesetId = source->Changeset();
    }
    const auto found = m_mergeChangeTypes.find(core::FoldCase(source->ServerPath()));
    if (found != m_mergeChangeTypes.end()) {
        using vantrel::tfs::ChangeType;
        const ChangeType type = found->second;
        // Merge alone, or Merge with Rename, keeps the target's content; Merge with Edit does not.
        // A path missing from the changeset also answers false, so its merge is pended with no
        // special option.
        return HasFlag(type, ChangeType::Merge) && !HasFlag(type, ChangeType::Edit) &&
               !HasFlag(type, ChangeType::Delete) && !HasFlag(type, ChangeType::Branch) &&
               !HasFlag(type, ChangeType::Undelete);
    }
    return false;
}

// Nothing is returned when the source item is no TFS item or has no changeset to read at; an empty
// list means the folder was read and held no mapped items below it.
std::optional<std::vector<framework::CommonMigrationEngine::BranchedItem>>
TFSMigrationEngine::BranchedSubtree(const toolkit::IMigrationAction& action,
                                    const std::string& targetFolder) {
    const auto* branched = dynamic_cast<const toolkit::TfsMigrationItem*>(action.SourceItem().get());
    if (!branched || branched->Changeset() <= 0) {
        return std::nullopt;
    }
    auto& server = m_tfsSession.SourceServer();
    std::vector<BranchedItem> items;
    for (const auto& item :
         server.GetItems(branched->ServerPath(), vantrel::tfs::VersionSpec::Changeset(branched->Changeset()),
                         vantrel::tfs::RecursionType::Full)) {
        if (core::ServerPathEquals(item.ServerItem, branched->ServerPath()) ||
            !TFSMappingHelper::FindMapping(item.ServerItem, &m_tfsSession)) {
            continue;
        }
        BranchedItem entry;
        // The prefix is cut by length, so its casing does not matter: $/S/Dev/a/b.c below $/S/Dev,
        // with target $/T/Dev, gives $/T/Dev/a/b.c.
        entry.TargetPath = targetFolder + item.ServerItem.substr(branched->ServerPath().size());
        entry.Content = std::make_shared<toolkit::TfsMigrationItem>(&server, item.ServerItem, &m_tfsSession,
                                                                    item.ChangesetId, 0, item.IsFolder());
        items.push_back(std::move(entry));
    }
    return items;
}

void TFSMigrationEngine::Undelete(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const auto* deleted = dynamic_cast<const toolkit::TfsMigrationItem*>(action.TargetSourceItem().get());
    if (deleted && deleted->DeletionId() > 0) {
        // Only the exact changeset will do here: a neighbouring one would name a different
        // deletion, or none, so there is no rounding as for branches.
        const auto changeset = RecordedChangeset(deleted->DeletionId());
        if (!changeset) {
            throw toolkit::VersionControlMigrationException(
                "the deletion of '" + deleted->ServerPath() + "' in source changeset " +
                    std::to_string(deleted->DeletionId()) +
                    " was never migrated, so the item to bring back "
                    "is not known",
                false);
        }
        // The id is changed on a copy, leaving the item the action was given untouched for its
        // other holders. From here on the action's deletion id is a target changeset number, no
        // longer a source one.
        auto mapped = std::make_shared<toolkit::TfsMigrationItem>(*deleted);
        mapped->SetDeletionId(*changeset);
        action.SetTargetSourceItem(std::move(mapped));
    }
    CommonMigrationEngine::Undelete(action, context);
}

} // namespace vantrel::converters::tfs

namespace vantrel::converters::tfs {

void TFSMigrationEngine::Label(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const auto* source = dynamic_cast<const toolkit::TfsMigrationItem*>(action.SourceItem().get());
    // A version that is already a positive number is kept, so a label resolved once is not
    // resolved again. Otherwise a source item at 11, with 9 as the nearest migrated changeset and
    // 30 as its target, gets version "30".
    if (source && source->Changeset() > 0 && !ParseNumber(action.Version())) {
        // Not found: the framework reports the item under the label failure rule, never labels
        // it at the latest version.
        if (const auto changeset = TargetChangesetAtOrBefore(source->Changeset())) {
            action.SetVersion(std::to_string(*changeset));
        }
    }
    CommonMigrationEngine::Label(action, context);
}

} // namespace vantrel::converters::tfs
