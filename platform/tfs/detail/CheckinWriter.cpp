/*
 * Turns the chosen pending changes of a workspace into one changeset. CheckIn picks the changes,
 * settles owner, date and token, and checks each change against paths, permissions and versions
 * before a CheckinPlan works out what every touched item becomes. Only a plan that passes
 * CheckTree is written: contents, the changeset row, then item versions, branches and merges.
 * Workspace bookkeeping comes last, since it needs the final item ids. Everything runs inside the
 * request's transaction, which the caller commits after CheckIn returns the new changeset id.
 */
#include "platform/tfs/detail/CheckinWriter.h"

#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/BindKept.h"
#include "platform/tfs/detail/CheckinPlan.h"
#include "platform/tfs/detail/Identities.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/PathRules.h"

#include <algorithm>
#include <map>
#include <set>
#include <unistd.h>

namespace vantrel::tfs::detail {

int CheckinWriter::CheckIn(const WorkspaceCheckInParameters& parameters) {
    auto& store = m_ws.GetStore();
    auto all = m_ws.PendingForCheckIn();
    // Counted now because the branch below may move the vector away; the clean-up near the end
    // compares against it.
    const auto pendingCount = all.size();
    std::vector<CheckinRow> chosen;
    // An empty selection means every pending change of the workspace.
    if (parameters.PendingChanges.empty()) {
        chosen = std::move(all);
    } else {
        // A set, so an id named twice counts once. Each match is erased, and what is left was
        // never pending: asked for 4 and 9 with only 4 pending, the error names 9. The chosen rows
        // keep the workspace's order, not the caller's.
        std::set<int> wanted;
        for (const auto& c : parameters.PendingChanges)
            wanted.insert(c.PendingChangeId);
        for (auto& row : all)
            if (wanted.erase(row.Row.Change.PendingChangeId))
                chosen.push_back(std::move(row));
        if (!wanted.empty())
            throw CheckinException("The pending change " + std::to_string(*wanted.begin()) +
                                       " is not pending in workspace " + m_ws.Name() + ".",
                                   FailureCodes::NoPendingChanges);
    }
    // Reached when nothing was selected and the workspace has nothing pending.
    if (chosen.empty())
        throw CheckinException("There are no pending changes to check in.", FailureCodes::NoPendingChanges);
    for (auto& row : chosen)
        if (row.Row.Change.IsMerge())
            row.Row.MoreMergeSources = m_ws.MoreMergeSources(row.Row.Change.PendingChangeId);

    // Who and when.
    const auto& committer = m_server.TeamProjectCollection().AuthorizedIdentity();
    auto owner = parameters.Author.empty()
                     ? committer
                     : Identities::Require(store, parameters.Author, "owner of the check-in");
    // Both stay 0 when there is no changeset yet, so the first check-in gets id 1.
    int latest = 0;
    std::int64_t lastDate = 0;
    {
        // Dates never decrease with the changeset number (a check-in must pass the latest, a reset
        // clamps them all), so the latest changeset carries the latest date: no scan of them all.
        // One look-up gives both.
        Cursor q(store.Sql(
            "SELECT id, creation_date FROM changesets WHERE id = (SELECT MAX(id) FROM changesets)"));
        if (q->Step()) {
            latest = q->ColumnInt(0);
            lastDate = q->ColumnInt64(1);
        }
    }
    core::DateTime date;
    if (parameters.CheckinDate) {
        if (!m_server.SupportsCheckinDates())
            throw FeatureNotSupportedException("The collection does not accept check-in dates.",
                                               FailureCodes::FeatureNotSupported);
        // Ticks are compared and stored in UTC, so a date of any other kind is converted first.
        date = parameters.CheckinDate->Kind() == core::DateTimeKind::Utc ? *parameters.CheckinDate
                                                                         : parameters.CheckinDate->ToUtc();
        // An equal date is refused too, which keeps the dates strictly rising from one check-in to
        // the next.
        if (date.Ticks() <= lastDate)
            throw CheckinDateException("The check-in date " + date.ToIsoString() + " is not later than " +
                                           core::DateTime(lastDate).ToIsoString() +
                                           ", the latest date of a changeset in the collection.",
                                       FailureCodes::CheckinDateNotIncreasing);
    } else {
        auto now = core::DateTime::UtcNow();
        // If the clock stands at or behind the latest changeset, the date becomes one millisecond
        // after that changeset instead of failing, so a clock set back cannot break the rising
        // order.
        date = now.Ticks() > lastDate ? now : core::DateTime(lastDate + core::DateTime::TicksPerMillisecond);
    }
    // A token marks one check-in attempt: a client that repeats a request after losing the answer
    // gets an error naming the changeset already made, not a second one.
    if (!parameters.CheckinToken.empty()) {
        Cursor q(store.Sql("SELECT id FROM changesets WHERE token = ?"));
        q->Bind(1, parameters.CheckinToken);
        if (q->Step())
            throw CheckinException("Changeset " + std::to_string(q->ColumnInt(0)) +
                                       " already carries this check-in token; the check-in is not repeated.",
                                   FailureCodes::CheckinTokenExists);
    }
    // Naming oneself as author, in whatever case, is not a check-in on behalf of another and needs
    // no CheckinOther permission.
    bool onBehalf = !core::EqualsIgnoreCase(owner.UniqueName, committer.UniqueName);
    // Both deny lists are read once here, so the loop below tests each path in memory instead of
    // running a query per change.
    auto deniedCheckin = Identities::Denied(store, committer.UniqueName, Permissions::Checkin);
    auto deniedOther = Identities::Denied(store, committer.UniqueName, Permissions::CheckinOther);
    // A deny covers its own path and everything below it; with no matching deny the path is
    // allowed.
    auto allowed = [](const std::vector<std::string>& denied, const std::string& path) {
        for (const auto& d : denied)
            if (core::IsServerPathAtOrBelow(path, d))
                return false;
        return true;
    };
    CheckinPlan plan(store, latest);
    std::vector<PendingRow> rows;
    rows.reserve(chosen.size());
    for (auto& [row, now, holder] : chosen) {
        const auto& c = row.Change;
        if (VersionControlPath::GetFolderDepth(c.ServerItem) <= 1)
            throw TeamProjectPendingChangeException("The team project folder " + c.ServerItem +
                                                        " cannot take a pending change.",
                                                    FailureCodes::TeamProjectPendingChange, c.ServerItem);
        if (!allowed(deniedCheckin, c.ServerItem))
            throw AuthorizationException(committer.UniqueName + " may not check in " + c.ServerItem + ".",
                                         FailureCodes::NotAuthorized, c.ServerItem);
        if (onBehalf && !allowed(deniedOther, c.ServerItem))
            throw AuthorizationException(committer.UniqueName + " may not check in " + c.ServerItem +
                                             " on behalf of " + owner.UniqueName + ".",
                                         FailureCodes::NotAuthorized, c.ServerItem);
        // The conflict test compares the version the change was pended against with the item as it
        // is now: pended at 5 and now at 7 is refused. Version 0 gives nothing to compare.
        // Undeletes and merges are not tested here.
        if (c.ItemId != 0 && !c.IsUndelete() && !c.IsMerge()) {
            if (now && now->ChangesetId > c.Version && c.Version != 0)
                throw VersionConflictException("The item " + c.ServerItem + " changed in changeset " +
                                                   std::to_string(now->ChangesetId) +
                                                   " after its change was pended.",
                                               FailureCodes::VersionConflict, c.ServerItem);
        }
        // Moved only after the version test above has read it. This spares the plan a second read
        // of the item.
        if (now)
            plan.Know(std::move(*now));
        if (holder)
            plan.KnowPathHolder(Store::Key(c.ServerItem), *holder);
        // Must stay last in the loop body: c refers into row, and its path is still needed for the
        // holder above.
        rows.push_back(std::move(row));
    }

    plan.Apply(rows);
    plan.CheckTree();
    // Taken by reference, because the hashes and lengths found while storing contents are filled
    // into the plan's own states and read back when the version rows are written.
    auto& states = plan.States();

    // Contents first: a large content file written before a crash is only an unused file.
    int id = latest + 1;
    for (const auto& [planId, bytes] : plan.Contents())
        states.at(planId).Hash = store.PutContent(bytes);
    for (const auto& [planId, path] : plan.LargeContents()) {
        auto& state = states.at(planId);
        try {
            // Hash and length both come from storing the file, so they describe the bytes actually
            // copied.
            std::tie(state.Hash, state.Length) = store.PutContentFile(path);
        } catch (const core::Error& e) {
            // Rethrown as a version control error so that the caller learns which pending change
            // the unreadable file belongs to.
            throw VersionControlException("The local file " + path + " for the pending change of " +
                                              state.Path + " cannot be read: " + e.what(),
                                          FailureCodes::LocalItemMissing, state.Path);
        }
    }
    {
        Cursor q(store.Sql("INSERT INTO changesets(id, owner, committer, comment, creation_date, token) "
                           "VALUES(?, ?, ?, ?, ?, ?)"));
        q->Bind(1, id).Bind(2, owner.UniqueName).Bind(3, committer.UniqueName).Bind(4, parameters.Comment);
        q->Bind(5, date.Ticks());
        // No token is stored as NULL, which the equality look-up above never matches, so check-ins
        // without a token do not collide.
        if (parameters.CheckinToken.empty())
            q->Bind(6, nullptr);
        else
            q->Bind(6, parameters.CheckinToken);
        q->Step();
    }
    const bool recordSourceRenames = store.ServerVersion() != 0;
    std::map<int, int> realIds;
    // Maps a plan id to the stored item id. If new item -1 was inserted as 57, real(-1) gives 57,
    // while an existing id such as 12 comes back unchanged.
    auto real = [&](int planId) {
        auto found = realIds.find(planId);
        return found == realIds.end() ? planId : found->second;
    };
    for (int planId : plan.Order()) {
        auto& state = states.at(planId);
        int itemId = planId;
        if (planId < 0) {
            Cursor q(store.Sql("INSERT INTO items(item_type) VALUES(?)"));
            q->Bind(1, static_cast<int>(state.Type));
            q->Step();
            // Read straight after the insert, before another insert can replace the value.
            itemId = static_cast<int>(store.Db().LastInsertRowId());
            realIds[planId] = itemId;
        } else {
            // Closes the item's open row. version_to is exclusive: an item last changed in 30 and
            // checked in as 42 has its old row hold for 30 to 41, and the new row starts at 42,
            // leaving no gap or overlap. Needs Before, which tells which row to close.
            Cursor q(store.Sql("UPDATE versions SET version_to = ? WHERE item_id = ? AND version_from = ?"));
            q->Bind(1, id).Bind(2, itemId).Bind(3, state.Before->ChangesetId);
            q->Step();
        }
        // The texts below outlive each statement's run: bound without a copy.
        const auto key = Store::Key(state.Path);
        {
            Cursor q(store.Sql(
                "INSERT INTO versions(item_id, version_from, version_to, path, path_key, item_type, "
                "deletion_id, hash, length, encoding) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            q->Bind(1, itemId).Bind(2, id).Bind(3, Store::OpenVersion);
            BindKept(*q, 4, state.Path);
            BindKept(*q, 5, key);
            q->Bind(6, static_cast<int>(state.Type)).Bind(7, state.DeletionId);
            // An item without content, so without a hash, stores NULL.
            if (state.Hash.empty())
                q->Bind(8, nullptr);
            else
                BindKept(*q, 8, state.Hash);
            q->Bind(9, state.Length).Bind(10, state.Encoding);
            q->Step();
        }
        // A deleted item that only moved with its folder gets a new row but no change.
        if (state.HasBits) {
            Cursor q(store.Sql(
                "INSERT INTO changes(changeset_id, item_id, change_type, path_key) VALUES(?, ?, ?, ?)"));
            q->Bind(1, id).Bind(2, itemId).Bind(3, static_cast<int>(state.Bits));
            BindKept(*q, 4, key);
            q->Step();
        }
        // A version-1 server also records the old path of a live item's rename, so the history of
        // the place it left shows the changeset.
        if (recordSourceRenames && state.HasBits && HasFlag(state.Bits, ChangeType::Rename) && state.Before &&
            state.Before->DeletionId == 0 && Store::Key(state.Before->ServerItem) != key) {
            Cursor q(
                store.Sql("INSERT INTO source_renames(changeset_id, item_id, path_key) VALUES(?, ?, ?)"));
            // This key is a temporary that is gone before the statement runs, so it goes through
            // the plain Bind and not BindKept.
            q->Bind(1, id).Bind(2, itemId).Bind(3, Store::Key(state.Before->ServerItem));
            q->Step();
        }
    }
    // Branches and merges follow the item loop because their targets may be new items, whose ids
    // real knows only now. Source ids are written as they are and must already be stored ids.
    for (const auto& b : plan.Branches()) {
        Cursor q(store.Sql(
            "INSERT OR REPLACE INTO branches(item_id, source_item_id, source_changeset, changeset_id) "
            "VALUES(?, ?, ?, ?)"));
        q->Bind(1, real(b.ItemId)).Bind(2, b.SourceItemId).Bind(3, b.SourceChangeset).Bind(4, id);
        q->Step();
    }
    for (const auto& m : plan.Merges()) {
        Cursor q(store.Sql(
            "INSERT OR REPLACE INTO merges(changeset_id, target_item_id, source_item_id, source_from, "
            "source_to) VALUES(?, ?, ?, ?, ?)"));
        q->Bind(1, id).Bind(2, real(m.TargetItemId)).Bind(3, m.SourceItemId).Bind(4, m.From).Bind(5, m.To);
        q->Step();
    }
    // Ends the process at once, without destructors, after the rows are written but before the
    // commit, to exercise recovery from a crash at that point.
    if (store.CrashDuringCheckin())
        ::_exit(86);
    // When every pending change was taken, one call clears them all; otherwise only the checked-in
    // ones go and the rest stay pending.
    if (rows.size() == pendingCount)
        m_ws.RemoveAll();
    else
        for (const auto& row : rows)
            m_ws.Remove(row.Change.PendingChangeId);
    for (int planId : plan.Order()) {
        auto& state = states.at(planId);
        // A deleted item no longer has a local version to track.
        if (state.DeletionId != 0) {
            m_ws.RemoveLocalItem(real(planId));
            continue;
        }
        auto local = m_ws.LocalPathFor(state.Path);
        // Without a local path for the item there is nothing to record or to make read-only.
        if (local) {
            m_ws.SetLocalItem(real(planId), *local, id);
            // Prefers the descriptor the plan read the content through, then the path with the
            // mode read earlier. If the item now maps to a different path than the one read, that
            // mode belongs to another file and is not used.
            if (state.LocalMode && *local == state.LocalPath && state.LocalFile.IsOpen())
                LocalFiles::MakeReadOnly(state.LocalFile.Get(), *state.LocalMode);
            else if (state.LocalMode && *local == state.LocalPath)
                LocalFiles::MakeReadOnly(*local, *state.LocalMode);
            else
                LocalFiles::MakeReadOnly(*local);
        }
    }
    return id; // the request's transaction commits it
}

} // namespace vantrel::tfs::detail
