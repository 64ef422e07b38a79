/*
 * Reads a server store, an SQLite database with larger contents in files beside it, into plain row
 * structs, and creates new stores. Create lays down the schema and its version, and Open accepts
 * only that version. A reader then takes a statement from Sql, binds its keys and turns each
 * result row into a struct by column position, so the column lists, the Read functions and the
 * schema must change together. SQLite errors leave the readers as a StoreUnreadable exception that
 * names the folder.
 */
#include "platform/starteam/detail/Store.h"

#include "platform/core/ContentFiles.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/core/Text.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/detail/Schema.h"

#include <sys/stat.h>

#include <filesystem>

namespace vantrel::starteam::detail {

namespace fs = std::filesystem;

namespace {

// Inclusive: 65,536 bytes still go into the database row, 65,537 go to a file.
constexpr std::size_t InlineContentLimit = 64 * 1024;

std::string DatabasePath(const std::string& folder) {
    return (fs::path(folder) / Store::DatabaseFileName).string();
}

// Keeps NULL apart from 0, which is a real time, the epoch itself.
std::optional<Millis> OptionalTime(core::SqliteStatement& s, int c) {
    if (s.ColumnIsNull(c))
        return std::nullopt;
    return s.ColumnInt64(c);
}

// ReadItemRow reads these by position, so a column added in the middle shifts every index after
// it.
constexpr const char* ItemColumns =
    "id, view_id, type, created_time, created_by, deleted_time, deleted_by, origin, family, derived_from, "
    "branch_on_change, object_id, pin_rev, parent_id, name_key";

// A NULL reference becomes 0, the row structs' "none". The enums are cast from the stored numbers
// without a range check, so renumbering an enum would change the meaning of existing stores.
ItemRow ReadItemRow(core::SqliteStatement& s) {
    ItemRow r;
    r.Id = s.ColumnInt(0);
    r.ViewId = s.ColumnInt(1);
    r.Kind = static_cast<ItemKind>(s.ColumnInt(2));
    r.Created = s.ColumnInt64(3);
    r.CreatedBy = s.ColumnInt(4);
    r.Deleted = OptionalTime(s, 5);
    r.DeletedBy = s.ColumnIsNull(6) ? 0 : s.ColumnInt(6);
    r.Origin = static_cast<ItemOrigin>(s.ColumnInt(7));
    r.Family = s.ColumnInt(8);
    r.DerivedFrom = s.ColumnIsNull(9) ? 0 : s.ColumnInt(9);
    r.BranchOnChange = s.ColumnInt(10) != 0;
    r.ObjectId = s.ColumnInt(11);
    r.PinRev = s.ColumnIsNull(12) ? 0 : s.ColumnInt64(12);
    r.ParentId = s.ColumnIsNull(13) ? 0 : s.ColumnInt(13);
    r.NameKey = s.ColumnText(14);
    return r;
}

// Positions 0 to 12 as ReadViewRow expects them. The table's name_key is left out, as ViewRow has
// no field for it.
constexpr const char* ViewColumns =
    "id, project_id, parent_id, name, description, kind, created_time, created_by, config_kind, config_time, "
    "config_label, config_state, root_folder";

ViewRow ReadViewRow(core::SqliteStatement& s) {
    ViewRow r;
    r.Id = s.ColumnInt(0);
    r.ProjectId = s.ColumnInt(1);
    r.ParentId = s.ColumnIsNull(2) ? 0 : s.ColumnInt(2);
    r.Name = s.ColumnText(3);
    r.Description = s.ColumnText(4);
    r.Kind = static_cast<ViewKind>(s.ColumnInt(5));
    r.Created = s.ColumnInt64(6);
    r.CreatedBy = s.ColumnInt(7);
    r.Config = static_cast<ConfigKind>(s.ColumnInt(8));
    // A missing time stays empty, while a missing label becomes 0 and a missing state an empty
    // string.
    r.ConfigTime = OptionalTime(s, 9);
    r.ConfigLabel = s.ColumnIsNull(10) ? 0 : s.ColumnInt(10);
    r.ConfigState = s.ColumnIsNull(11) ? std::string() : s.ColumnText(11);
    r.RootFolder = s.ColumnInt(12);
    return r;
}

// The location's first column is at c: 0 when the query selects only location columns, 1 when an
// item id stands before them. With c = 1, object_time is read from column 7.
LocationRow ReadLocationRow(core::SqliteStatement& s, int c) {
    LocationRow r;
    r.Time = s.ColumnInt64(c);
    r.UserId = s.ColumnInt(c + 1);
    r.FolderId = s.ColumnInt(c + 2);
    r.ViewId = s.ColumnInt(c + 3);
    r.BranchFlag = s.ColumnInt(c + 4);
    r.BranchState = s.ColumnInt(c + 5);
    r.ObjectTime = OptionalTime(s, c + 6);
    return r;
}

constexpr const char* RevisionColumns =
    "id, object_id, seq, dot, time, user_id, comment, name, description, hash, length, view_id, purged";

RevisionRow ReadRevisionRow(core::SqliteStatement& s) {
    RevisionRow r;
    r.Id = s.ColumnInt64(0);
    r.ObjectId = s.ColumnInt(1);
    r.Seq = s.ColumnInt(2);
    r.Dot = s.ColumnText(3);
    r.Time = s.ColumnInt64(4);
    r.UserId = s.ColumnInt(5);
    r.Comment = s.ColumnText(6);
    r.Name = s.ColumnText(7);
    r.Description = s.ColumnText(8);
    // A revision without content has a NULL hash; the empty string it becomes is what ReadContent
    // answers with no bytes.
    r.Hash = s.ColumnIsNull(9) ? std::string() : s.ColumnText(9);
    r.Length = s.ColumnInt64(10);
    r.ViewId = s.ColumnInt(11);
    r.Purged = s.ColumnInt(12) != 0;
    return r;
}

// The order must match the indexes in ReadLabelRow.
constexpr const char* LabelColumns =
    "id, view_id, name, description, time, revision_time, kind, build, locked, deleted, modified";

LabelRow ReadLabelRow(core::SqliteStatement& s) {
    LabelRow r;
    r.Id = s.ColumnInt(0);
    r.ViewId = s.ColumnInt(1);
    r.Name = s.ColumnText(2);
    r.Description = s.ColumnText(3);
    r.Time = s.ColumnInt64(4);
    r.RevisionTime = OptionalTime(s, 5);
    r.Kind = static_cast<LabelKind>(s.ColumnInt(6));
    r.Build = s.ColumnInt(7) != 0;
    r.Locked = s.ColumnInt(8) != 0;
    r.Deleted = s.ColumnInt(9) != 0;
    r.Modified = s.ColumnInt(10) != 0;
    return r;
}

UserRow ReadUserRow(core::SqliteStatement& s) {
    UserRow r;
    r.Id = s.ColumnInt(0);
    r.LogOnName = s.ColumnText(1);
    r.Name = s.ColumnText(2);
    // Salt and digest are binary and read as blobs. NULL becomes an empty string, whose length
    // VerifyPassword refuses, so a user without a stored digest cannot log on by password.
    r.Salt = s.ColumnIsNull(3) ? std::string() : s.ColumnBlob(3);
    r.Hash = s.ColumnIsNull(4) ? std::string() : s.ColumnBlob(4);
    r.Admin = s.ColumnInt(5) != 0;
    r.Account = s.ColumnInt(6) != 0;
    r.Disabled = s.ColumnInt(7) != 0;
    return r;
}

// Callers bind their parameters before passing the statement in, so making the Cursor must leave
// bindings alone. The rows keep the query's order, and no match gives an empty vector.
template <typename Row, typename Read> std::vector<Row> All(core::SqliteStatement& statement, Read read) {
    Cursor q(statement);
    std::vector<Row> rows;
    while (q->Step())
        rows.push_back(read(*q));
    return rows;
}

} // namespace

// A store that fails under a reader (removed, corrupted) is the client's runtime failure, named.
SDKRuntimeException Store::Unreadable(const core::SqliteError& e) const {
    return SDKRuntimeException(ErrorCodes::StoreUnreadable,
                               "The server store at " + m_folder + " cannot be read: " + e.what());
}

Store::Store(std::string folder, core::SqliteDatabase db) : m_folder(std::move(folder)), m_db(std::move(db)) {
    // The setting belongs to the connection, not the file, so it is made on each opening. NORMAL
    // syncs at fewer points than FULL: faster commits for less durability when the power fails.
    m_db.Execute("PRAGMA synchronous = NORMAL");
    // Device and inode identify the file itself, so UnchangedAt can notice another database put at
    // the same path.
    struct stat file {};
    if (::stat(DatabasePath(m_folder).c_str(), &file) == 0) {
        m_device = file.st_dev;
        m_inode = file.st_ino;
    }
    m_dataVersion = DataVersion();
}

// SQLite changes this number when another connection commits, not for commits of this one. Numbers
// from two connections cannot be compared, so each Store holds its own.
std::int64_t Store::DataVersion() {
    core::SqliteStatement q = m_db.Prepare("PRAGMA data_version");
    return q.Step() ? q.ColumnInt64(0) : 0;
}

// True only when the folder, the database file and its data version are all the same as before.
bool Store::UnchangedAt(const std::string& folder) {
    // m_folder was normalised the same way when the store was opened, so /srv/x/../store matches
    // /srv/store. A trailing slash survives normalising and counts as another folder.
    if (fs::absolute(folder).lexically_normal().string() != m_folder)
        return false;
    struct stat file {};
    if (::stat(DatabasePath(m_folder).c_str(), &file) != 0 || file.st_dev != m_device ||
        file.st_ino != m_inode)
        return false;
    try {
        const std::int64_t now = DataVersion();
        const bool same = now == m_dataVersion;
        // The new number is kept even when the answer is false, so a second call without a further
        // commit returns true. A caller told false must drop what it has cached at that moment.
        m_dataVersion = now;
        return same;
    } catch (const core::Error&) {
        // A version that cannot be read counts as a change; the caller then opens the store anew
        // and meets the error there.
        return false;
    }
}

std::shared_ptr<Store> Store::Create(const std::string& folder) {
    std::error_code ec;
    // A missing folder is fine and is made below; an existing one must be empty, so files already
    // there are not mixed with a store.
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec))
        throw core::Error("Cannot create a server store in " + folder + ": the folder is not empty.");
    core::CreateDirectories(folder);
    core::CreateDirectories((fs::path(folder) / "content").string());
    auto store = std::shared_ptr<Store>(new Store(fs::absolute(folder).lexically_normal().string(),
                                                  core::SqliteDatabase(DatabasePath(folder), true)));
    // The tables and their version are committed as one, so no other connection sees tables
    // without a version. The schema goes first because SetMeta writes into its meta table.
    core::SqliteTransaction transaction(store->m_db);
    store->m_db.Execute(SchemaSql);
    store->SetMeta("schema_version", std::to_string(SchemaVersion));
    transaction.Commit();
    return store;
}

std::shared_ptr<Store> Store::Open(const std::string& folder) {
    std::error_code ec;
    // Tells a wrong folder from a damaged store. With the error code passed in, a path that cannot
    // be examined also counts as having no store.
    if (!fs::is_regular_file(DatabasePath(folder), ec))
        throw core::Error("No server store exists at " + folder + ".");
    std::shared_ptr<Store> store;
    std::string version;
    try {
        store = std::shared_ptr<Store>(new Store(fs::absolute(folder).lexically_normal().string(),
                                                 core::SqliteDatabase(DatabasePath(folder), false)));
        version = store->Meta("schema_version");
    } catch (const core::Error& e) {
        throw core::Error("The server store at " + folder + " cannot be read: " + e.what());
    }
    // Older and newer versions are refused alike, as nothing here converts a store. The test
    // stands outside the try block so that its message is not wrapped as a read error.
    if (version != std::to_string(SchemaVersion))
        throw core::Error("The server store at " + folder + " has schema version '" + version +
                          "'; this client reads version " + std::to_string(SchemaVersion) + ".");
    return store;
}

// The statement stays owned by m_statements; callers get a reference and must not keep it beyond
// their query.
core::SqliteStatement& Store::Sql(std::string_view sql) {
    return m_statements.Get(m_db, sql);
}

// The fallback stands in only for a missing key; a stored empty value is returned as it is.
std::string Store::Meta(const std::string& key, const std::string& fallback) {
    try {
        Cursor q(Sql("SELECT value FROM meta WHERE key = ?"));
        q->Bind(1, key);
        return q->Step() ? q->ColumnText(0) : fallback;
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

void Store::SetMeta(const std::string& key, const std::string& value) {
    try {
        // key is the primary key, so a second write of the same key updates its row instead of
        // failing.
        Cursor q(Sql("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = "
                     "excluded.value"));
        q->Bind(1, key).Bind(2, value);
        q->Step();
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Contents are keyed by their SHA-256, so storing the same bytes twice leaves the first row as it
// is and returns the same hash.
std::string Store::PutContent(std::string_view bytes) {
    try {
        auto hash = core::Sha256Hex(bytes);
        Cursor insert(Sql("INSERT OR IGNORE INTO contents(hash, length, data) VALUES(?, ?, ?)"));
        insert->Bind(1, hash).Bind(2, static_cast<std::int64_t>(bytes.size()));
        if (bytes.size() <= InlineContentLimit) {
            insert->BindBlob(3, bytes);
        } else {
            // Written before the row is inserted: a failure in between leaves a file without a
            // row, not a row that points to a missing file.
            core::WriteContentFile(m_folder, hash, bytes);
            insert->Bind(3, nullptr);
        }
        insert->Step();
        return hash;
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::string Store::ReadContent(const std::string& hash) {
    try {
        if (hash.empty())
            return {};
        Cursor q(Sql("SELECT data IS NULL, data FROM contents WHERE hash = ?"));
        q->Bind(1, hash);
        // Raised as core::Error, which the SqliteError handler below does not convert.
        if (!q->Step())
            throw core::Error("The content " + hash + " is missing from the server store at " + m_folder +
                              ".");
        // NULL data means the bytes are in a file. SQL makes the test, so a zero-length blob is
        // not mistaken for NULL.
        if (q->ColumnInt(0) == 0)
            return q->ColumnBlob(1);
        return core::ReadFile(core::ContentFilePath(m_folder, hash));
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::vector<ProjectRow> Store::Projects() {
    try {
        return All<ProjectRow>(Sql("SELECT id, name FROM projects ORDER BY id"),
                               [](core::SqliteStatement& s) {
                                   return ProjectRow{s.ColumnInt(0), s.ColumnText(1)};
                               });
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::vector<ViewRow> Store::Views(int projectId) {
    try {
        // The index on (project_id, id) serves both the filter and the order.
        auto& s = Sql(std::string("SELECT ") + ViewColumns + " FROM views WHERE project_id = ? ORDER BY id");
        s.Bind(1, projectId);
        return All<ViewRow>(s, ReadViewRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// An unknown id gives no value rather than an error, unlike Object.
std::optional<ViewRow> Store::View(int id) {
    try {
        Cursor q(Sql(std::string("SELECT ") + ViewColumns + " FROM views WHERE id = ?"));
        q->Bind(1, id);
        if (!q->Step())
            return std::nullopt;
        return ReadViewRow(*q);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::optional<ItemRow> Store::Item(int id) {
    try {
        Cursor q(Sql(std::string("SELECT ") + ItemColumns + " FROM items WHERE id = ?"));
        q->Bind(1, id);
        if (!q->Step())
            return std::nullopt;
        return ReadItemRow(*q);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Deleted items are included, as the query does not look at deleted_time; callers have to check
// Deleted.
std::vector<ItemRow> Store::ItemsOfView(int viewId) {
    try {
        auto& s = Sql(std::string("SELECT ") + ItemColumns + " FROM items WHERE view_id = ? ORDER BY id");
        s.Bind(1, viewId);
        return All<ItemRow>(s, ReadItemRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Goes one step only: items derived from the results must be asked for in turn. A NULL
// derived_from equals nothing in SQL, so asking for 0 does not find those items.
std::vector<ItemRow> Store::ItemsDerivedFrom(int itemId) {
    try {
        auto& s =
            Sql(std::string("SELECT ") + ItemColumns + " FROM items WHERE derived_from = ? ORDER BY id");
        s.Bind(1, itemId);
        return All<ItemRow>(s, ReadItemRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Matches the object an item is on at present; items that were on it earlier appear only in the
// bindings table.
std::vector<ItemRow> Store::ItemsOnObject(int objectId) {
    try {
        auto& s = Sql(std::string("SELECT ") + ItemColumns + " FROM items WHERE object_id = ? ORDER BY id");
        s.Bind(1, objectId);
        return All<ItemRow>(s, ReadItemRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Reaches across branches: if objects 5, 8 and 9 all have root_id 5, asking for 5 returns the
// items on each of the three.
std::vector<ItemRow> Store::ItemsOnRoot(int rootObjectId) {
    try {
        auto& s =
            Sql(std::string("SELECT ") + ItemColumns +
                " FROM items WHERE object_id IN (SELECT id FROM objects WHERE root_id = ?) ORDER BY id");
        s.Bind(1, rootObjectId);
        return All<ItemRow>(s, ReadItemRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::vector<BindingRow> Store::Bindings(int itemId) {
    try {
        // Ordered by seq, not by time, so two bindings made in the same millisecond keep their
        // order. A NULL pin_rev becomes 0.
        auto& s = Sql("SELECT from_time, object_id, pin_rev FROM bindings WHERE item_id = ? ORDER BY seq");
        s.Bind(1, itemId);
        return All<BindingRow>(s, [](core::SqliteStatement& q) {
            return BindingRow{q.ColumnInt64(0), q.ColumnInt(1), q.ColumnIsNull(2) ? 0 : q.ColumnInt64(2)};
        });
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::vector<LocationRow> Store::Locations(int itemId) {
    try {
        auto& s = Sql("SELECT time, user_id, folder_id, view_id, branch_flag, branch_state, object_time "
                      "FROM locations WHERE item_id = ? ORDER BY seq");
        s.Bind(1, itemId);
        return All<LocationRow>(s, [](core::SqliteStatement& q) { return ReadLocationRow(q, 0); });
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Fetches the histories of a whole view in one query instead of one per item. The inner join
// leaves items without locations out of the map, so a lookup must allow for a missing key.
std::map<int, std::vector<LocationRow>> Store::LocationsOfView(int viewId) {
    try {
        // The filter is on the item's view, not the location's, so rows of these items that name
        // another view come along.
        Cursor q(
            Sql("SELECT l.item_id, l.time, l.user_id, l.folder_id, l.view_id, l.branch_flag, l.branch_state, "
                "l.object_time FROM items i JOIN locations l ON l.item_id = i.id WHERE i.view_id = ? "
                "ORDER BY l.item_id, l.seq"));
        q->Bind(1, viewId);
        std::map<int, std::vector<LocationRow>> rows;
        while (q->Step())
            rows[q->ColumnInt(0)].push_back(ReadLocationRow(*q, 1));
        return rows;
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Works as LocationsOfView does, with the item id in column 0 and the binding from column 1 on;
// each vector is in seq order.
std::map<int, std::vector<BindingRow>> Store::BindingsOfView(int viewId) {
    try {
        Cursor q(Sql("SELECT b.item_id, b.from_time, b.object_id, b.pin_rev FROM items i JOIN bindings b ON "
                     "b.item_id = i.id WHERE i.view_id = ? ORDER BY b.item_id, b.seq"));
        q->Bind(1, viewId);
        std::map<int, std::vector<BindingRow>> rows;
        while (q->Step())
            rows[q->ColumnInt(0)].push_back(
                BindingRow{q->ColumnInt64(1), q->ColumnInt(2), q->ColumnIsNull(3) ? 0 : q->ColumnInt64(3)});
        return rows;
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Throws on a missing id, because other rows refer to objects by id and a gap means the store is
// damaged.
ObjectRow Store::Object(int id) {
    try {
        Cursor q(
            Sql("SELECT id, root_id, parent_id, branch_rev, prefix, branches FROM objects WHERE id = ?"));
        q->Bind(1, id);
        if (!q->Step())
            throw SDKRuntimeException(ErrorCodes::StoreUnreadable,
                                      "The object " + std::to_string(id) +
                                          " is missing from the server store at " + m_folder + ".");
        ObjectRow r;
        r.Id = q->ColumnInt(0);
        r.RootId = q->ColumnInt(1);
        r.ParentId = q->ColumnIsNull(2) ? 0 : q->ColumnInt(2);
        r.BranchRev = q->ColumnIsNull(3) ? 0 : q->ColumnInt64(3);
        r.Prefix = q->ColumnText(4);
        r.Branches = q->ColumnInt(5);
        return r;
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Returns only the line's own revisions. For a branch, the earlier ones belong to the parent
// object and are reached through ParentId and BranchRev. Purged revisions are included, marked by
// Purged.
std::vector<RevisionRow> Store::OwnRevisions(int objectId) {
    try {
        auto& s = Sql(std::string("SELECT ") + RevisionColumns +
                      " FROM revisions WHERE object_id = ? ORDER BY seq");
        s.Bind(1, objectId);
        return All<RevisionRow>(s, ReadRevisionRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Takes the id unique in the whole store, not the seq, which is unique only within one object.
std::optional<RevisionRow> Store::Revision(std::int64_t id) {
    try {
        Cursor q(Sql(std::string("SELECT ") + RevisionColumns + " FROM revisions WHERE id = ?"));
        q->Bind(1, id);
        if (!q->Step())
            return std::nullopt;
        return ReadRevisionRow(*q);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Returns view and revision labels alike, deleted ones included; callers filter by Kind and
// Deleted.
std::vector<LabelRow> Store::Labels(int viewId) {
    try {
        auto& s = Sql(std::string("SELECT ") + LabelColumns + " FROM labels WHERE view_id = ? ORDER BY id");
        s.Bind(1, viewId);
        return All<LabelRow>(s, ReadLabelRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::optional<LabelRow> Store::Label(int id) {
    try {
        Cursor q(Sql(std::string("SELECT ") + LabelColumns + " FROM labels WHERE id = ?"));
        q->Bind(1, id);
        if (!q->Step())
            return std::nullopt;
        return ReadLabelRow(*q);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Maps item id to revision id. The primary key (label_id, item_id) allows one revision per item
// and label, so no entry overwrites another.
std::map<int, std::int64_t> Store::LabelItems(int labelId) {
    try {
        Cursor q(Sql("SELECT item_id, rev_id FROM label_items WHERE label_id = ? ORDER BY item_id"));
        q->Bind(1, labelId);
        std::map<int, std::int64_t> rows;
        while (q->Step())
            rows[q->ColumnInt(0)] = q->ColumnInt64(1);
        return rows;
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// The reverse of LabelItems: pairs of label id and revision id. The labels table is not consulted,
// so a label marked deleted can be among them.
std::vector<std::pair<int, std::int64_t>> Store::LabelsOfItem(int itemId) {
    try {
        auto& s = Sql("SELECT label_id, rev_id FROM label_items WHERE item_id = ? ORDER BY label_id");
        s.Bind(1, itemId);
        return All<std::pair<int, std::int64_t>>(
            s, [](core::SqliteStatement& q) { return std::make_pair(q.ColumnInt(0), q.ColumnInt64(1)); });
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Finds users without an account too, unlike UserByLogOn.
std::optional<UserRow> Store::User(int id) {
    try {
        Cursor q(
            Sql("SELECT id, logon_name, name, salt, hash, admin, account, disabled FROM users WHERE id = ?"));
        q->Bind(1, id);
        if (!q->Step())
            return std::nullopt;
        return ReadUserRow(*q);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Compares case-folded names among users with an account. logon_key is not unique, so of several
// matches the lowest id wins. A disabled user is still returned, which lets Authenticate give that
// reason after checking the password.
std::optional<UserRow> Store::UserByLogOn(std::string_view logOnName) {
    try {
        Cursor q(Sql("SELECT id, logon_name, name, salt, hash, admin, account, disabled FROM users "
                     "WHERE logon_key = ? AND account = 1 ORDER BY id"));
        q->Bind(1, core::FoldCase(logOnName));
        if (!q->Step())
            return std::nullopt;
        return ReadUserRow(*q);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Every user row, with those lacking an account or disabled left in.
std::vector<UserRow> Store::Users() {
    try {
        return All<UserRow>(
            Sql("SELECT id, logon_name, name, salt, hash, admin, account, disabled FROM users ORDER BY id"),
            ReadUserRow);
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

// Looks the name up case-folded within one view but returns it as the store spells it, with the
// label id unresolved.
std::optional<std::pair<std::string, int>> Store::PromotionState(int viewId, std::string_view name) {
    try {
        Cursor q(Sql("SELECT name, label_id FROM promotion_states WHERE view_id = ? AND name_key = ?"));
        q->Bind(1, viewId).Bind(2, core::FoldCase(name));
        if (!q->Step())
            return std::nullopt;
        return std::make_pair(q->ColumnText(0), q->ColumnInt(1));
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

std::vector<std::pair<std::string, int>> Store::Features() {
    try {
        // SQLite compares text by bytes unless told otherwise, so names with capitals sort before
        // lower-case ones.
        return All<std::pair<std::string, int>>(
            Sql("SELECT name, state FROM features ORDER BY name"),
            [](core::SqliteStatement& q) { return std::make_pair(q.ColumnText(0), q.ColumnInt(1)); });
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

bool Store::IsPropertyDropped(std::string_view type, std::string_view name) {
    try {
        // The row's existence is the whole answer. Names are compared exactly, without case
        // folding, so they must be spelled as Session::Types passes them.
        Cursor q(Sql("SELECT 1 FROM dropped_properties WHERE type = ? AND name = ?"));
        q->Bind(1, type).Bind(2, name);
        return q->Step();
    } catch (const core::SqliteError& e) {
        throw Unreadable(e);
    }
}

} // namespace vantrel::starteam::detail
