#include "platform/tfs/detail/ItemQueries.h"

#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"

#include <algorithm>
#include <functional>

namespace vantrel::tfs::detail {

namespace {

std::string Select(const char* where) {
    return std::string("SELECT ") + Store::ItemColumns + " FROM " + Store::ItemFrom + " WHERE " + where;
}

void SortByPath(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return core::ComparePathsBySegment(a.ServerItem, b.ServerItem, '/', true) < 0;
    });
}

} // namespace

std::optional<Item> ItemQueries::AtPath(Store& store, const std::string& path, int changeset,
                                        int deletionId) {
    static const auto live =
        Select("v.path_key = ? AND v.version_from <= ? AND v.version_to > ? AND v.deletion_id = 0");
    static const auto deleted =
        Select("v.path_key = ? AND v.version_from <= ? AND v.version_to > ? AND v.deletion_id = ?");
    Cursor q(store.Sql(deletionId == 0 ? live : deleted));
    q->Bind(1, Store::Key(path)).Bind(2, changeset).Bind(3, changeset);
    if (deletionId != 0)
        q->Bind(4, deletionId);
    if (!q->Step())
        return std::nullopt;
    return store.ReadItem(*q);
}

std::optional<Item> ItemQueries::ById(Store& store, int itemId, int changeset) {
    // An item's rows follow each other without gaps, so the one that starts last at or before the
    // changeset is the only candidate: reading down from there costs one row however often the
    // item changed, where reading up from its first version costs its whole history.
    static const auto sql = Select("v.item_id = ? AND v.version_from <= ? AND v.version_to > ? "
                                   "ORDER BY v.version_from DESC LIMIT 1");
    Cursor q(store.Sql(sql));
    q->Bind(1, itemId).Bind(2, changeset).Bind(3, changeset);
    if (!q->Step())
        return std::nullopt;
    return store.ReadItem(*q);
}

namespace {

// The rows below a folder (deeper than the folder itself), one level only when asked: the depth is
// tested in the statement, so a folder's listing never reads its whole subtree into items.
void ReadBelow(Store& store, const std::string& key, int changeset, bool oneLevel,
               const std::function<void(core::SqliteStatement&)>& add) {
    // Nothing after the folder's own prefix (?1, its key and a separator) holds another separator.
    // The bounds exclude the folder itself, also at the root, whose key is its own prefix.
    static const std::string direct = " AND instr(substr(v.path_key, length(?1) + 1), '/') = 0";
    const std::string low = Store::BelowLow(key);
    if (changeset >= store.LatestChangeset()) {
        // At the latest changeset the rows that hold are the open ones: their index gives the
        // subtree as it is now, not every version it ever had, which the path index would read.
        static const auto isOpen = "v.version_to = " + std::to_string(Store::OpenVersion);
        static const auto open = Select((isOpen + " AND v.path_key > ?1 AND v.path_key < ?2").c_str());
        static const auto openDirect =
            Select((isOpen + " AND v.path_key > ?1 AND v.path_key < ?2" + direct).c_str());
        Cursor q(store.Sql(oneLevel ? openDirect : open));
        q->Bind(1, low).Bind(2, Store::BelowHigh(key));
        while (q->Step())
            add(*q);
        return;
    }
    static const auto below = Select("v.path_key > ?1 AND v.path_key < ?2 AND v.version_from <= ?3 AND "
                                     "v.version_to > ?3");
    static const auto belowDirect = Select(("v.path_key > ?1 AND v.path_key < ?2 AND v.version_from <= ?3 "
                                            "AND v.version_to > ?3" +
                                            direct)
                                               .c_str());
    Cursor q(store.Sql(oneLevel ? belowDirect : below));
    q->Bind(1, low).Bind(2, Store::BelowHigh(key)).Bind(3, changeset);
    while (q->Step())
        add(*q);
}

} // namespace

std::vector<Item> ItemQueries::Below(Store& store, const std::string& folder, int changeset, bool live,
                                     bool deleted, bool includeSelf) {
    return Listing(store, folder, changeset, live, deleted, includeSelf, false);
}

std::vector<Item> ItemQueries::Children(Store& store, const std::string& folder, int changeset, bool live,
                                        bool deleted) {
    return Listing(store, folder, changeset, live, deleted, true, true);
}

std::vector<Item> ItemQueries::Listing(Store& store, const std::string& folder, int changeset, bool live,
                                       bool deleted, bool includeSelf, bool oneLevel) {
    std::vector<Item> items;
    auto key = Store::Key(folder);
    auto add = [&](core::SqliteStatement& s) {
        auto item = store.ReadItem(s);
        if ((item.DeletionId == 0 && live) || (item.DeletionId != 0 && deleted))
            items.push_back(std::move(item));
    };
    if (includeSelf) {
        static const auto self = Select("v.path_key = ? AND v.version_from <= ? AND v.version_to > ?");
        Cursor q(store.Sql(self));
        q->Bind(1, key).Bind(2, changeset).Bind(3, changeset);
        while (q->Step())
            add(*q);
    }
    ReadBelow(store, key, changeset, oneLevel, add);
    SortByPath(items);
    return items;
}

int ItemQueries::LabelId(Store& store, const VersionSpec& label) {
    auto nameKey = Store::Key(label.LabelName());
    if (label.LabelScope().empty()) {
        Cursor q(store.Sql("SELECT id FROM labels WHERE name_key = ? ORDER BY scope_key LIMIT 1"));
        q->Bind(1, nameKey);
        if (q->Step())
            return q->ColumnInt(0);
    } else {
        Cursor q(store.Sql("SELECT id FROM labels WHERE name_key = ? AND scope_key = ?"));
        q->Bind(1, nameKey).Bind(2, Store::Key(label.LabelScope()));
        if (q->Step())
            return q->ColumnInt(0);
    }
    throw LabelNotFoundException("The label " + label.LabelName() +
                                 (label.LabelScope().empty() ? "" : "@" + label.LabelScope()) +
                                 " does not exist.");
}

std::vector<Item> ItemQueries::InLabel(Store& store, const VersionSpec& label, const std::string& path,
                                       bool recursive) {
    int id = LabelId(store, label);
    static const auto sql = std::string("SELECT ") + Store::ItemColumns +
                            " FROM label_items li JOIN versions v ON " +
                            "v.item_id = li.item_id AND v.version_from <= li.changeset_id AND " +
                            "v.version_to > li.changeset_id JOIN changesets c ON c.id = v.version_from " +
                            "WHERE li.label_id = ?";
    std::vector<Item> items;
    Cursor q(store.Sql(sql));
    q->Bind(1, id);
    while (q->Step()) {
        auto item = store.ReadItem(*q);
        bool match = recursive ? core::IsServerPathAtOrBelow(item.ServerItem, path)
                               : core::ServerPathEquals(item.ServerItem, path);
        if (match)
            items.push_back(std::move(item));
    }
    SortByPath(items);
    return items;
}

std::string ItemQueries::PageOrderKey(const std::string& path) {
    std::string key = Store::Key(path);
    std::replace(key.begin(), key.end(), '/', '\x01');
    return key;
}

std::vector<Item> ItemQueries::InLabelPage(Store& store, int labelId, const std::string& afterKey,
                                           int afterItemId, int count) {
    // Each label item keeps its labelled path's page order key, so the page is read along the
    // label's page index from where the last page ended, never the rest of the label. Its version
    // is the item's last row starting at or before its changeset (an item's rows leave no gaps),
    // one row read instead of every earlier version of the item.
    static const auto sql =
        std::string("SELECT ") + Store::ItemColumns +
        " FROM label_items li JOIN versions v ON v.rowid = (SELECT w.rowid FROM versions w "
        "WHERE w.item_id = li.item_id AND w.version_from <= li.changeset_id "
        "ORDER BY w.version_from DESC LIMIT 1) AND v.version_to > li.changeset_id " +
        "JOIN changesets c ON c.id = v.version_from WHERE li.label_id = ?1 AND (li.page_key, li.item_id) > " +
        "(?2, ?3) ORDER BY li.page_key, li.item_id LIMIT ?4";
    std::vector<Item> items;
    Cursor q(store.Sql(sql));
    q->Bind(1, labelId).Bind(2, afterKey).Bind(3, afterItemId).Bind(4, count);
    while (q->Step())
        items.push_back(store.ReadItem(*q));
    return items;
}

} // namespace vantrel::tfs::detail
