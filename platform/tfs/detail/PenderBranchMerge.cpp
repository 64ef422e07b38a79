/*
 * Turns branch, merge and undelete requests into pending rows of the workspace and puts the
 * matching files and folders on the local disk. Branch and Merge work in two phases: a first Try
 * resolves paths and versions and collects the source items, then each item gets a Try of its own.
 * The flag `ready` joins the phases: a setup that throws leaves it false and the item loop does
 * not start. Merge asks RelatedTarget which item to merge into and FirstUnmerged which changesets
 * are still due; both just read. Undelete does its work in one Try.
 */
#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/PathRules.h"
#include "platform/tfs/detail/Pender.h"

#include <algorithm>

namespace vantrel::tfs::detail {

namespace {

// Carries a path from the tree at `from` over to the tree at `to`: with from `$/P/a` and to
// `$/P/b`, `$/P/a/x.txt` loses its first 6 characters and becomes `$/P/b/x.txt`. The path must be
// at or below `from`; the prefix is cut by length and not compared.
std::string Relocate(const std::string& path, const std::string& from, const std::string& to) {
    // The root needs its own case: it is as long as `from`, so the substr below would start past
    // its end and throw std::out_of_range.
    if (core::ServerPathEquals(path, from))
        return to;
    return VersionControlPath::Combine(to, std::string_view(path).substr(from.size() + 1));
}

} // namespace

int Pender::Branch(const std::string& source, const std::string& target, const VersionSpec& version,
                   RecursionType recursion) {
    auto& store = m_ws.GetStore();
    std::vector<Item> sources;
    std::string from, to;
    int changeset = 0;
    // Set as the last step of the setup. The count cannot serve for this, as a setup that pends no
    // parent folder also returns 0.
    bool ready = false;
    int count = Try(RequestType::Branch, [&] {
        from = m_ws.ToServerPath(source);
        to = m_ws.ToServerPath(target);
        // A label can hold its items at different changesets, so `changeset` stays 0 here and each
        // row takes its own item's ChangesetId below.
        if (version.GetKind() == VersionSpec::Kind::Label) {
            sources = ItemQueries::InLabel(store, version, from, recursion != RecursionType::None);
        } else {
            changeset = store.ResolveChangeset(version);
            // A path with nothing at this changeset leaves `sources` empty, which is reported
            // further down. A file, or a folder without recursion, gives just the root.
            if (auto root = ItemQueries::AtPath(store, from, changeset)) {
                sources = root->IsFolder() && recursion != RecursionType::None
                              ? ItemQueries::Below(store, from, changeset, true, false)
                              : std::vector{*root};
            }
        }
        if (sources.empty())
            throw BranchSourceNotFoundException("The branch source " + from + " does not exist at version " +
                                                    version.ToString() + ".",
                                                FailureCodes::BranchSourceNotFound, to);
        CheckTeamProject(to);
        CheckFree(to, 0);
        // A folder branch is pended whole or not at all when a target path would be too long, so
        // the caller can decide to branch item by item.
        for (const auto& s : sources) {
            auto path = Relocate(s.ServerItem, from, to);
            try {
                PathRules::ValidateServerPath(path, s.IsFolder());
            } catch (const PathTooLongException& e) {
                // Raised for the branch's root target instead of the child's path, and before
                // EnsureParent, so that no parent folder is pended for a branch that is refused.
                throw PathTooLongException("The branch of " + from + " to " + to +
                                               " cannot be pended whole: " + e.what(),
                                           FailureCodes::PathTooLong, to);
            }
        }
        int parents = EnsureParent(to);
        ready = true;
        return parents;
    });
    if (!ready)
        return count;
    for (const auto& s : sources) {
        count += Try(RequestType::Branch, [&, s = s] {
            auto path = Relocate(s.ServerItem, from, to);
            PathRules::ValidateServerPath(path, s.IsFolder());
            // The setup has already checked the root target, so the check here is for the paths
            // below it.
            if (!core::ServerPathEquals(path, to))
                CheckFree(path, 0);
            // Asked for before Insert, so an item that fails here leaves no pending row behind.
            auto local = m_ws.LocalPathOrThrow(path);
            PendingRow row;
            row.Change.ChangeType = ChangeType::Branch;
            row.Change.ItemType = s.ItemType;
            row.Change.ServerItem = path;
            row.Change.SourceServerItem = s.ServerItem;
            // With changeset 40 as the version, each row gets 40, even for a file last changed at
            // 31; through a label that file gets 31.
            row.Change.Version = changeset != 0 ? changeset : s.ChangesetId;
            row.Change.LocalItem = local;
            row.SourceItemId = s.ItemId;
            row.SourceHash = s.HashValue;
            m_ws.Insert(row);
            if (s.IsFolder())
                core::CreateDirectories(local);
            else
                LocalFiles::Write(local, s.DownloadContent(), true);
            return 1;
        });
    }
    return count;
}

std::optional<Pender::Related> Pender::RelatedTarget(int sourceItemId, const std::string& root) {
    auto& store = m_ws.GetStore();
    // The ids are read out first and the cursor is closed with its block, before the loop runs
    // further queries.
    std::vector<int> candidates;
    {
        // Looks both ways along a single branch step, so merges work from parent to branch and
        // back: if item 12 was branched from 7, then 7 yields 12 and 12 yields 7. UNION drops an
        // id found both ways.
        Cursor q(store.Sql("SELECT item_id FROM branches WHERE source_item_id = ? UNION "
                           "SELECT source_item_id FROM branches WHERE item_id = ?"));
        q->Bind(1, sourceItemId).Bind(2, sourceItemId);
        while (q->Step())
            candidates.push_back(q->ColumnInt(0));
    }
    for (int id : candidates) {
        // Judged at the latest changeset, not at the version merged, because the merge goes into
        // the target as it is now.
        auto item = ItemQueries::ById(store, id, m_ws.Latest());
        if (!item || item->IsDeleted())
            continue;
        auto own = m_ws.PendingForItem(id);
        if (own && own->Change.IsDelete())
            continue;
        // The item's own pending row wins, since it holds the path after a pending rename. The
        // comparison with `root` then picks the right one when the source has several branches.
        auto shown = own ? own->Change.ServerItem : m_ws.WorkspacePath(item->ServerItem);
        if (core::IsServerPathAtOrBelow(shown, root))
            return Related{shown, id};
    }
    return std::nullopt;
}

// Example: target 12 was branched from source 7 at changeset 20 and the range is 1 to 50.
// `carried` becomes 20, so the search starts at 21; a recorded merge of 21 to 30 hides the changes
// in it, and a change at 35 is the answer.
std::optional<int> Pender::FirstUnmerged(int sourceItemId, int targetItemId, int first, int last) {
    auto& store = m_ws.GetStore();
    // What the branch between the two already carried: a branch holds its source's changes up to
    // the version branched, and its own branch change is where it came from.
    int carried = 0;
    if (targetItemId != 0) {
        // The first SELECT covers a merge back, where the source was itself branched from the
        // target: its branch change brings the target nothing new. The second covers a target
        // branched from the source. The ids are therefore bound in opposite order in the two
        // halves.
        Cursor q(store.Sql("SELECT changeset_id FROM branches WHERE item_id = ? AND source_item_id = ? "
                           "UNION ALL SELECT source_changeset FROM branches WHERE item_id = ? AND "
                           "source_item_id = ?"));
        q->Bind(1, sourceItemId).Bind(2, targetItemId).Bind(3, targetItemId).Bind(4, sourceItemId);
        while (q->Step())
            carried = std::max(carried, q->ColumnInt(0));
    }
    Cursor q(
        store.Sql("SELECT c.changeset_id FROM changes c WHERE c.item_id = ? AND c.changeset_id BETWEEN ? "
                  "AND ? AND NOT EXISTS (SELECT 1 FROM merges m WHERE m.target_item_id = ? AND "
                  "m.source_item_id = c.item_id AND c.changeset_id BETWEEN m.source_from AND "
                  "m.source_to) ORDER BY c.changeset_id LIMIT 1"));
    // When `carried` reaches `last`, the lower bound lies above the upper one, BETWEEN matches no
    // row and the result is nullopt.
    q->Bind(1, sourceItemId).Bind(2, std::max(first, carried + 1)).Bind(3, last).Bind(4, targetItemId);
    if (!q->Step())
        return std::nullopt;
    return q->ColumnInt(0);
}

int Pender::Merge(const std::string& source, const std::string& target, const VersionSpec& versionFrom,
                  const VersionSpec& versionTo, RecursionType recursion, MergeOptions options) {
    // Keeps an existing target's content and also spares it from a merged delete. An item new to
    // the target is still branched in with its content.
    const bool keepTarget = options == MergeOptions::AlwaysAcceptMine;
    auto& store = m_ws.GetStore();
    std::string from, to;
    int first = 0, last = 0;
    std::vector<Item> sources;
    bool ready = false;
    int count = Try(RequestType::Merge, [&] {
        from = m_ws.ToServerPath(source);
        to = m_ws.ToServerPath(target);
        // Latest as the lower end means no lower bound, so the range starts at changeset 1.
        first = versionFrom.IsLatest() ? 1 : store.ResolveChangeset(versionFrom);
        last = store.ResolveChangeset(versionTo);
        auto root = ItemQueries::AtPath(store, from, last);
        if (!root) {
            // A source deleted by the last changeset of the range is still mergeable (as a delete).
            auto below = ItemQueries::Below(store, from, last, false, true);
            // The first entry must be the source path itself; deleted items further down do not
            // make the source exist.
            if (below.empty() || !core::ServerPathEquals(below.front().ServerItem, from))
                throw ItemNotFoundException("The merge source " + from + " does not exist at changeset " +
                                                std::to_string(last) + ".",
                                            FailureCodes::ItemNotFound, to);
            root = below.front();
        }
        // An item merged onto a path where the target has nothing yet is branched there by the
        // merge (a new file or folder merged from its branch, a folder with what is below it), as
        // long as the target's parent folder is there.
        const bool bringsNewItem = m_ws.ItemAt(VersionControlPath::GetFolderName(to)) ||
                                   m_ws.PendingAt(VersionControlPath::GetFolderName(to));
        // Either the target or its parent folder must be there, committed or pending: a merge to
        // `$/P/b/f.txt` needs that file or `$/P/b`.
        if (!m_ws.ItemAt(to) && !m_ws.PendingAt(to) && !bringsNewItem)
            throw ItemNotFoundException("The merge target " + to + " does not exist.",
                                        FailureCodes::ItemNotFound, to);
        if (recursion == RecursionType::None || !root->IsFolder())
            sources = {*root};
        else
            sources = ItemQueries::Below(store, root->ServerItem, last, true, true);
        ready = true;
        return 0;
    });
    if (!ready)
        return count;
    // Counted apart from the setup, to tell at the end whether any item was pended.
    int pended = 0;
    for (const auto& s : sources) {
        pended += Try(RequestType::Merge, [&, s = s] {
            // An item the range did not change is passed over before its target is looked for.
            if (!FirstUnmerged(s.ItemId, 0, first, last))
                return 0;
            auto path = Relocate(s.ServerItem, from, to);
            // The target item is the one branched from the source item (or its branch source), wherever
            // it is: when the source was renamed since, the merge carries the rename.
            auto related = RelatedTarget(s.ItemId, to);
            int targetId = related ? related->ItemId : 0;
            // Without a branch link, the item already at the path is the target, first a committed
            // one, then a pending one. An id of 0 makes FirstUnmerged take every change in the
            // range.
            if (!related) {
                if (auto at = m_ws.ItemAt(path))
                    targetId = at->ItemId;
                else if (auto pendingAt = m_ws.PendingAt(path))
                    targetId = pendingAt->Change.ItemId;
            }
            // Only what has not reached the target yet is merged (and recorded), as a server's merge
            // history has it: a merge of a whole branch records the items changed since the last one.
            auto unmerged = FirstUnmerged(s.ItemId, targetId, first, last);
            if (!unmerged)
                return 0;
            // If the source went from `a.txt` to `b.txt`, the target's `a.txt` is renamed first.
            // The look-ups below must come after this: they find the rename's pending row, and the
            // merge is added to it. A result of 0 ends the item, so that no merge is pended at a
            // path the target did not reach.
            if (related && !core::ServerPathEquals(related->Path, path)) {
                if (Rename(related->Path, path) == 0)
                    return 0;
            }
            auto targetItem = m_ws.ItemAt(path);
            auto pending = targetItem ? m_ws.PendingForItem(targetItem->ItemId) : m_ws.PendingAt(path);
            // ItemAt found nothing at the path, but the pending row names a committed item, so
            // that item is loaded by id and given the path it is shown at.
            if (!targetItem && pending && pending->Change.ItemId != 0 && !pending->Change.IsDelete()) {
                // An item its own pending rename brought here.
                targetItem = ItemQueries::ById(store, pending->Change.ItemId, m_ws.Latest());
                if (targetItem)
                    targetItem->ServerItem = path;
            }
            if (pending && pending->Change.IsMerge()) {
                // A second source into the same item: the one pending change takes both.
                bool sameSource = pending->SourceItemId == s.ItemId;
                for (const auto& [other, f, t] : m_ws.MoreMergeSources(pending->Change.PendingChangeId))
                    sameSource = sameSource || other == s.ItemId;
                // A further source is taken when it is new to this row, is not deleted and the
                // target is a committed item. A source counts as present whether it is the row's
                // own or one of the added ones.
                if (sameSource || s.IsDeleted() || !targetItem)
                    throw ChangeAlreadyPendingException("The item " + path + " already has a pending merge.",
                                                        FailureCodes::ChangeAlreadyPending, path);
                // The added source gets its own range; the row's SourceItemId and merge range stay
                // those of the first source.
                m_ws.AddMergeSource(pending->Change.PendingChangeId, s.ItemId, *unmerged, last);
                if (!keepTarget && !s.IsFolder() && s.HashValue != targetItem->HashValue) {
                    pending->Change.ChangeType |= ChangeType::Edit;
                    LocalFiles::Write(m_ws.LocalPathOrThrow(path), s.DownloadContent(), false);
                    m_ws.Update(*pending);
                }
                return 1;
            }
            ChangeType bits = ChangeType::Merge;
            std::string local;
            if (targetItem) {
                local = m_ws.LocalPathOrThrow(path);
                // This test must come first, or an accept-mine merge would go on to delete or
                // overwrite the target.
                if (keepTarget) {
                    // The target keeps its content: only the merge is recorded.
                } else if (s.IsDeleted()) {
                    bits |= ChangeType::Delete;
                    LocalFiles::RemoveFile(local);
                } else if (!s.IsFolder() && s.HashValue != targetItem->HashValue) {
                    // Equal hashes skip this branch: the file is left alone and the row records
                    // just the merge.
                    bits |= ChangeType::Edit;
                    LocalFiles::Write(local, s.DownloadContent(), false);
                }
            } else {
                // A deleted source has nothing to delete here, and a pending change that still
                // holds the path is left as it is. Both pass without a report.
                if (s.IsDeleted() || pending)
                    return 0;
                // Checked before EnsureParent, so that a path that is refused pends no parent
                // folders.
                PathRules::ValidateServerPath(path, s.IsFolder());
                EnsureParent(path);
                local = m_ws.LocalPathOrThrow(path);
                bits |= ChangeType::Branch;
                if (s.IsFolder())
                    core::CreateDirectories(local);
                else
                    LocalFiles::Write(local, s.DownloadContent(), false);
            }
            PendingRow row = pending ? *pending : PendingRow{};
            auto& c = row.Change;
            // An existing row keeps its earlier bits: a pending Rename that takes in a changed
            // file becomes Rename, Merge and Edit in one row.
            c.ChangeType = pending ? (c.ChangeType | bits) : bits;
            c.ItemType = s.ItemType;
            c.ServerItem = path;
            // An existing row keeps the source path that its earlier change stored.
            if (!pending)
                c.SourceServerItem = s.ServerItem;
            // 0 stands for an item that is new at the target.
            c.ItemId = targetItem ? targetItem->ItemId : 0;
            c.Version = last;
            // The range starts at the first change still due, not at the start of the request:
            // asked for 1 to 50 with 35 first due, the row holds 35 to 50.
            c.MergeVersionFrom = *unmerged;
            c.MergeVersionTo = last;
            c.LocalItem = HasFlag(bits, ChangeType::Delete) ? std::string() : local;
            row.SourceItemId = s.ItemId;
            row.SourceHash = s.HashValue;
            if (pending)
                m_ws.Update(row);
            else
                m_ws.Insert(row);
            return 1;
        });
    }
    // Items passed over return 0 silently, so a merge that pends nothing is told by this one
    // warning. It is reported, not thrown, and the call still returns its count.
    if (pended == 0 && !sources.empty()) {
        Failure warning;
        warning.Code = FailureCodes::NoChangesToMerge;
        warning.Severity = SeverityType::Warning;
        warning.Message = "There are no changes to merge from " + from + " to " + to + " in changesets " +
                          std::to_string(first) + " to " + std::to_string(last) + ".";
        warning.ServerItem = to;
        warning.RequestType = RequestType::Merge;
        m_server.ReportFailure(warning);
    }
    return count + pended;
}

// Pends one row for the root item; what was deleted along with a folder is written to disk without
// rows of its own. The result counts that row and the parent folders pended for it.
int Pender::Undelete(const std::string& path, int deletionId, const std::string& newPath) {
    auto& store = m_ws.GetStore();
    return Try(RequestType::Undelete, [&] {
        auto from = m_ws.ToServerPath(path);
        auto to = newPath.empty() ? from : m_ws.ToServerPath(newPath);
        int latest = m_ws.Latest();
        auto item = ItemQueries::AtPath(store, m_ws.CommittedPath(from), latest, deletionId);
        // A deletion id of 0 is refused even when an item was found.
        if (!item || deletionId == 0)
            throw ItemNotFoundException("No deleted item " + from + " with deletion id " +
                                            std::to_string(deletionId) + " exists.",
                                        FailureCodes::ItemNotFound, from);
        CheckTeamProject(to);
        PathRules::ValidateServerPath(to, item->IsFolder());
        if (m_ws.PendingForItem(item->ItemId))
            throw ChangeAlreadyPendingException("The item " + from + " already has a pending undelete.",
                                                FailureCodes::ChangeAlreadyPending, from);
        CheckFree(to, 0);
        int count = EnsureParent(to);
        auto local = m_ws.LocalPathOrThrow(to);
        PendingRow row;
        // An exact comparison: a new path that differs in letter case alone also pends a Rename.
        row.Change.ChangeType =
            from == to ? ChangeType::Undelete : (ChangeType::Undelete | ChangeType::Rename);
        row.Change.ItemType = item->ItemType;
        row.Change.ServerItem = to;
        row.Change.SourceServerItem = item->ServerItem;
        row.Change.ItemId = item->ItemId;
        row.Change.Version = item->ChangesetId;
        row.Change.DeletionId = deletionId;
        row.Change.LocalItem = local;
        m_ws.Insert(row);
        if (item->IsFolder()) {
            core::CreateDirectories(local);
            for (const auto& child :
                 ItemQueries::Below(store, item->ServerItem, latest, false, true, false)) {
                // Brings back just what went with this deletion: in a folder deleted with id 9, a
                // file deleted earlier with id 4 stays deleted.
                if (child.DeletionId != deletionId)
                    continue;
                // A child without a local path is skipped, while the root's path comes from
                // LocalPathOrThrow.
                auto childLocal = m_ws.LocalPathFor(Relocate(child.ServerItem, item->ServerItem, to));
                if (!childLocal)
                    continue;
                if (child.IsFolder())
                    core::CreateDirectories(*childLocal);
                else
                    LocalFiles::Write(*childLocal, child.DownloadContent(), true);
            }
        } else {
            LocalFiles::Write(local, item->DownloadContent(), true);
        }
        return count + 1;
    });
}

} // namespace vantrel::tfs::detail
