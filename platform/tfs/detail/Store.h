#pragma once

#include "platform/core/Sqlite.h"
#include "platform/core/StatementCache.h"
#include "platform/tfs/Item.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/tfs/detail/PendingIds.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::tfs::detail {

// The collection folder: the SQLite database (collection.db) and the content store. One
// connection per opened collection, every public call serialised on its mutex.
class Store : public std::enable_shared_from_this<Store> {
public:
    // A version row still visible at the latest changeset ends here.
    static constexpr int OpenVersion = 2147483647;
    static constexpr const char* DatabaseFileName = "collection.db";

    static std::shared_ptr<Store> Create(const std::string& folder);
    static std::shared_ptr<Store> Open(const std::string& folder);

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::recursive_mutex& Mutex() { return m_mutex; }
    // At least 1 MB.
    void SetPageCacheKibibytes(int kibibytes);
    core::SqliteDatabase& Db() { return m_db; }
    const std::string& Folder() const { return m_folder; }

    // A prepared statement kept for the life of the store; wrap it in a Cursor, which resets it.
    core::SqliteStatement& Sql(std::string_view sql);
    // The texts of the statements prepared so far (their query plans are tested).
    std::vector<std::string> PreparedSql() const;

    std::string Meta(const std::string& key, const std::string& fallback = {});
    void SetMeta(const std::string& key, const std::string& value);
    // The meta values a collection fixes when it is created, which requests consult on every
    // pend and check-in: read once, then kept (SetMeta on this store keeps them current).
    int ServerVersion();
    bool SupportsCheckinDates();

    // Team projects are never renamed or deleted, so one seen to exist stays known for the life of
    // the connection: a pend request would otherwise look its project up every time.
    bool IsKnownTeamProject(const std::string& key) const { return m_teamProjects.contains(key); }
    void KnowTeamProject(const std::string& key) { m_teamProjects.insert(key); }

    int LatestChangeset();
    // Where pend requests number their changes; kept for the life of the connection.
    PendingIds& PendingChangeIds() { return m_pendingIds; }
    // Changeset number a version spec means (labels are not a single changeset: refused here).
    int ResolveChangeset(const VersionSpec& version);

    // Contents are addressed by SHA-256. Small ones live in the database (inside the caller's
    // transaction); large ones in content/xx/<hash>, written before the rows that name them.
    std::string PutContent(std::string_view bytes);
    // A content larger than InlineContentLimit, from a file: copied in blocks into a temporary file
    // in content/, hashed from that copy, flushed and renamed to its hash. Gives hash and length.
    std::pair<std::string, std::int64_t> PutContentFile(const std::string& path);
    static constexpr std::size_t InlineContentLimit = 64 * 1024;
    std::string ReadContent(const std::string& hash);
    // The file of a content kept in content/ (a large one); nothing for one in the database.
    std::optional<std::string> ContentFile(const std::string& hash);

    // The columns ReadItem expects, over "versions v JOIN changesets c".
    static constexpr const char* ItemColumns =
        "v.item_id, v.version_from, v.path, v.item_type, v.deletion_id, v.hash, v.length, v.encoding, "
        "c.creation_date";
    static constexpr const char* ItemFrom = "versions v JOIN changesets c ON c.id = v.version_from";
    Item ReadItem(core::SqliteStatement& statement, int firstColumn = 0);

    // Set in a collection's meta table ("crash_during_checkin" = "1") by crash tests only: the
    // process ends in the middle of the next check-in's transaction. Read once at open.
    bool CrashDuringCheckin() const { return m_crashDuringCheckin; }

    static std::string Key(std::string_view path); // case-folded form used for comparisons
    // Bounds of the keys strictly below a folder key: [key + "/", key + "0").
    static std::string BelowLow(const std::string& folderKey);
    static std::string BelowHigh(const std::string& folderKey);

private:
    Store(std::string folder, core::SqliteDatabase db);
    void CreateSchema();
    void UpgradeFromVersion1();
    void UpgradeFromVersion2();
    void UpgradeFromVersion3();
    void AddMissingIndexes();

    std::string m_folder;
    core::SqliteDatabase m_db;
    std::recursive_mutex m_mutex;
    bool m_crashDuringCheckin = false;
    std::optional<int> m_serverVersion;
    std::optional<bool> m_checkinDates;
    std::set<std::string> m_teamProjects;
    PendingIds m_pendingIds{*this};
    core::StatementCache m_statements;
};

using core::Cursor;

} // namespace vantrel::tfs::detail
