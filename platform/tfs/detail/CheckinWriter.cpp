#include "platform/tfs/detail/CheckinWriter.h"

#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/Identities.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/PathRules.h"

#include <algorithm>
#include <map>
#include <set>
#include <unistd.h>

namespace vantrel::tfs::detail {

namespace {

// What one item becomes in the new changeset.
struct ItemState {
    int ItemId = 0; // negative = a new item, numbered when the rows are written
    std::optional<Item> Before;
    std::string Path;
    ItemType Type = ItemType::File;
    int DeletionId = 0;
    std::string Hash;
    std::int64_t Length = 0;
    int Encoding = 65001;
    ChangeType Bits = ChangeType::None;
    bool HasBits = false;
    std::string LocalPath;
};

struct MergeRow {
    int TargetItemId, SourceItemId, From, To;
};
struct BranchRow {
    int ItemId, SourceItemId, SourceChangeset;
};

std::string Relocate(const std::string& path, const std::string& from, const std::string& to) {
    if (core::ServerPathEquals(path, from))
        return to;
    return VersionControlPath::Combine(to, std::string_view(path).substr(from.size() + 1));
}

class Plan {
public:
    Plan(Store& store, int latest) : m_store(store), m_latest(latest) {}

    ItemState& Existing(int itemId) {
        auto found = m_states.find(itemId);
        if (found != m_states.end())
            return found->second;
        auto item = ItemQueries::ById(m_store, itemId, m_latest);
        if (!item)
            throw ItemNotFoundException("The item " + std::to_string(itemId) + " no longer exists.");
        ItemState state;
        state.ItemId = itemId;
        state.Before = item;
        state.Path = item->ServerItem;
        state.Type = item->ItemType;
        state.DeletionId = item->DeletionId;
        state.Hash = item->HashValue;
        state.Length = item->ContentLength;
        state.Encoding = item->Encoding;
        m_order.push_back(itemId);
        return m_states.emplace(itemId, std::move(state)).first->second;
    }

    ItemState& New(ItemType type, const std::string& path) {
        int id = -static_cast<int>(m_states.size() + 1);
        ItemState state;
        state.ItemId = id;
        state.Path = path;
        state.Type = type;
        state.Encoding = type == ItemType::Folder ? -3 : 65001;
        m_order.push_back(id);
        return m_states.emplace(id, std::move(state)).first->second;
    }

    static void Mark(ItemState& state, ChangeType bits) {
        state.Bits = state.HasBits ? (state.Bits | bits) : bits;
        state.HasBits = true;
    }

    std::map<int, ItemState>& States() { return m_states; }
    const std::vector<int>& Order() const { return m_order; }

private:
    Store& m_store;
    int m_latest;
    std::map<int, ItemState> m_states;
    std::vector<int> m_order;
};

int Depth(const PendingRow& row) {
    return VersionControlPath::GetFolderDepth(row.Change.SourceServerItem);
}

} // namespace

int CheckinWriter::CheckIn(const WorkspaceCheckInParameters& parameters) {
    auto& store = m_ws.GetStore();
    auto all = m_ws.Pending();
    std::vector<PendingRow> rows;
    if (parameters.PendingChanges.empty()) {
        rows = all;
    } else {
        std::set<int> wanted;
        for (const auto& c : parameters.PendingChanges)
            wanted.insert(c.PendingChangeId);
        for (auto& row : all)
            if (wanted.erase(row.Change.PendingChangeId))
                rows.push_back(row);
        if (!wanted.empty())
            throw CheckinException("The pending change " + std::to_string(*wanted.begin()) +
                                       " is not pending in workspace " + m_ws.Name() + ".",
                                   FailureCodes::NoPendingChanges);
    }
    if (rows.empty())
        throw CheckinException("There are no pending changes to check in.", FailureCodes::NoPendingChanges);

    // Who and when.
    const auto& committer = m_server.TeamProjectCollection().AuthorizedIdentity();
    auto owner = parameters.Author.empty()
                     ? committer
                     : Identities::Require(store, parameters.Author, "owner of the check-in");
    int latest = store.LatestChangeset();
    std::int64_t lastDate = 0;
    {
        Cursor q(store.Sql("SELECT MAX(creation_date) FROM changesets"));
        q->Step();
        lastDate = q->ColumnInt64(0);
    }
    core::DateTime date;
    if (parameters.CheckinDate) {
        if (!m_server.SupportsCheckinDates())
            throw FeatureNotSupportedException("The collection does not accept check-in dates.",
                                               FailureCodes::FeatureNotSupported);
        date = parameters.CheckinDate->Kind() == core::DateTimeKind::Utc ? *parameters.CheckinDate
                                                                         : parameters.CheckinDate->ToUtc();
        if (date.Ticks() <= lastDate)
            throw CheckinDateException("The check-in date " + date.ToIsoString() + " is not later than " +
                                           core::DateTime(lastDate).ToIsoString() +
                                           ", the latest date of a changeset in the collection.",
                                       FailureCodes::CheckinDateNotIncreasing);
    } else {
        auto now = core::DateTime::UtcNow();
        date = now.Ticks() > lastDate ? now : core::DateTime(lastDate + core::DateTime::TicksPerMillisecond);
    }
    if (!parameters.CheckinToken.empty()) {
        Cursor q(store.Sql("SELECT id FROM changesets WHERE token = ?"));
        q->Bind(1, parameters.CheckinToken);
        if (q->Step())
            throw CheckinException("Changeset " + std::to_string(q->ColumnInt(0)) +
                                       " already carries this check-in token; the check-in is not repeated.",
                                   FailureCodes::CheckinTokenExists);
    }
    bool onBehalf = !core::EqualsIgnoreCase(owner.UniqueName, committer.UniqueName);
    auto deniedCheckin = Identities::Denied(store, committer.UniqueName, Permissions::Checkin);
    auto deniedOther = Identities::Denied(store, committer.UniqueName, Permissions::CheckinOther);
    auto allowed = [](const std::vector<std::string>& denied, const std::string& path) {
        for (const auto& d : denied)
            if (core::IsServerPathAtOrBelow(path, d))
                return false;
        return true;
    };
    for (const auto& row : rows) {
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
        if (c.ItemId != 0 && !c.IsUndelete() && !c.IsMerge()) {
            auto now = ItemQueries::ById(store, c.ItemId, latest);
            if (now && now->ChangesetId > c.Version && c.Version != 0)
                throw VersionConflictException("The item " + c.ServerItem + " changed in changeset " +
                                                   std::to_string(now->ChangesetId) +
                                                   " after its change was pended.",
                                               FailureCodes::VersionConflict, c.ServerItem);
        }
    }

    // Apply the changes in an order where each sees the paths the earlier ones made: renames
    // (outer folders first), undeletes, deletes, then new items and content changes.
    Plan plan(store, latest);
    std::vector<const PendingRow*> ordered;
    for (const auto& row : rows)
        ordered.push_back(&row);
    std::stable_sort(ordered.begin(), ordered.end(), [](const PendingRow* a, const PendingRow* b) {
        auto rank = [](const PendingRow* r) {
            const auto& c = r->Change;
            if (c.IsUndelete())
                return 1;
            if (c.IsRename() && c.ItemId != 0)
                return 0;
            if (c.IsDelete())
                return 2;
            return 3;
        };
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return Depth(*a) < Depth(*b);
    });

    std::vector<MergeRow> merges;
    std::vector<BranchRow> branches;
    std::map<int, std::string> contents; // plan id -> bytes read from the workspace
    auto readLocal = [&](ItemState& state, const PendingChange& c) {
        std::string bytes;
        try {
            if (c.LocalItem.empty())
                throw core::Error("no local file");
            bytes = core::ReadFile(c.LocalItem);
        } catch (const core::Error&) {
            throw VersionControlException("The local file " + c.LocalItem + " for the pending change of " +
                                              c.ServerItem + " does not exist or cannot be read.",
                                          FailureCodes::LocalItemMissing, c.ServerItem);
        }
        state.Length = static_cast<std::int64_t>(bytes.size());
        contents[state.ItemId] = std::move(bytes);
    };

    for (const PendingRow* row : ordered) {
        const auto& c = row->Change;
        if (c.ItemId != 0 && (c.IsRename() || c.IsUndelete())) {
            auto& state = plan.Existing(c.ItemId);
            auto before = state.Path;
            int deletion = state.DeletionId;
            if (c.IsUndelete()) {
                if (state.DeletionId == 0)
                    throw ItemExistsException("The item " + c.ServerItem + " is not deleted.",
                                              FailureCodes::ItemExists, c.ServerItem);
                state.DeletionId = 0;
                Plan::Mark(state, ChangeType::Undelete);
            }
            state.Path = c.ServerItem;
            if (!core::ServerPathEquals(before, c.ServerItem) || before != c.ServerItem)
                Plan::Mark(state, ChangeType::Rename);
            if (state.Type == ItemType::Folder) {
                for (const auto& child :
                     ItemQueries::Below(store, row->Change.SourceServerItem, latest, true, true, false)) {
                    if (c.IsUndelete() && child.DeletionId != deletion)
                        continue;
                    auto& cs = plan.Existing(child.ItemId);
                    if (!core::IsServerPathAtOrBelow(cs.Path, before))
                        continue;
                    cs.Path = Relocate(cs.Path, before, c.ServerItem);
                    if (c.IsUndelete()) {
                        cs.DeletionId = 0;
                        Plan::Mark(cs, ChangeType::Undelete);
                    } else if (cs.DeletionId == 0) {
                        Plan::Mark(cs, ChangeType::Rename);
                    }
                }
            }
            if (c.IsEdit()) {
                Plan::Mark(state, ChangeType::Edit);
                readLocal(state, c);
            }
            state.LocalPath = c.LocalItem;
            continue;
        }
        if (c.IsDelete() && c.ItemId != 0) {
            auto& state = plan.Existing(c.ItemId);
            auto path = state.Path;
            state.DeletionId = latest + 1;
            Plan::Mark(state, c.IsMerge() ? (ChangeType::Delete | ChangeType::Merge) : ChangeType::Delete);
            if (state.Type == ItemType::Folder)
                for (const auto& child :
                     ItemQueries::Below(store, row->Change.SourceServerItem, latest, true, false, false)) {
                    auto& cs = plan.Existing(child.ItemId);
                    if (cs.DeletionId != 0 || !core::IsServerPathAtOrBelow(cs.Path, path))
                        continue;
                    cs.DeletionId = latest + 1;
                    Plan::Mark(cs, ChangeType::Delete);
                }
            if (c.IsMerge())
                merges.push_back({c.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
            continue;
        }
        if (c.ItemId == 0) {
            auto& state = plan.New(c.ItemType, c.ServerItem);
            state.LocalPath = c.LocalItem;
            if (c.IsBranch()) {
                Plan::Mark(state, c.ChangeType);
                branches.push_back({state.ItemId, row->SourceItemId, c.Version});
                if (c.IsMerge())
                    merges.push_back({state.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
                if (c.ItemType == ItemType::File) {
                    if (c.IsEdit() || c.IsMerge()) {
                        readLocal(state, c);
                    } else {
                        state.Hash = row->SourceHash;
                        auto source = ItemQueries::ById(store, row->SourceItemId, c.Version);
                        state.Length = source ? source->ContentLength : 0;
                    }
                }
            } else {
                Plan::Mark(state, ChangeType::Add);
                if (c.ItemType == ItemType::File)
                    readLocal(state, c);
            }
            continue;
        }
        // Edits and merges of items that stay where they are.
        auto& state = plan.Existing(c.ItemId);
        if (state.DeletionId != 0)
            throw ItemNotFoundException("The item " + c.ServerItem + " is deleted.",
                                        FailureCodes::ItemNotFound, c.ServerItem);
        state.Path = c.ServerItem.empty() ? state.Path : c.ServerItem;
        state.LocalPath = c.LocalItem;
        if (c.IsMerge()) {
            Plan::Mark(state, ChangeType::Merge);
            merges.push_back({c.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
        }
        if (c.IsEdit()) {
            Plan::Mark(state, ChangeType::Edit);
            if (state.Type == ItemType::File)
                readLocal(state, c);
        }
        if (!state.HasBits)
            Plan::Mark(state, ChangeType::None);
    }

    // The result must be a valid tree: one live item per path, every live item under a live folder.
    auto& states = plan.States();
    std::map<std::string, int> livePaths;
    for (auto& [id, state] : states) {
        if (state.DeletionId != 0)
            continue;
        PathRules::ValidateServerPath(state.Path, state.Type == ItemType::Folder);
        auto key = Store::Key(state.Path);
        if (!livePaths.emplace(key, id).second)
            throw ItemExistsException("The item " + state.Path + " already exists.", FailureCodes::ItemExists,
                                      state.Path);
    }
    std::map<std::string, bool> committedFolders; // parent folders looked up once per check-in
    for (auto& [key, id] : livePaths) {
        auto& state = states.at(id);
        if (auto other = ItemQueries::AtPath(store, state.Path, latest); other && other->ItemId != id) {
            auto moved = states.find(other->ItemId);
            bool away = moved != states.end() &&
                        (moved->second.DeletionId != 0 || Store::Key(moved->second.Path) != key);
            if (!away)
                throw ItemExistsException("The item " + state.Path + " already exists.",
                                          FailureCodes::ItemExists, state.Path);
        }
        auto parent = VersionControlPath::GetFolderName(state.Path);
        auto parentKey = Store::Key(parent);
        bool parentLive = false;
        if (auto p = livePaths.find(parentKey); p != livePaths.end()) {
            parentLive = states.at(p->second).Type == ItemType::Folder;
        } else if (auto known = committedFolders.find(parentKey); known != committedFolders.end()) {
            parentLive = known->second;
        } else {
            if (auto item = ItemQueries::AtPath(store, parent, latest); item && item->IsFolder()) {
                auto moved = states.find(item->ItemId);
                parentLive = moved == states.end() ||
                             (moved->second.DeletionId == 0 && Store::Key(moved->second.Path) == parentKey);
            }
            committedFolders[parentKey] = parentLive;
        }
        if (!parentLive)
            throw ItemNotFoundException("The parent folder " + parent + " of " + state.Path +
                                            " does not exist.",
                                        FailureCodes::ItemNotFound, state.Path);
    }

    // Contents first: a large content file written before a crash is only an unused file.
    std::map<int, std::string> hashes;
    int id = latest + 1;
    for (auto& [planId, bytes] : contents)
        states.at(planId).Hash = store.PutContent(bytes);
    {
        Cursor q(store.Sql("INSERT INTO changesets(id, owner, committer, comment, creation_date, token) "
                           "VALUES(?, ?, ?, ?, ?, ?)"));
        q->Bind(1, id).Bind(2, owner.UniqueName).Bind(3, committer.UniqueName).Bind(4, parameters.Comment);
        q->Bind(5, date.Ticks());
        if (parameters.CheckinToken.empty())
            q->Bind(6, nullptr);
        else
            q->Bind(6, parameters.CheckinToken);
        q->Step();
    }
    std::map<int, int> realIds;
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
            itemId = static_cast<int>(store.Db().LastInsertRowId());
            realIds[planId] = itemId;
        } else {
            Cursor q(store.Sql("UPDATE versions SET version_to = ? WHERE item_id = ? AND version_from = ?"));
            q->Bind(1, id).Bind(2, itemId).Bind(3, state.Before->ChangesetId);
            q->Step();
        }
        auto key = Store::Key(state.Path);
        {
            Cursor q(store.Sql(
                "INSERT INTO versions(item_id, version_from, version_to, path, path_key, item_type, "
                "deletion_id, hash, length, encoding) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            q->Bind(1, itemId).Bind(2, id).Bind(3, Store::OpenVersion).Bind(4, state.Path).Bind(5, key);
            q->Bind(6, static_cast<int>(state.Type)).Bind(7, state.DeletionId);
            if (state.Hash.empty())
                q->Bind(8, nullptr);
            else
                q->Bind(8, state.Hash);
            q->Bind(9, state.Length).Bind(10, state.Encoding);
            q->Step();
        }
        // A deleted item that only moved with its folder gets a new row but no change.
        if (state.HasBits) {
            Cursor q(store.Sql(
                "INSERT INTO changes(changeset_id, item_id, change_type, path_key) VALUES(?, ?, ?, ?)"));
            q->Bind(1, id).Bind(2, itemId).Bind(3, static_cast<int>(state.Bits)).Bind(4, key);
            q->Step();
        }
    }
    for (const auto& b : branches) {
        Cursor q(store.Sql(
            "INSERT OR REPLACE INTO branches(item_id, source_item_id, source_changeset, changeset_id) "
            "VALUES(?, ?, ?, ?)"));
        q->Bind(1, real(b.ItemId)).Bind(2, b.SourceItemId).Bind(3, b.SourceChangeset).Bind(4, id);
        q->Step();
    }
    for (const auto& m : merges) {
        Cursor q(store.Sql(
            "INSERT OR REPLACE INTO merges(changeset_id, target_item_id, source_item_id, source_from, "
            "source_to) VALUES(?, ?, ?, ?, ?)"));
        q->Bind(1, id).Bind(2, real(m.TargetItemId)).Bind(3, m.SourceItemId).Bind(4, m.From).Bind(5, m.To);
        q->Step();
    }
    if (store.CrashDuringCheckin())
        ::_exit(86);
    if (rows.size() == all.size())
        m_ws.RemoveAll();
    else
        for (const auto& row : rows)
            m_ws.Remove(row.Change.PendingChangeId);
    for (int planId : plan.Order()) {
        auto& state = states.at(planId);
        if (state.DeletionId != 0) {
            m_ws.RemoveLocalItem(real(planId));
            continue;
        }
        auto local = m_ws.LocalPathFor(state.Path);
        if (local) {
            m_ws.SetLocalItem(real(planId), *local, id);
            LocalFiles::MakeReadOnly(*local);
        }
    }
    return id; // the request's transaction commits it
}

} // namespace vantrel::tfs::detail
