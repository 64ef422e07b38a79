// History, changesets and the branch and merge records of VersionControlServer.
#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/Identities.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/OperationScope.h"
#include "platform/tfs/detail/Store.h"
#include "platform/tfs/detail/StoreTransaction.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>

namespace vantrel::tfs {

using detail::Cursor;
using detail::ItemQueries;
using detail::Store;

namespace {

// Reads one changeset row and leaves Changes empty; filling it is left to the caller. A missing id
// throws ChangesetNotFoundException, so calling this also serves as an existence check, which
// QueryChangesetChanges relies on. The callers below hold the store mutex when they call it.
Changeset ReadChangesetRow(Store& store, int id) {
    Cursor q(
        store.Sql("SELECT owner, committer, comment, creation_date, token FROM changesets WHERE id = ?"));
    q->Bind(1, id);
    if (!q->Step())
        throw ChangesetNotFoundException("Changeset " + std::to_string(id) + " does not exist.",
                                         FailureCodes::ChangesetNotFound);
    Changeset changeset;
    changeset.ChangesetId = id;
    changeset.Owner = q->ColumnText(0);
    changeset.Committer = q->ColumnText(1);
    changeset.Comment = q->ColumnText(2);
    changeset.CreationDate = core::DateTime(q->ColumnInt64(3));
    // A changeset checked in without a token has NULL here and reports an empty string.
    changeset.CheckinToken = q->ColumnIsNull(4) ? std::string() : q->ColumnText(4);
    return changeset;
}

void AddMergeSources(Store& store, int id, std::vector<Change>& changes);

// Collects the changes of a changeset in path order, then the old sides of its renames, then the
// merge sources. `keep` is asked about each item as it is read, before anything is stored, so it
// can also be used to check and throw; an empty `keep` accepts everything. The join on
// version_from = changeset_id picks the item version that this changeset created.
std::vector<Change> ReadChanges(Store& store, int id, const std::function<bool(const Item&)>& keep) {
    static const auto sql = std::string("SELECT ch.change_type, ") + Store::ItemColumns +
                            " FROM changes ch JOIN versions v ON v.item_id = ch.item_id AND "
                            "v.version_from = ch.changeset_id JOIN changesets c ON c.id = v.version_from "
                            "WHERE ch.changeset_id = ? ORDER BY ch.path_key";
    // The old side of a rename: the item as it was before, at the path it left.
    static const auto sourceRenames = std::string("SELECT ") + Store::ItemColumns +
                                      " FROM source_renames sr JOIN versions v ON v.item_id = sr.item_id AND "
                                      "v.version_to = sr.changeset_id JOIN changesets c ON c.id = "
                                      "v.version_from WHERE sr.changeset_id = ?";
    std::vector<Change> changes;
    {
        Cursor q(store.Sql(sql));
        q->Bind(1, id);
        while (q->Step()) {
            Change change;
            change.ChangeType = static_cast<ChangeType>(q->ColumnInt(0));
            change.Item = store.ReadItem(*q, 1);
            if (!keep || keep(change.Item))
                changes.push_back(std::move(change));
        }
    }
    {
        // A version's version_to is the changeset that ended it. For an item renamed in changeset
        // 9 whose earlier version ran from 5, the row with version_from 5 and version_to 9 matches
        // sr.changeset_id = 9 and supplies the path that was left.
        bool any = false;
        Cursor q(store.Sql(sourceRenames));
        q->Bind(1, id);
        while (q->Step()) {
            Change change;
            change.ChangeType = ChangeType::SourceRename;
            change.Item = store.ReadItem(*q, 0);
            if (!keep || keep(change.Item)) {
                changes.push_back(std::move(change));
                any = true;
            }
        }
        // The first query already returns its rows by path, so sorting is needed only when old
        // sides were appended behind them. The sort is stable: where an old side and an ordinary
        // change share a path, the ordinary change stays first.
        if (any)
            std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
                return Store::Key(a.Item.ServerItem) < Store::Key(b.Item.ServerItem);
            });
    }
    // Runs last so that merge sources are looked up just for the changes that `keep` let through.
    AddMergeSources(store, id, changes);
    return changes;
}

// Adds to each change flagged Merge the source ranges recorded for its item in this changeset. The
// source path is the one the source had at the end of the merged range: for a range 3 to 8 it is
// the path at 8, even if the source was called something else at 3. A source that cannot be found
// at that version is left out.
void AddMergeSources(Store& store, int id, std::vector<Change>& changes) {
    for (auto& change : changes) {
        if (!HasFlag(change.ChangeType, ChangeType::Merge))
            continue;
        // The rows are read out completely and the cursor is closed before ItemQueries::ById
        // queries the store again.
        std::vector<std::tuple<int, int, int>> sources;
        {
            Cursor q(store.Sql(
                "SELECT source_item_id, source_from, source_to FROM merges WHERE changeset_id = ? AND "
                "target_item_id = ?"));
            q->Bind(1, id).Bind(2, change.Item.ItemId);
            while (q->Step())
                sources.emplace_back(q->ColumnInt(0), q->ColumnInt(1), q->ColumnInt(2));
        }
        for (auto [sourceId, from, to] : sources)
            if (auto source = ItemQueries::ById(store, sourceId, to))
                change.MergeSources.push_back({source->ServerItem, from, to, false});
    }
}

// A bound of a changeset range: absent = `open`; a changeset past the latest is the latest, so a
// range that reaches beyond today asks for everything up to today.
int RangeBound(Store& store, const std::optional<VersionSpec>& version, int open) {
    // Callers pass open = 1 for the lower bound and the latest changeset for the upper one. A
    // lower bound past the latest must give an empty range, not the latest changeset: with 40 as
    // the latest, from = 50 becomes 41 while to = 50 becomes 40, so nothing lies between them.
    if (!version)
        return open;
    if (version->GetKind() == VersionSpec::Kind::Changeset &&
        version->ChangesetId() > store.LatestChangeset())
        return store.LatestChangeset() + (open == 1 ? 1 : 0);
    return store.ResolveChangeset(*version);
}

// Tells whether a path key is the folder itself or lies under it. Both arguments must be keys as
// Store::Key makes them, since the comparison is exact. The check for '/' after the prefix keeps
// "$/a/bc" from counting as below "$/a/b". The root is a case of its own because its key already
// ends in the slash.
bool Below(const std::string& key, const std::string& folderKey) {
    return key == folderKey || folderKey == "$/" ||
           (key.size() > folderKey.size() && key.starts_with(folderKey) && key[folderKey.size()] == '/');
}

} // namespace

// Reads the changeset row, then runs its changes through a filter that doubles as the permission
// check. The operation scope is declared before the lock and the transaction after it, so on
// return the transaction ends first, then the mutex is released, and the operation scope ends
// last.
Changeset VersionControlServer::GetChangeset(int changesetId, bool includeChanges, bool) const {
    detail::OperationScope operation(*this, OperationType::QueryChangeset);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    auto changeset = ReadChangesetRow(*m_store, changesetId);
    auto user = AuthorizedUser();
    // Throws at the first item the user may not read. ReadChanges passes it the old sides of
    // renames too, so a user needs Read on the path an item left as well as on the one it went to.
    const auto readable = [&](const Item& item) {
        if (!detail::Identities::Has(*m_store, user, item.ServerItem, Permissions::Read))
            throw ResourceAccessException(user + " may not read changeset " + std::to_string(changesetId) +
                                              " (" + item.ServerItem + ").",
                                          FailureCodes::ResourceAccess, item.ServerItem);
        return includeChanges;
    };
    // Without its changes, each is checked as it is read and none is kept: a branch of a large
    // folder is not held to say who may read it.
    auto changes = ReadChanges(*m_store, changesetId, readable);
    if (includeChanges)
        changeset.Changes = std::move(changes);
    return changeset;
}

// Counts rows of the changes table alone; the old sides of renames are kept in source_renames and
// so do not add to it. An id that has no changeset gives 0, not an exception.
int VersionControlServer::QueryChangeCount(int changesetId) const {
    detail::OperationScope operation(*this, OperationType::QueryChangeset);
    std::lock_guard lock(m_store->Mutex());
    Cursor q(m_store->Sql("SELECT count(*) FROM changes WHERE changeset_id = ?"));
    q->Bind(1, changesetId);
    return q->Step() ? q->ColumnInt(0) : 0;
}

// Pages by key, not by offset: the caller hands back the path and item id of the last change it
// got. If a page ended at item 12 on some path, the next one begins with a higher item id on that
// same path, if there is one, and otherwise with the next path.
std::vector<Change> VersionControlServer::QueryChangesetChanges(int changesetId,
                                                                const std::string& afterServerItem,
                                                                int afterItemId, int maxCount) const {
    detail::OperationScope operation(*this, OperationType::QueryChangeset);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    // Called for its exception alone. Without it an unknown changeset would look like one whose
    // pages are used up. The query that follows replaces '/' by char(1) so that a separator sorts
    // before other path characters. In plain order "$/a-b" would fall between "$/a" and "$/a/b",
    // because '-' comes before '/'; with the replacement "$/a/b" follows "$/a" directly.
    ReadChangesetRow(*m_store, changesetId);
    // ORDER BY with LIMIT keeps only a page's rows in SQLite's sorter, not the whole changeset.
    static const auto sql =
        std::string("SELECT ch.change_type, ") + Store::ItemColumns +
        " FROM changes ch JOIN versions v ON v.item_id = ch.item_id AND v.version_from = ch.changeset_id "
        "JOIN changesets c ON c.id = v.version_from WHERE ch.changeset_id = ?1 AND "
        "(replace(ch.path_key, '/', char(1)) > ?2 OR (replace(ch.path_key, '/', char(1)) = ?2 AND "
        "ch.item_id > ?3)) ORDER BY replace(ch.path_key, '/', char(1)), ch.item_id LIMIT ?4";
    // The key built here has to be in the same form as the replace() expression in the query, or
    // pages would skip or repeat changes. The empty string sorts before every path, which makes it
    // the start of the first page.
    const auto after = afterServerItem.empty() ? std::string() : ItemQueries::PageOrderKey(afterServerItem);
    const auto user = AuthorizedUser();
    std::vector<Change> changes;
    Cursor q(m_store->Sql(sql));
    // SQLite takes a negative LIMIT as no limit at all, so a negative maxCount is raised to 0 and
    // gives an empty page.
    q->Bind(1, changesetId).Bind(2, after).Bind(3, afterItemId).Bind(4, std::max(0, maxCount));
    while (q->Step()) {
        Change change;
        change.ChangeType = static_cast<ChangeType>(q->ColumnInt(0));
        change.Item = m_store->ReadItem(*q, 1);
        // An unreadable change fails the whole page. Passing over it would leave the page short
        // with nothing to tell the caller why.
        if (!detail::Identities::Has(*m_store, user, change.Item.ServerItem, Permissions::Read))
            throw ResourceAccessException(user + " may not read changeset " + std::to_string(changesetId) +
                                              " (" + change.Item.ServerItem + ").",
                                          FailureCodes::ResourceAccess, change.Item.ServerItem);
        changes.push_back(std::move(change));
    }
    AddMergeSources(*m_store, changesetId, changes);
    return changes;
}

std::optional<int> VersionControlServer::FindChangesetByToken(const std::string& token) const {
    // An empty token cannot identify a check-in, as ReadChangesetRow reports changesets without a
    // token in just that way.
    if (token.empty())
        return std::nullopt;
    std::lock_guard lock(m_store->Mutex());
    Cursor q(m_store->Sql("SELECT id FROM changesets WHERE token = ?"));
    q->Bind(1, token);
    if (q->Step())
        return q->ColumnInt(0);
    return std::nullopt;
}

// Works in three steps: find the item or path asked about, gather the ids of matching changesets
// into a descending set, then read those changesets until the limit is reached. A single item in
// identity mode is matched by item id; the other cases are matched by path within windows of
// changesets.
std::vector<Changeset> VersionControlServer::QueryHistory(
    const std::string& path, const VersionSpec& version, int deletionId, RecursionType recursion,
    const std::string& user, const std::optional<VersionSpec>& versionFrom,
    const std::optional<VersionSpec>& versionTo, int maxCount, bool includeChanges, bool slotMode) const {
    detail::OperationScope operation(*this, OperationType::QueryHistory);
    auto normal = VersionControlPath::Normalize(path);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    auto& store = *m_store;
    int at = version.GetKind() == VersionSpec::Kind::Label ? store.LatestChangeset()
                                                           : store.ResolveChangeset(version);
    auto item = ItemQueries::AtPath(store, normal, at, deletionId);
    if (!item && deletionId == 0 && slotMode) {
        // Slot mode follows the path: a path whose item is deleted still has a history.
        auto deleted = ItemQueries::Below(store, normal, at, false, true);
        // The list can begin with a deleted item further down, so the first entry counts only if
        // it is the path itself. In slot mode the item just proves that the path was once in use;
        // the queries below go by the path, not by this item's id.
        if (!deleted.empty() && core::ServerPathEquals(deleted.front().ServerItem, normal))
            item = deleted.front();
    }
    if (!item)
        throw ItemNotFoundException("The item " + normal + " does not exist at version " +
                                        version.ToString() + ".",
                                    FailureCodes::ItemNotFound, normal);
    int from = RangeBound(store, versionFrom, 1);
    int to = RangeBound(store, versionTo, store.LatestChangeset());
    std::size_t limit = maxCount > 0 ? static_cast<std::size_t>(maxCount) : SIZE_MAX;
    std::string owner;
    // The changesets table is compared by unique name, so a known user is translated to it first.
    // A name that matches no identity is used as given, which still allows a search for an owner
    // the store no longer knows.
    if (!user.empty()) {
        auto identity = detail::Identities::Find(store, user);
        owner = identity ? identity->UniqueName : user;
    }

    // Windows of (changeset range, path key) whose changes belong to the query: the item's own
    // path at each of its versions (identity mode) or the path alone (slot mode).
    struct Window {
        // Both ends are inclusive, unlike version_to in the versions table, which is exclusive.
        int From, To;
        std::string Key;
    };
    std::vector<Window> windows;
    if (slotMode || recursion == RecursionType::None) {
        if (slotMode)
            windows.push_back({from, to, Store::Key(normal)});
    }
    if (!slotMode && recursion != RecursionType::None) {
        // Takes each version of the folder that overlaps the range and cuts it to the range. With
        // from = 7 and to = 12, a version 5 to 9 at "$/a" and a version 9 to 20 at "$/b" give the
        // windows 7 to 8 for "$/a" and 9 to 12 for "$/b". Changes below the folder are thus looked
        // for where it was at the time.
        Cursor q(store.Sql("SELECT version_from, version_to, path_key FROM versions WHERE item_id = ? AND "
                           "version_from <= ? AND version_to > ?"));
        q->Bind(1, item->ItemId).Bind(2, to).Bind(3, from);
        while (q->Step())
            windows.push_back(
                {std::max(from, q->ColumnInt(0)), std::min(to, q->ColumnInt(1) - 1), q->ColumnText(2)});
    }

    // Each query below is newest first and capped at `limit` distinct changesets (not change rows: a
    // changeset of many changes would otherwise fill a page), so the union holds the newest `limit`.
    std::set<int, std::greater<>> ids;
    // Several queries may find the same changeset; the set keeps it once and holds the ids newest
    // first, an order the final loop depends on.
    auto collect = [&](Cursor& q) {
        while (q->Step())
            ids.insert(q->ColumnInt(0));
    };
    // Refers to the alias ch, so each query it is appended to must use that alias, source_renames
    // included. Both placeholders take the owner, and an empty owner switches the filter off. The
    // static query strings take this text in only when first built, so it must stay a constant and
    // never depend on the arguments.
    const char* ownerFilter =
        " AND (? = '' OR EXISTS(SELECT 1 FROM changesets c WHERE c.id = ch.changeset_id AND "
        "c.owner = ? COLLATE NOCASE))";
    if (!slotMode && recursion == RecursionType::None) {
        static const auto sql =
            std::string("SELECT DISTINCT ch.changeset_id FROM changes ch WHERE ch.item_id = ? AND "
                        "ch.changeset_id BETWEEN ? AND ?") +
            ownerFilter + " ORDER BY ch.changeset_id DESC LIMIT ?";
        Cursor q(store.Sql(sql));
        q->Bind(1, item->ItemId).Bind(2, from).Bind(3, to).Bind(4, owner).Bind(5, owner);
        // SIZE_MAX stands for no limit and would not fit a signed 64-bit value, hence the cap
        // before the cast.
        q->Bind(6, static_cast<std::int64_t>(std::min<std::size_t>(limit, INT32_MAX)));
        collect(q);
    }
    for (const auto& w : windows) {
        // A window can be empty, for instance when the lower bound lies past the latest changeset.
        if (w.From > w.To)
            continue;
        auto lim = static_cast<std::int64_t>(std::min<std::size_t>(limit, INT32_MAX));
        {
            static const auto sql =
                std::string("SELECT DISTINCT ch.changeset_id FROM changes ch WHERE ch.path_key = ? AND "
                            "ch.changeset_id BETWEEN ? AND ?") +
                ownerFilter + " ORDER BY ch.changeset_id DESC LIMIT ?";
            Cursor q(store.Sql(sql));
            q->Bind(1, w.Key).Bind(2, w.From).Bind(3, w.To).Bind(4, owner).Bind(5, owner).Bind(6, lim);
            collect(q);
        }
        {
            static const auto sql =
                std::string("SELECT DISTINCT ch.changeset_id FROM source_renames ch WHERE ch.path_key = ? "
                            "AND ch.changeset_id BETWEEN ? AND ?") +
                ownerFilter + " ORDER BY ch.changeset_id DESC LIMIT ?";
            // An item that was renamed away has its change row under the new path, so the query on
            // changes misses it here. This one finds the changeset in which the path was left.
            Cursor q(store.Sql(sql));
            q->Bind(1, w.Key).Bind(2, w.From).Bind(3, w.To).Bind(4, owner).Bind(5, owner).Bind(6, lim);
            collect(q);
        }
        if (recursion != RecursionType::None) {
            static const auto renames =
                std::string(
                    "SELECT DISTINCT ch.changeset_id FROM source_renames ch WHERE ch.path_key >= ? AND "
                    "ch.path_key < ? AND ch.changeset_id BETWEEN ? AND ?") +
                ownerFilter + " ORDER BY ch.changeset_id DESC LIMIT ?";
            Cursor r(store.Sql(renames));
            // The keys below a folder form a half-open range. For the root it runs from "$/" up to
            // but not including "$0", as '0' is the character right after '/'; "$/a" falls inside
            // it.
            auto lowKey = w.Key == "$/" ? std::string("$/") : Store::BelowLow(w.Key);
            auto highKey = w.Key == "$/" ? std::string("$0") : Store::BelowHigh(w.Key);
            r->Bind(1, lowKey)
                .Bind(2, highKey)
                .Bind(3, w.From)
                .Bind(4, w.To)
                .Bind(5, owner)
                .Bind(6, owner)
                .Bind(7, lim);
            collect(r);
        }
        if (recursion != RecursionType::None) {
            static const auto sql =
                std::string("SELECT DISTINCT ch.changeset_id FROM changes ch WHERE ch.path_key >= ? AND "
                            "ch.path_key < ? AND ch.changeset_id BETWEEN ? AND ?") +
                ownerFilter + " ORDER BY ch.changeset_id DESC LIMIT ?";
            Cursor q(store.Sql(sql));
            auto low = w.Key == "$/" ? std::string("$/") : Store::BelowLow(w.Key);
            auto high = w.Key == "$/" ? std::string("$0") : Store::BelowHigh(w.Key);
            q->Bind(1, low).Bind(2, high).Bind(3, w.From).Bind(4, w.To).Bind(5, owner).Bind(6, owner).Bind(
                7, lim);
            collect(q);
        }
    }

    std::vector<Changeset> result;
    for (int id : ids) {
        // Each query was capped on its own, so together they can yield more than `limit` ids; as
        // the set is descending, the surplus cut off here is the oldest.
        if (result.size() >= limit)
            break;
        auto changeset = ReadChangesetRow(store, id);
        if (includeChanges) {
            std::function<bool(const Item&)> keep;
            if (!slotMode && recursion == RecursionType::None) {
                // Both sides of a rename carry the same item id, so a renamed item shows its old
                // and its new path.
                keep = [&](const Item& i) { return i.ItemId == item->ItemId; };
            } else {
                std::string key;
                // Finds the path that was valid at this changeset. If a folder moved from "$/a" to
                // "$/b" in changeset 9, the window for 9 has the key "$/b", so changes under the
                // new path are kept and the old sides under "$/a" are not.
                for (const auto& w : windows)
                    if (id >= w.From && id <= w.To)
                        key = w.Key;
                keep = [key, recursive = recursion != RecursionType::None](const Item& i) {
                    auto k = Store::Key(i.ServerItem);
                    return recursive ? Below(k, key) : k == key;
                };
            }
            changeset.Changes = ReadChanges(store, id, keep);
        }
        result.push_back(std::move(changeset));
    }
    return result;
}

// Gives the source as it was at the changeset it was branched from, so its path may differ from
// the one it has now. The result is also empty when that source version cannot be found.
std::optional<Item> VersionControlServer::GetBranchParent(const Item& item) const {
    std::lock_guard lock(m_store->Mutex());
    Cursor q(m_store->Sql("SELECT source_item_id, source_changeset FROM branches WHERE item_id = ?"));
    q->Bind(1, item.ItemId);
    if (!q->Step())
        return std::nullopt;
    int sourceId = q->ColumnInt(0), changeset = q->ColumnInt(1);
    return ItemQueries::ById(*m_store, sourceId, changeset);
}

// The target path is copied from the item passed in, while the source path is looked up at the
// branched version. If that lookup finds nothing the record is still returned, with
// SourceServerItem left empty.
std::optional<BranchRecord> VersionControlServer::GetBranchRecord(const Item& item) const {
    std::lock_guard lock(m_store->Mutex());
    Cursor q(m_store->Sql(
        "SELECT source_item_id, source_changeset, changeset_id FROM branches WHERE item_id = ?"));
    q->Bind(1, item.ItemId);
    if (!q->Step())
        return std::nullopt;
    BranchRecord record;
    record.ItemId = item.ItemId;
    record.ServerItem = item.ServerItem;
    record.SourceItemId = q->ColumnInt(0);
    record.SourceChangesetId = q->ColumnInt(1);
    record.BranchChangesetId = q->ColumnInt(2);
    if (auto source = ItemQueries::ById(*m_store, record.SourceItemId, record.SourceChangesetId))
        record.SourceServerItem = source->ServerItem;
    return record;
}

// Looks at the same item one changeset before its version began: for an item at changeset 9, at 8.
// A different path there means that changeset renamed it; the same path means it was some other
// change. The comparison is exact, so a rename that alters just the case of letters counts.
// Changeset 1 has nothing before it.
std::optional<Item> VersionControlServer::GetRenameParent(const Item& item) const {
    std::lock_guard lock(m_store->Mutex());
    if (item.ChangesetId <= 1)
        return std::nullopt;
    auto before = ItemQueries::ById(*m_store, item.ItemId, item.ChangesetId - 1);
    if (!before || before->ServerItem == item.ServerItem)
        return std::nullopt;
    return before;
}

// Returns the branches in the order they were made. Paths are matched against where the target
// stood in the changeset that branched it, so a branch renamed since is found under its first
// path. A missing target drops the record; a missing source just leaves its path empty.
std::vector<BranchRecord> VersionControlServer::QueryBranches(const std::string& path,
                                                              RecursionType recursion) const {
    auto normal = VersionControlPath::Normalize(path);
    std::lock_guard lock(m_store->Mutex());
    std::vector<BranchRecord> records;
    std::vector<std::tuple<int, int, int, int>> rows;
    {
        Cursor q(m_store->Sql("SELECT item_id, source_item_id, source_changeset, changeset_id FROM branches "
                              "ORDER BY changeset_id, item_id"));
        while (q->Step())
            rows.emplace_back(q->ColumnInt(0), q->ColumnInt(1), q->ColumnInt(2), q->ColumnInt(3));
    }
    for (auto [itemId, sourceId, sourceChangeset, changeset] : rows) {
        auto target = ItemQueries::ById(*m_store, itemId, changeset);
        auto source = ItemQueries::ById(*m_store, sourceId, sourceChangeset);
        if (!target)
            continue;
        bool match = recursion == RecursionType::None
                         ? core::ServerPathEquals(target->ServerItem, normal)
                         : core::IsServerPathAtOrBelow(target->ServerItem, normal);
        if (match)
            records.push_back({itemId, target->ServerItem, sourceId,
                               source ? source->ServerItem : std::string(), sourceChangeset, changeset});
    }
    return records;
}

// Finds the target items, reads the merges recorded into each, and splits every merge into one
// record per source version. The range versionFrom to versionTo applies to the changesets that
// checked the merges in, not to the source versions.
ChangesetMergeDetails VersionControlServer::QueryMergesWithDetails(
    const std::string& sourcePath, const VersionSpec&, int, const std::string& targetPath,
    const VersionSpec& targetVersion, int targetDeletionId, const std::optional<VersionSpec>& versionFrom,
    const std::optional<VersionSpec>& versionTo, RecursionType recursion) const {
    detail::OperationScope operation(*this, OperationType::QueryMerges);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    auto& store = *m_store;
    // A setting in the store can make this query fail on purpose. It is tested before paths are
    // resolved, so it takes effect even for a target that does not exist.
    auto failure = store.Meta("merge_query_failure");
    if (failure == "client")
        throw ClientNotCompatibleException(
            "The answer to the merge query could not be read (the collection is set "
            "to fail merge queries this way).",
            FailureCodes::ClientNotCompatible);
    if (failure == "server") {
        // std::throw_with_nested attaches the exception being handled at that moment, so the inner
        // fault has to be thrown and caught first for the caller to find it as the cause.
        try {
            throw ServerFaultException(
                "The server rejected the merge query (the collection is set to fail merge "
                "queries this way).",
                FailureCodes::ServerNotCompatible);
        } catch (...) {
            std::throw_with_nested(VersionControlException("The merge query failed on the server.",
                                                           FailureCodes::ServerNotCompatible));
        }
    }
    auto target = VersionControlPath::Normalize(targetPath);
    int at = targetVersion.GetKind() == VersionSpec::Kind::Label ? store.LatestChangeset()
                                                                 : store.ResolveChangeset(targetVersion);
    auto root = ItemQueries::AtPath(store, target, at, targetDeletionId);
    if (!root)
        throw ItemNotFoundException("The merge target " + target + " does not exist.",
                                    FailureCodes::ItemNotFound, target);
    std::vector<Item> targets = recursion == RecursionType::None || !root->IsFolder()
                                    ? std::vector<Item>{*root}
                                    : ItemQueries::Below(store, root->ServerItem, at, true, true);
    int from = RangeBound(store, versionFrom, 1);
    int to = RangeBound(store, versionTo, store.LatestChangeset());
    std::string source = sourcePath.empty() ? std::string() : VersionControlPath::Normalize(sourcePath);
    ChangesetMergeDetails details;
    // Holds each merging changeset once however many records it yields, and in ascending order,
    // which becomes the order of details.Changesets.
    std::set<int> changesetIds;
    for (const auto& t : targets) {
        std::vector<ItemMerge> found;
        {
            Cursor q(store.Sql(
                "SELECT changeset_id, source_item_id, source_from, source_to FROM merges WHERE "
                "target_item_id = ? AND changeset_id BETWEEN ? AND ? ORDER BY changeset_id, source_from"));
            q->Bind(1, t.ItemId).Bind(2, from).Bind(3, to);
            while (q->Step()) {
                ItemMerge merge;
                merge.TargetVersionFrom = q->ColumnInt(0);
                merge.SourceItemId = q->ColumnInt(1);
                merge.SourceVersionFrom = q->ColumnInt(2);
                merge.SourceVersionTo = q->ColumnInt(3);
                merge.TargetItemId = t.ItemId;
                merge.TargetServerItem = t.ServerItem;
                found.push_back(merge);
            }
        }
        // One record per source version merged, as the server reports them: the caller takes the
        // lowest and highest of them as the range that reached the target.
        for (const auto& merge : found) {
            // A merge of source versions 3 to 8, where the source item was changed in 3, 5 and 8,
            // becomes three records with equal ends: 3, 5 and 8. A range in which the source has
            // no change rows yields none.
            std::vector<int> versions;
            {
                Cursor q(store.Sql(
                    "SELECT changeset_id FROM changes WHERE item_id = ? AND changeset_id BETWEEN ? AND ? "
                    "ORDER BY changeset_id"));
                q->Bind(1, merge.SourceItemId)
                    .Bind(2, merge.SourceVersionFrom)
                    .Bind(3, merge.SourceVersionTo);
                while (q->Step())
                    versions.push_back(q->ColumnInt(0));
            }
            for (int version : versions) {
                // The source path is taken at each version separately, so if the source was
                // renamed within the range, the filter on sourcePath may accept some of its
                // versions and reject others.
                auto s = ItemQueries::ById(store, merge.SourceItemId, version);
                ItemMerge one = merge;
                one.SourceVersionFrom = version;
                one.SourceVersionTo = version;
                one.SourceServerItem = s ? s->ServerItem : std::string();
                if (!source.empty() && !core::IsServerPathAtOrBelow(one.SourceServerItem, source))
                    continue;
                // Noted after the filter, so a changeset whose records were all rejected is not
                // listed.
                changesetIds.insert(one.TargetVersionFrom);
                details.MergedItems.push_back(std::move(one));
            }
        }
    }
    for (int id : changesetIds)
        details.Changesets.push_back(ReadChangesetRow(store, id));
    return details;
}

} // namespace vantrel::tfs
