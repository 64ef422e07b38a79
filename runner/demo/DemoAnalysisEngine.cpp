/*
 * Walks the source server's changesets in ascending order, from the session's high-water mark to
 * the latest, and turns each into a group of actions on target paths. Run saves each group
 * together with the advanced mark, so the next run goes on behind the last saved changeset.
 * BuildGroup translates one changeset: paths go through the session's mappings, unmapped items are
 * left out, and items that a folder's own change brings along get no action of their own. The
 * manager knows the mark only while Run is active.
 */
#include "runner/demo/DemoAnalysisEngine.h"

#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"
#include "runner/demo/DemoItem.h"
#include "runner/demo/DemoProvider.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace vantrel::runner::demo {

namespace {

using tfs::ChangeType;
using tfs::HasFlag;
using toolkit::ChangeAction;
using toolkit::ItemType;

// "$/P/a" gives "$/P"; a path without a slash gives an empty string.
std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The kind of change that a folder's change gives every item below it, if it is one.
std::optional<ChangeType> FolderWideKind(ChangeType kind) {
    // A merge is never folder-wide, even when combined with a branch or delete, so BuildGroup
    // looks at each merged item by itself.
    if (HasFlag(kind, ChangeType::Merge)) {
        return std::nullopt;
    }
    // Kinds are flags and can be combined; the first match in this list wins. Delete with Rename
    // counts as Delete for a folder and for its items alike, so both are looked up under the same
    // kind.
    for (const ChangeType wide :
         {ChangeType::Branch, ChangeType::Undelete, ChangeType::Delete, ChangeType::Rename}) {
        if (HasFlag(kind, wide)) {
            return wide;
        }
    }
    return std::nullopt;
}

// Clears the manager's mark however the run ends, before the mark itself goes.
struct MarkScope {
    toolkit::ChangeGroupingMananger& Manager;
    ~MarkScope() { Manager.SetLastHighWaterMark(nullptr); }
};

} // namespace

DemoAnalysisEngine::DemoAnalysisEngine(toolkit::VersionControlSession& session,
                                       toolkit::ChangeGroupingMananger& manager, DemoProvider& provider)
    : m_session(session), m_manager(manager), m_provider(provider),
      m_target(dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(session.Target())) {
    // The cast gives null for a missing target as well as for one of another type; both end here,
    // before TargetItem could use the pointer.
    if (!m_target) {
        throw toolkit::MigrationException("Session '" + session.Id() + "' has no TFS target.");
    }
}

void DemoAnalysisEngine::Run() {
    auto& server = m_provider.SourceServer();
    toolkit::HighWaterMark<int> mark(m_session, MarkName, 0);
    m_manager.SetLastHighWaterMark(&mark);
    // Must be declared after the mark: locals are destroyed in reverse order, so the manager lets
    // go of the pointer while the mark still exists, also when an abort throws out of the loop.
    MarkScope scope{m_manager};
    // Read once, so changesets checked in during the loop wait for the next run. With the mark at
    // 7 and the latest at 9, the loop handles 8 and 9; with both at 9 it does nothing.
    const int latest = server.GetLatestChangesetId();
    for (int id = mark.Value() + 1; id <= latest; ++id) {
        // Checked between changesets, so an abort here leaves the ones already saved in place.
        m_session.ThrowIfAborted();
        m_session.OnAnalyzingChangeStarting(
            toolkit::VersionControlEventArgs("changeset " + std::to_string(id), toolkit::SystemType::Source));
        auto group = BuildGroup(server.GetChangeset(id, true));
        std::vector<std::shared_ptr<toolkit::ChangeGrouping>> groups;
        // With nothing to migrate the list stays empty but is still saved, so that the mark moves
        // past this changeset and it is not analysed again.
        if (group) {
            groups.push_back(group);
        }
        // The group and the mark move in one transaction: a crash never skips nor repeats a change.
        m_manager.SaveAndPromote(groups, std::to_string(id));
        // For such a changeset the event carries a null group and a count of 0, so its handlers
        // must accept null.
        m_session.OnAnalyzingChangeComplete(
            toolkit::GroupProcessedEventArgs(toolkit::SessionPhase::Analysis, group, ChangeId(id),
                                             toolkit::SystemType::Source, static_cast<int>(groups.size())));
    }
}

// The longest mapping source at or above the path decides, so a nested mapping overrides its
// parent. With $/P mapped to $/T and $/P/x cloaked, $/P/a/f gives $/T/a/f and $/P/x/f gives
// nothing. Of two equally long sources the first wins.
std::optional<std::string> DemoAnalysisEngine::TargetPath(const std::string& sourcePath) const {
    const toolkit::VersionControlMapping* best = nullptr;
    for (const auto& mapping : m_session.Mappings()) {
        if (core::IsServerPathAtOrBelow(sourcePath, mapping.Source) &&
            (!best || mapping.Source.size() > best->Source.size())) {
            best = &mapping;
        }
    }
    // The mapped root itself has no target path either; only items below it are translated.
    if (!best || best->Cloak || core::ServerPathEquals(sourcePath, best->Source)) {
        return std::nullopt;
    }
    return best->Target + sourcePath.substr(best->Source.size());
}

// Names the target item by path alone; where an action needs a version, BuildGroup sets it on the
// action.
std::shared_ptr<toolkit::IMigrationItem> DemoAnalysisEngine::TargetItem(const std::string& path,
                                                                        bool folder) const {
    return std::make_shared<toolkit::TfsMigrationItem>(
        m_target, path, &m_session, toolkit::TfsMigrationItem::UnknownChangeset, 0, folder);
}

// Works in two passes: the first notes the folders with a folder-wide change, the second makes the
// actions. A change can combine several kinds, so the order of the tests in the second pass
// decides which action it becomes. Gives null when no change leads to an action.
std::shared_ptr<toolkit::ChangeGrouping> DemoAnalysisEngine::BuildGroup(const tfs::Changeset& changeset) {
    auto& server = m_provider.SourceServer();
    auto group = m_manager.Create(ChangeId(changeset.ChangesetId));
    group->SetOwner(changeset.Owner);
    group->SetComment(changeset.Comment);
    group->SetChangeTimeUtc(changeset.CreationDate);

    auto changes = changeset.Changes;
    // Parents before children, so that a folder is added or branched before what it holds.
    std::sort(changes.begin(), changes.end(), [](const tfs::Change& a, const tfs::Change& b) {
        return core::ComparePathsBySegment(a.Item.ServerItem, b.Item.ServerItem, '/', true) < 0;
    });
    // A folder's branch, rename, delete or undelete is recorded for every item below it too;
    // the target gets the folder's change alone, which carries its items along.
    std::map<ChangeType, std::set<std::string>> folders;
    for (const auto& change : changes) {
        if (const auto kind = FolderWideKind(change.ChangeType); kind && change.Item.IsFolder()) {
            folders[*kind].insert(core::FoldCase(change.Item.ServerItem));
        }
    }
    // Looking at the direct parent is enough, because each folder on the way down has the change
    // recorded too. Renaming $/P/a also records $/P/a/b and $/P/a/b/f; each finds its parent in
    // the set, and only $/P/a gets an action. A file deleted inside the renamed folder has another
    // kind and keeps its own action.
    const auto carried = [&](const tfs::Change& change) {
        const auto kind = FolderWideKind(change.ChangeType);
        return kind && folders[*kind].count(core::FoldCase(ParentOf(change.Item.ServerItem))) != 0;
    };

    for (const auto& change : changes) {
        const auto& item = change.Item;
        const auto target = TargetPath(item.ServerItem);
        if (!target) {
            continue;
        }
        const bool folder = item.IsFolder();
        const auto type = folder ? ItemType::Folder : ItemType::File;
        const auto content =
            std::make_shared<DemoItem>(&m_provider, item.ServerItem, changeset.ChangesetId, folder);
        // The action is already in the group when it is returned; callers fill in the rest through
        // the pointer, and the group's order is the order of these calls.
        const auto add = [&](ChangeAction code) {
            auto action = group->CreateAction(code, type);
            action->SetTargetTargetItem(TargetItem(*target, folder));
            group->AddAction(action);
            return action;
        };
        const ChangeType kind = change.ChangeType;
        if (carried(change)) {
            // Its own edit is still a change of its own.
            if (HasFlag(kind, ChangeType::Edit) && !folder) {
                add(ChangeAction::Edit)->SetSourceItem(content);
            }
            continue;
        }

        // A merge without recorded sources falls through to the tests below. Otherwise the first
        // source is used, and its version range goes into the action.
        if (HasFlag(kind, ChangeType::Merge) && !change.MergeSources.empty()) {
            const auto& from = change.MergeSources.front();
            if (auto source = TargetPath(from.ServerItem)) {
                auto action = add(ChangeAction::Merge);
                action->SetTargetSourceItem(TargetItem(*source, folder));
                action->SetVersion(ChangeId(from.VersionFrom));
                action->SetMergeVersionTo(ChangeId(from.VersionTo));
                action->SetSourceItem(content);
                continue;
            }
            // Merged from outside the mappings: the target gets the content as an add or edit.
            add(HasFlag(kind, ChangeType::Edit) ? ChangeAction::Edit : ChangeAction::Add)
                ->SetSourceItem(content);
            continue;
        }
        if (HasFlag(kind, ChangeType::Branch)) {
            std::optional<tfs::BranchRecord> record;
            for (const auto& candidate : server.QueryBranches(item.ServerItem, tfs::RecursionType::None)) {
                // Item id and changeset together pick the branch this very change made out of the
                // records returned for the path.
                if (candidate.ItemId == item.ItemId && candidate.BranchChangesetId == changeset.ChangesetId) {
                    record = candidate;
                }
            }
            // Without a record, or with a source outside the mappings, the target has nothing to
            // branch from, so the item is added with its content.
            const auto source = record ? TargetPath(record->SourceServerItem) : std::nullopt;
            if (!source) {
                add(ChangeAction::Add)->SetSourceItem(content);
                continue;
            }
            auto action = add(ChangeAction::Branch);
            action->SetTargetSourceItem(TargetItem(*source, folder));
            action->SetVersion(ChangeId(record->SourceChangesetId));
            // The items below a branched folder were skipped as carried, so the folder's branch
            // has to bring them along.
            action->SetRecursive(folder);
            if (!folder) {
                action->SetSourceItem(content);
            }
            // A branch with an edit becomes two actions, the branch first, so that the file exists
            // when the edit is applied.
            if (HasFlag(kind, ChangeType::Edit) && !folder) {
                add(ChangeAction::Edit)->SetSourceItem(content);
            }
            continue;
        }
        if (HasFlag(kind, ChangeType::Delete)) {
            add(ChangeAction::Delete);
            continue;
        }
        if (HasFlag(kind, ChangeType::Undelete)) {
            auto action = add(ChangeAction::Undelete);
            // The item comes back at its own path, so the same path serves as source and target.
            action->SetTargetSourceItem(TargetItem(*target, folder));
            action->SetSourceItem(content);
            continue;
        }
        if (HasFlag(kind, ChangeType::Rename)) {
            const auto parent = server.GetRenameParent(item);
            // A rename from outside the mappings has no old path on the target. With only $/P
            // mapped, $/Q/f renamed to $/P/f is added as a new item.
            const auto from = parent ? TargetPath(parent->ServerItem) : std::nullopt;
            if (!from) {
                add(ChangeAction::Add)->SetSourceItem(content);
                continue;
            }
            // The rename goes before the edit, which addresses the file by its new path.
            add(ChangeAction::Rename)->SetTargetSourceItem(TargetItem(*from, folder));
            if (HasFlag(kind, ChangeType::Edit) && !folder) {
                add(ChangeAction::Edit)->SetSourceItem(content);
            }
            continue;
        }
        // Add is tested first, so a change with both Add and Edit gives a single Add. An edit of a
        // folder gives no action.
        if (HasFlag(kind, ChangeType::Add)) {
            add(ChangeAction::Add)->SetSourceItem(content);
        } else if (HasFlag(kind, ChangeType::Edit) && !folder) {
            add(ChangeAction::Edit)->SetSourceItem(content);
        }
    }
    // Run takes null as nothing to save for this changeset and only moves the mark.
    if (group->Actions().empty()) {
        return nullptr;
    }
    return group;
}

} // namespace vantrel::runner::demo
