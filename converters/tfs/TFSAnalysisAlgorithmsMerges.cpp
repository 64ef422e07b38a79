// Merge resolution of the TFS change handlers: the merges of a change group are collected by
// path and resolved in one batch, with single queries for the shallow ones and recursive queries
// on common ancestors for the deep ones.
#include "converters/tfs/ResourceStrings.h"
#include "converters/tfs/TFSAnalysisAlgorithms.h"
#include "converters/tfs/TFSSourceAnalysisAlgorithms.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "framework/SessionMessageLog.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::tfs {

namespace {

using vantrel::tfs::ChangeType;
using vantrel::tfs::HasFlag;
using vantrel::tfs::VersionControlPath;

int Depth(const std::string& path) {
    return VersionControlPath::GetFolderDepth(path);
}

bool IsRoot(const std::string& path) {
    return VersionControlPath::Equals(path, VersionControlPath::RootFolder);
}

} // namespace

// Only collects: the change is stored under its target path, and the source server is not queried
// until FlushMerges. When a path comes up twice, a live item replaces what is pending, while a
// deleted one leaves it as it is.
void TFSAnalysisAlgorithms::Merge(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    if (!item->Change()) {
        return;
    }
    const vantrel::tfs::Change& change = *item->Change();
    const bool deleted = change.Item.DeletionId != 0;
    // The item counts as deleted, yet this change did not delete it, so its merge is not
    // collected.
    if (deleted && !HasFlag(change.ChangeType, ChangeType::Delete)) {
        return;
    }
    const std::string& path = change.Item.ServerItem;
    if (const auto pending = m_pendingMerges.find(path); pending != m_pendingMerges.end()) {
        if (deleted) {
            return;
        }
        // Without the erase, insert_or_assign would keep the old key and replace just the value;
        // erasing first lets the key take the new item's spelling of the path.
        m_pendingMerges.erase(pending);
    }
    // From these counts FlushMerges works out down to which depth single queries stay within
    // MergeQueryLimit.
    ++m_depthHistogram[Depth(path)];
    m_pendingMerges.insert_or_assign(path, change);
}

// Asks for the merges recorded into the path by one changeset: the range begins and ends at the
// same version. A path that does not exist there gives empty details and a warning, so the caller
// carries on without its merges. The other failures leave as exceptions, the incompatibility cases
// turned into migration exceptions.
vantrel::tfs::ChangesetMergeDetails TFSAnalysisAlgorithms::QueryMerges(const std::string& path, int version,
                                                                       int deletionId, bool recursive) {
    const auto at = vantrel::tfs::VersionSpec::Changeset(version);
    try {
        return m_session.SourceServer().QueryMergesWithDetails({}, at, 0, path, at, deletionId, at, at,
                                                               recursive ? vantrel::tfs::RecursionType::Full
                                                                         : vantrel::tfs::RecursionType::None);
    } catch (const vantrel::tfs::ClientNotCompatibleException&) {
        throw toolkit::VersionControlMigrationException(ResourceStrings::ClientNotCompatible, false,
                                                        std::current_exception());
    } catch (const vantrel::tfs::ItemNotFoundException&) {
        toolkit::TraceManager::TraceWarning("The merge history of " + path +
                                            " cannot be read: the path does not "
                                            "exist at changeset " +
                                            std::to_string(version) + ".");
        return {};
    } catch (const vantrel::tfs::VersionControlException& failure) {
        // The cause decides: a nested server fault is reported as an incompatible server. Without
        // a nested exception rethrow_if_nested does nothing, and a nested one of another type is
        // swallowed by the empty handler, so both cases reach the rethrow below.
        try {
            std::rethrow_if_nested(failure);
        } catch (const vantrel::tfs::ServerFaultException&) {
            throw toolkit::VersionControlMigrationException(ResourceStrings::ServerNotCompatible, false,
                                                            std::current_exception());
        } catch (...) {
        }
        // The inner handlers have ended by now, so this rethrows the outer
        // VersionControlException, not its nested cause.
        throw;
    }
}

// Turns the merges found for one target into actions, one per source item in order of its id. Each
// action spans the lowest to the highest source version in that item's list. The recursive flag is
// set for a deleted folder whose pending descendants were removed in its favour.
void TFSAnalysisAlgorithms::AddMergeActions(toolkit::ChangeGrouping& group,
                                            const vantrel::tfs::Change& change, const MergesBySource& merges,
                                            bool recursive) {
    if (!m_toolkit->CreateItemIfMapped(change.Item)) {
        if (HasFlag(change.ChangeType, ChangeType::Branch) && HasFlag(change.ChangeType, ChangeType::Merge)) {
            m_toolkit->Add(change, group);
        }
        return;
    }
    // One action per source item: a range never spans two sources.
    for (const auto& [sourceItemId, list] : merges) {
        // Merges of versions 12, 19 and 15 give lowest 12 and highest 19, so the action runs from
        // 12 to 19; a single merge gives a range with equal ends. The pointers refer into the
        // list, which must not change while they are used.
        const vantrel::tfs::ItemMerge* lowest = nullptr;
        const vantrel::tfs::ItemMerge* highest = nullptr;
        for (const auto& merge : list) {
            if (!lowest || merge.SourceVersionFrom < lowest->SourceVersionFrom) {
                lowest = &merge;
            }
            if (!highest || merge.SourceVersionFrom > highest->SourceVersionFrom) {
                highest = &merge;
            }
        }
        if (!lowest) {
            continue;
        }
        std::shared_ptr<toolkit::IMigrationItem> targetSource;
        // The source is looked up by id at the highest merged version, so its path is the one it
        // had there. An item that cannot be found leaves the pointer null and is then handled, and
        // reported, like a source outside the mappings.
        try {
            targetSource = m_toolkit->CreateItemIfMapped(
                m_session.SourceServer().GetItem(highest->SourceItemId, highest->SourceVersionFrom));
        } catch (const vantrel::tfs::ItemNotFoundException&) {
        }
        if (!targetSource) {
            // Merged from outside the mappings: the content reaches the target through the
            // change's other kinds; there is no merge to record, which the message log says.
            const std::string text = "Changeset " + std::to_string(change.Item.ChangesetId) +
                                     ": the merge into " + change.Item.ServerItem + " from " +
                                     highest->SourceServerItem +
                                     " is dropped: its source lies outside the mappings.";
            toolkit::TraceManager::TraceWarning(text);
            if (const auto log = m_session.MessageLog()) {
                log->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                                framework::SessionMessageLog::Phase::Analysis, change.Item.ServerItem, text);
            }
            continue;
        }
        auto action = m_toolkit->createMigrationAction(change.Item, group, toolkit::ChangeAction::Merge);
        action->SetTargetSourceItem(std::move(targetSource));
        action->SetVersion(std::to_string(lowest->SourceVersionFrom));
        action->SetMergeVersionTo(std::to_string(highest->SourceVersionFrom));
        action->SetRecursive(recursive);
        // The version range has to be set before this call, which reads the merge's upper version
        // when it compares it with the branch's.
        if (!ReplaceBranchOfNewItem(group, change, action)) {
            group.AddAction(action);
        }
    }
}

// Looks for a branch action with the same target path. On false the group is unchanged and the
// caller appends the merge. If a new item was merged from two sources, the first merge takes the
// branch's place and the second, finding no branch any more, is appended.
bool TFSAnalysisAlgorithms::ReplaceBranchOfNewItem(toolkit::ChangeGrouping& group,
                                                   const vantrel::tfs::Change& change,
                                                   const std::shared_ptr<toolkit::IMigrationAction>& merge) {
    // A merge that brings a new item is one pend that records both the item and the merge: a
    // branch pended first would leave the merge nothing to do. The merge takes the branch's place,
    // so what the group does to the new item afterwards (an edit) still follows it.
    if (!HasFlag(change.ChangeType, ChangeType::Branch)) {
        return false;
    }
    const auto* target = dynamic_cast<const toolkit::TfsMigrationItem*>(merge->TargetTargetItem().get());
    if (!target) {
        return false;
    }
    // A copy, because the group is emptied and refilled below; it also keeps the actions alive in
    // between.
    std::vector<std::shared_ptr<toolkit::IMigrationAction>> actions = group.Actions();
    const auto branch = std::find_if(actions.begin(), actions.end(), [&](const auto& action) {
        const auto* other = dynamic_cast<const toolkit::TfsMigrationItem*>(action->TargetTargetItem().get());
        return action->Action() == toolkit::ChangeAction::Branch && other &&
               core::ServerPathEquals(other->ServerPath(), target->ServerPath());
    });
    if (branch == actions.end()) {
        return false;
    }
    if ((*branch)->Recursive()) {
        // A new folder: the merge brings what the folder's branch brought, everything below it up
        // to the version the branch was worked out for, which may lie above the folder's own.
        merge->SetRecursive(true);
        // If the branch was worked out for version 40 and the merge ends at 35, the merge is
        // extended to 40; a branch at 30 leaves 35 alone. The test for empty comes first because
        // std::stoi throws on an empty string.
        if (!(*branch)->Version().empty() &&
            std::stoi((*branch)->Version()) > std::stoi(merge->MergeVersionTo())) {
            merge->SetMergeVersionTo((*branch)->Version());
        }
    }
    *branch = merge;
    // Refilling in the old order keeps the merge at the branch's position; appending it would put
    // it after the actions that depend on the new item.
    group.ClearActions();
    for (const auto& action : actions) {
        group.AddAction(action);
    }
    return true;
}

// Lowers the number of recursive queries by replacing roots with their parent folders, deepest
// level first, until MergeQueryLimit is met. The wider queries may return targets that are not
// pending, which FlushMerges ignores. Mapping sources and deleted roots are not replaced, so the
// result can still exceed the limit.
std::vector<std::string> TFSAnalysisAlgorithms::CoalesceRoots(std::vector<std::string> roots,
                                                              const PathSet& deep) const {
    PathSet sources;
    for (const auto& mapping : m_session.Mappings()) {
        if (!mapping.Cloak) {
            sources.insert(mapping.Source);
        }
    }
    const auto isSource = [&](const std::string& path) { return sources.count(path) != 0; };
    PathSet rootSet(roots.begin(), roots.end());
    std::map<int, PathSet> buckets;
    for (const auto& root : roots) {
        const auto pending = m_pendingMerges.find(root);
        // A deleted root must be queried with its own deletion id, which a query on its parent
        // would not pass. It stays in rootSet but enters no bucket, so the loop below cannot
        // replace it.
        if (deep.count(root) && pending != m_pendingMerges.end() && pending->second.Item.DeletionId != 0) {
            continue;
        }
        buckets[Depth(root)].insert(root);
    }
    int depth = buckets.empty() ? 0 : buckets.rbegin()->first;
    while (depth > 0) {
        auto bucket = buckets.find(depth);
        if (bucket == buckets.end()) {
            --depth;
            continue;
        }
        // Collected first and erased after the loop, since erasing from the set while iterating
        // over it would invalidate the iterator. Adding a parent is harmless: it goes into another
        // bucket, and inserting into a std::map leaves its iterators valid.
        std::vector<std::string> replaced;
        for (const auto& path : bucket->second) {
            const std::string parent = VersionControlPath::GetFolderName(path);
            // Neither a mapping's source nor a folder directly below one is widened, so the climb
            // does not pass a mapping's source.
            if (isSource(path) || isSource(parent)) {
                continue;
            }
            if (!IsRoot(parent) && rootSet.insert(parent).second) {
                buckets[Depth(parent)].insert(parent);
            }
            replaced.push_back(path);
            // Counts the roots as they will be once the replaced ones are erased. With 101 roots,
            // the first five being siblings, the first sibling adds the parent and leaves 102 - 1
            // = 101, the second leaves 102 - 2 = 100, and the loop stops.
            if (rootSet.size() - replaced.size() <= static_cast<std::size_t>(MergeQueryLimit)) {
                break;
            }
        }
        for (const auto& path : replaced) {
            rootSet.erase(path);
            bucket->second.erase(path);
        }
        --depth;
        // Stopping early can leave siblings whose parent is now a root as well. Here they are
        // dropped, as the parent's recursive query covers them: in the example above three more go
        // and 97 roots remain.
        if (rootSet.size() <= static_cast<std::size_t>(MergeQueryLimit)) {
            const auto below = buckets.find(depth + 1);
            const auto above = buckets.find(depth);
            if (below != buckets.end() && above != buckets.end()) {
                for (const auto& path : below->second) {
                    const bool covered =
                        std::any_of(above->second.begin(), above->second.end(), [&](const auto& folder) {
                            return !VersionControlPath::Equals(path, folder) &&
                                   VersionControlPath::IsSubItem(path, folder);
                        });
                    if (covered) {
                        rootSet.erase(path);
                    }
                }
            }
            break;
        }
    }
    return {rootSet.begin(), rootSet.end()};
}

// Resolves the pending merges in two passes: recursive queries for the deep paths, then single
// queries for the shallow ones. The recursive pass comes first because its results may include
// shallow paths, which then need no query of their own.
void TFSAnalysisAlgorithms::FlushMerges(toolkit::ChangeGrouping& group) {
    if (m_pendingMerges.empty()) {
        return;
    }
    // One version serves all queries, so the pending merges must belong to a single changeset.
    const int version = m_pendingMerges.begin()->second.Item.ChangesetId;

    // A deleted folder stands for the merges below it.
    PathSet recursive;
    for (const auto& [path, change] : m_pendingMerges) {
        if (!change.Item.IsFolder() || !HasFlag(change.ChangeType, ChangeType::Delete)) {
            continue;
        }
        bool removed = false;
        // Erasing inside the outer loop is sound because the folder itself is spared by the Equals
        // test, and std::map keeps iterators to the remaining elements valid.
        for (auto below = m_pendingMerges.begin(); below != m_pendingMerges.end();) {
            if (!VersionControlPath::Equals(below->first, path) &&
                VersionControlPath::IsSubItem(below->first, path)) {
                below = m_pendingMerges.erase(below);
                removed = true;
            } else {
                ++below;
            }
        }
        if (removed) {
            recursive.insert(path);
        }
    }

    // Takes whole depth levels while the running total stays within the limit. With 40 merges at
    // depth 3, 50 at depth 4 and 30 at depth 5 the totals are 40, 90 and 120, so chosen is 4 and
    // depth 5 is left to recursive queries. If the first level alone exceeds the limit, chosen
    // stays 0. Merges removed above still count, so the total is an upper bound.
    int chosen = 0;
    int total = 0;
    for (const auto& [depth, count] : m_depthHistogram) {
        total += count;
        if (total > MergeQueryLimit) {
            break;
        }
        chosen = depth;
    }

    PathSet deep;
    for (const auto& [path, change] : m_pendingMerges) {
        if (Depth(path) > chosen) {
            deep.insert(path);
        }
    }
    // A deep path below another deep path needs no query of its own: the recursive query on the
    // topmost one reaches it.
    std::vector<std::string> roots;
    for (const auto& path : deep) {
        bool hasAncestor = false;
        for (std::string up = VersionControlPath::GetFolderName(path); !IsRoot(up) && !hasAncestor;
             up = VersionControlPath::GetFolderName(up)) {
            hasAncestor = deep.count(up) != 0;
        }
        if (!hasAncestor) {
            roots.push_back(path);
        }
    }
    const std::size_t before = roots.size();
    if (roots.size() > static_cast<std::size_t>(MergeQueryLimit)) {
        roots = CoalesceRoots(std::move(roots), deep);
    }
    toolkit::TraceManager::TraceVerbose("Merges of changeset " + std::to_string(version) + ": " +
                                        std::to_string(m_pendingMerges.size()) + " pending, " +
                                        std::to_string(deep.size()) + " deep, " + std::to_string(before) +
                                        " roots, " + std::to_string(roots.size()) + " after coalescing");

    int query = 0;
    const auto group_by_target = [](const vantrel::tfs::ChangesetMergeDetails& details) {
        std::map<std::string, MergesBySource, core::ServerPathLess> byTarget;
        for (const auto& merge : details.MergedItems) {
            byTarget[merge.TargetServerItem][merge.SourceItemId].push_back(merge);
        }
        return byTarget;
    };
    for (const auto& root : roots) {
        const auto pending = m_pendingMerges.find(root);
        // A root that coalescing introduced may have no pending merge; it is queried as a live
        // folder, with deletion id 0.
        const int deletionId = pending != m_pendingMerges.end() ? pending->second.Item.DeletionId : 0;
        const auto details = QueryMerges(root, version, deletionId, true);
        toolkit::TraceManager::TraceVerbose("Merge query " + std::to_string(++query) + ": " +
                                            std::to_string(details.MergedItems.size()) +
                                            " merged items below " + root);
        for (const auto& [target, bySource] : group_by_target(details)) {
            const auto found = m_pendingMerges.find(target);
            // A recursive query reports everything merged below the root, including targets that
            // were not collected or were already resolved by an earlier query.
            if (found == m_pendingMerges.end()) {
                continue;
            }
            AddMergeActions(group, found->second, bySource, recursive.count(target) != 0);
            // Erasing keeps an overlapping root or the single queries below from adding the same
            // merge twice. It has to follow AddMergeActions, which uses the change by reference.
            m_pendingMerges.erase(found);
        }
    }
    for (const auto& [path, change] : m_pendingMerges) {
        // Deep paths still pending here were not reported by the recursive queries and get no
        // merge action.
        if (deep.count(path)) {
            continue;
        }
        const auto details = QueryMerges(path, version, change.Item.DeletionId, false);
        toolkit::TraceManager::TraceVerbose("Merge query " + std::to_string(++query) + ": " +
                                            std::to_string(details.MergedItems.size()) + " merged items of " +
                                            path);
        if (details.MergedItems.empty()) {
            continue;
        }
        MergesBySource bySource;
        for (const auto& merge : details.MergedItems) {
            bySource[merge.SourceItemId].push_back(merge);
        }
        AddMergeActions(group, change, bySource, recursive.count(path) != 0);
    }
    // Both are reset together, so that the next group's depth choice does not count merges of this
    // one.
    m_pendingMerges.clear();
    m_depthHistogram.clear();
}

} // namespace vantrel::converters::tfs
