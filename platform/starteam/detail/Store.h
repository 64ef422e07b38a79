#pragma once

#include "platform/core/Sqlite.h"
#include "platform/core/StatementCache.h"
#include "platform/starteam/detail/Rows.h"

#include "platform/starteam/Exceptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::starteam::detail {

// A server store: store.db (SQLite, WAL) and content/ (large contents by SHA-256). One
// connection; its user keeps it on one thread at a time.
class Store {
public:
    static constexpr const char* DatabaseFileName = "store.db";

    // Both throw core::Error naming the folder (missing, not a store, another schema version).
    static std::shared_ptr<Store> Create(const std::string& folder);
    static std::shared_ptr<Store> Open(const std::string& folder);

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Whether this connection still reads the store at `folder` as no other connection has
    // changed it since it opened or last asked: the same database file, no commit in between.
    bool UnchangedAt(const std::string& folder);

    core::SqliteDatabase& Db() { return m_db; }
    const std::string& Folder() const { return m_folder; }
    core::SqliteStatement& Sql(std::string_view sql);

    std::string Meta(const std::string& key, const std::string& fallback = {});
    void SetMeta(const std::string& key, const std::string& value);

    std::string PutContent(std::string_view bytes);
    std::string ReadContent(const std::string& hash);

    std::vector<ProjectRow> Projects();
    std::vector<ViewRow> Views(int projectId);
    std::optional<ViewRow> View(int id);
    std::optional<ItemRow> Item(int id);
    std::vector<ItemRow> ItemsOfView(int viewId);
    std::vector<ItemRow> ItemsDerivedFrom(int itemId);
    std::vector<ItemRow> ItemsOnObject(int objectId);
    std::vector<ItemRow> ItemsOnRoot(int rootObjectId);
    std::vector<BindingRow> Bindings(int itemId);
    std::vector<LocationRow> Locations(int itemId);
    // Every location and binding row of a view's items, keyed by item id.
    std::map<int, std::vector<LocationRow>> LocationsOfView(int viewId);
    std::map<int, std::vector<BindingRow>> BindingsOfView(int viewId);
    ObjectRow Object(int id);
    std::vector<RevisionRow> OwnRevisions(int objectId);
    std::optional<RevisionRow> Revision(std::int64_t id);
    std::vector<LabelRow> Labels(int viewId);
    std::optional<LabelRow> Label(int id);
    std::map<int, std::int64_t> LabelItems(int labelId);                // item id -> revision id
    std::vector<std::pair<int, std::int64_t>> LabelsOfItem(int itemId); // label id, revision id
    std::optional<UserRow> User(int id);
    std::optional<UserRow> UserByLogOn(std::string_view logOnName);
    std::vector<UserRow> Users();
    std::optional<std::pair<std::string, int>> PromotionState(int viewId, std::string_view name);
    std::vector<std::pair<std::string, int>> Features(); // name, 0 off / 1 on / 2 failing
    bool IsPropertyDropped(std::string_view type, std::string_view name);

private:
    Store(std::string folder, core::SqliteDatabase db);
    SDKRuntimeException Unreadable(const core::SqliteError& e) const;

    std::int64_t DataVersion();

    std::string m_folder;
    core::SqliteDatabase m_db;
    std::int64_t m_dataVersion = 0;
    std::uint64_t m_device = 0, m_inode = 0;
    core::StatementCache m_statements;
};

using core::Cursor;

} // namespace vantrel::starteam::detail
