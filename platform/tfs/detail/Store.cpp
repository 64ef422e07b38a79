/*
 * Keeps one SQLite connection and the content folder beside it, and hands out prepared statements,
 * cached meta values and file contents. Create and Open both return a shared_ptr, which ReadItem
 * relies on, and Open brings an older schema up to date one version at a time before it returns.
 * Contents are named by their hash: small ones are stored as blobs, large ones as files that are
 * in place before the row naming them. Apart from SetPageCacheKibibytes the methods here take no
 * lock of their own, so callers serialise their use through Mutex().
 */
#include "platform/tfs/detail/Store.h"

#include "platform/core/ContentFiles.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/core/Text.h"
#include "platform/core/Uuid.h"
#include "platform/core/detail/FileDescriptor.h"
#include "platform/tfs/ChangeType.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/tfs/detail/Schema.h"
#include "platform/tfs/detail/WalSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

namespace vantrel::tfs::detail {

namespace fs = std::filesystem;

namespace {

std::string DatabasePath(const std::string& folder) {
    return (fs::path(folder) / Store::DatabaseFileName).string();
}

} // namespace

Store::Store(std::string folder, core::SqliteDatabase db) : m_folder(std::move(folder)), m_db(std::move(db)) {
    // WAL with NORMAL sync: a commit is atomic and the store stays consistent after a crash; a
    // power cut may lose the last commits, which the check-in token lets a caller detect.
    m_db.Execute("PRAGMA synchronous = NORMAL");
    // The checkpoint and log size settings belong to the connection and not to the database file,
    // so each new Store has to apply them again.
    m_db.Execute(WalSettingsSql);
    // The path indexes of a large history outgrow SQLite's default 2 MB page cache; a larger
    // cache than the default costs each commit more than it saves (see the header).
    SetPageCacheKibibytes(TfsTeamProjectCollection::DefaultPageCacheKibibytes);
    // A rollback may undo the move of the pending ids' sequence that this connection's block
    // relies on.
    sqlite3_rollback_hook(
        m_db.Handle(), [](void* store) { static_cast<Store*>(store)->m_pendingIds.Forget(); }, this);
}

// SQLite reads a negative cache_size as kibibytes and a positive one as pages, hence the minus
// sign. Smaller requests are raised to 1024, so 200 becomes -1024 and so do zero and negative
// values.
void Store::SetPageCacheKibibytes(int kibibytes) {
    std::lock_guard lock(m_mutex);
    m_db.Execute("PRAGMA cache_size = -" + std::to_string(std::max(kibibytes, 1024)));
}

// Accepts a folder that does not exist yet or one that is empty; anything already in it stops the
// creation before a file is touched.
std::shared_ptr<Store> Store::Create(const std::string& folder) {
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec))
        throw VersionControlException("Cannot create a collection in " + folder +
                                          ": the folder is not empty.",
                                      FailureCodes::CollectionNotFound);
    // Both folders come before the database: its file lies in the first, and PutContentFile puts
    // its temporary copies directly into content/ without creating it.
    core::CreateDirectories(folder);
    core::CreateDirectories((fs::path(folder) / "content").string());
    // The constructor is private, so make_shared cannot reach it. The path is made absolute so
    // that a later change of the working directory does not move the store.
    auto store = std::shared_ptr<Store>(new Store(fs::absolute(folder).lexically_normal().string(),
                                                  core::SqliteDatabase(DatabasePath(folder), true)));
    store->CreateSchema();
    return store;
}

// Tells apart a folder with no database, an unreadable database, another program's database and a
// schema version this client does not read, each with its own message. The store is returned only
// when its schema is the current one.
std::shared_ptr<Store> Store::Open(const std::string& folder) {
    std::error_code ec;
    // Looked for before connecting, so that a missing collection gets its own message and not an
    // SQLite failure.
    if (!fs::is_regular_file(DatabasePath(folder), ec))
        throw CollectionNotFoundException("No collection exists at " + folder + ".");
    std::shared_ptr<Store> store;
    try {
        store = std::shared_ptr<Store>(new Store(fs::absolute(folder).lexically_normal().string(),
                                                 core::SqliteDatabase(DatabasePath(folder), false)));
    } catch (const core::SqliteError& failure) {
        throw CollectionNotFoundException("The folder " + folder +
                                          " holds no readable collection store: " + failure.what());
    }
    // Another program's SQLite database in the folder has no meta table.
    {
        Cursor q(store->Sql("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'"));
        if (!q->Step())
            throw CollectionNotFoundException("The folder " + folder + " is not a collection store: its " +
                                              DatabaseFileName + " is another program's database.");
    }
    // A store without the entry gives an empty string, which none of the upgrades takes and the
    // final comparison refuses.
    auto version = store->Meta("schema_version");
    // Each step changes the version so that the next condition holds: a store at 1 runs all three
    // upgrades, one at 3 only the last. Each step commits by itself, so an interrupted upgrade
    // continues from the last version reached.
    if (version == "1") {
        store->UpgradeFromVersion1();
        version = "2";
    }
    if (version == "2") {
        store->UpgradeFromVersion2();
        version = "3";
    }
    if (version == "3") {
        store->UpgradeFromVersion3();
        version = std::to_string(SchemaVersion);
    }
    if (version != std::to_string(SchemaVersion))
        throw CollectionNotFoundException("The collection at " + folder + " has schema version '" + version +
                                          "'; this client reads version " + std::to_string(SchemaVersion) +
                                          ".");
    // Comes after the upgrades because the indexes are built on the current tables, and the last
    // upgrade rebuilds the changes table.
    store->AddMissingIndexes();
    store->m_crashDuringCheckin = store->Meta("crash_during_checkin") == "1";
    return store;
}

// Tables, indexes and the version number are committed together, so a creation that fails halfway
// leaves no version that Open would accept.
void Store::CreateSchema() {
    core::SqliteTransaction transaction(m_db);
    m_db.Execute(SchemaSql);
    m_db.Execute(PendingFolderMovesIndexSql);
    m_db.Execute(PendingItemIndexSql);
    SetMeta("schema_version", std::to_string(SchemaVersion));
    transaction.Commit();
}

// Indexes that any client reads and writes a store with or without: a store made before one of
// them gets it here.
void Store::AddMissingIndexes() {
    // Gives the CREATE INDEX text that SQLite keeps for a named index, or nothing when there is no
    // such index.
    auto definition = [&](const char* name) -> std::optional<std::string> {
        Cursor q(Sql("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"));
        q->Bind(1, std::string(name));
        if (!q->Step())
            return std::nullopt;
        return q->ColumnText(0);
    };
    const bool folderMoves = !definition("pending_folder_moves");
    const auto item = definition("pending_item");
    // A partial index has a WHERE clause in its kept text. One without it covers every row, new
    // items included, and counts as missing.
    const bool itemIndex = !item || item->find(" WHERE ") == std::string::npos;
    const bool changesPage = !definition("changes_page");
    // The usual open ends here and starts no transaction.
    if (!folderMoves && !itemIndex && !changesPage)
        return;
    core::SqliteTransaction transaction(m_db);
    if (folderMoves)
        m_db.Execute(PendingFolderMovesIndexSql);
    if (itemIndex) {
        // The old form has the same name as the new one, so it has to go before the new one can be
        // created.
        m_db.Execute("DROP INDEX IF EXISTS pending_item");
        m_db.Execute(PendingItemIndexSql);
    }
    if (changesPage)
        m_db.Execute(ChangesPageIndexSql);
    transaction.Commit();
}

// A collection made before renames recorded their old side keeps its history: the rows are
// derived from what it holds (a live item's rename ends the row of its old path there).
void Store::UpgradeFromVersion1() {
    // The new rows and the new version number share one transaction: after a failure the store is
    // still at version 1 and the next Open repeats the step.
    core::SqliteTransaction transaction(m_db);
    m_db.Execute(UpgradeFromVersion1Sql);
    if (Meta("server_version", "1") != "0") {
        // Has to follow the script above, since SQLite can prepare this only when source_renames
        // exists. The old path is taken from the version row that ended at the renaming changeset.
        // If item 5 had key $/p/a until changeset 7 renamed it to $/p/b, the row ending at 7 holds
        // $/p/a, the change row holds $/p/b, and (7, 5, $/p/a) is inserted. Equal keys, as after a
        // change of case alone, are left out.
        Cursor q(Sql("INSERT OR IGNORE INTO source_renames(changeset_id, item_id, path_key) "
                     "SELECT c.changeset_id, c.item_id, v.path_key FROM changes c "
                     "JOIN versions v ON v.item_id = c.item_id AND v.version_to = c.changeset_id "
                     "WHERE (c.change_type & ?) != 0 AND v.deletion_id = 0 AND v.path_key <> c.path_key"));
        q->Bind(1, static_cast<int>(ChangeType::Rename));
        q->Step();
    }
    SetMeta("schema_version", "2");
    transaction.Commit();
}

// A collection made before label items kept their page order keeps its labels: the keys are
// derived from the versions they label.
void Store::UpgradeFromVersion2() {
    core::SqliteTransaction transaction(m_db);
    bool hasKey = false;
    {
        // SQLite's ADD COLUMN has no IF NOT EXISTS and fails on a column that is already there, so
        // the table is asked first. The inner block resets the statement before the table is
        // altered.
        Cursor q(Sql("SELECT 1 FROM pragma_table_info('label_items') WHERE name = 'page_key'"));
        hasKey = q->Step();
    }
    if (!hasKey)
        m_db.Execute("ALTER TABLE label_items ADD COLUMN page_key TEXT NOT NULL DEFAULT ''");
    // The keys are filled in before the index is created, so the index is built once over their
    // final values. The empty default above only serves to let a NOT NULL column be added to
    // existing rows.
    m_db.Execute(LabelPageKeySql);
    m_db.Execute(LabelPageIndexSql);
    SetMeta("schema_version", "3");
    transaction.Commit();
}

// A collection made before changes were kept without a rowid keeps every change: the table is
// copied into the new form.
void Store::UpgradeFromVersion3() {
    core::SqliteTransaction transaction(m_db);
    // Copying the table and raising the version commit together, so no store is left with the new
    // number and the old table.
    m_db.Execute(ChangesWithoutRowidSql);
    SetMeta("schema_version", std::to_string(SchemaVersion));
    transaction.Commit();
}

// Statements are kept by their text, so values are bound and not written into the text; otherwise
// each value would leave one more statement behind.
core::SqliteStatement& Store::Sql(std::string_view sql) {
    return m_statements.Get(m_db, sql);
}

std::vector<std::string> Store::PreparedSql() const {
    return m_statements.Texts();
}

// A missing key gives the fallback, which is an empty string unless the caller names another.
std::string Store::Meta(const std::string& key, const std::string& fallback) {
    Cursor q(Sql("SELECT value FROM meta WHERE key = ?"));
    q->Bind(1, key);
    return q->Step() ? q->ColumnText(0) : fallback;
}

void Store::SetMeta(const std::string& key, const std::string& value) {
    Cursor q(Sql(
        "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    q->Bind(1, key).Bind(2, value);
    q->Step();
    // Two values are cached by the getters below; dropping the copy makes the next call read what
    // was just written. The crash setting is different: it is read once in Open, so writing it
    // here does not affect this store.
    if (key == "server_version")
        m_serverVersion.reset();
    else if (key == "checkin_dates")
        m_checkinDates.reset();
}

// A missing value counts as 1, and so does any text other than "0".
int Store::ServerVersion() {
    if (!m_serverVersion)
        m_serverVersion = Meta("server_version", "1") == "0" ? 0 : 1;
    return *m_serverVersion;
}

// A missing value means yes, but a value other than "1" means no.
bool Store::SupportsCheckinDates() {
    if (!m_checkinDates)
        m_checkinDates = Meta("checkin_dates", "1") == "1";
    return *m_checkinDates;
}

// MAX over an empty table is null, which COALESCE turns into 0, so a collection without changesets
// answers 0.
int Store::LatestChangeset() {
    Cursor q(Sql("SELECT COALESCE(MAX(id), 0) FROM changesets"));
    q->Step();
    return q->ColumnInt(0);
}

// Latest may give 0 on a collection without changesets, while an explicit number has to lie
// between 1 and the latest one. With 12 changesets, 0 and 13 are both refused.
int Store::ResolveChangeset(const VersionSpec& version) {
    switch (version.GetKind()) {
    case VersionSpec::Kind::Latest:
        return LatestChangeset();
    case VersionSpec::Kind::Changeset: {
        int latest = LatestChangeset();
        if (version.ChangesetId() < 1 || version.ChangesetId() > latest)
            throw ChangesetNotFoundException("Changeset " + std::to_string(version.ChangesetId()) +
                                             " does not exist.");
        return version.ChangesetId();
    }
    case VersionSpec::Kind::Label:
        break;
    }
    throw VersionControlException("A label version (" + version.ToString() +
                                      ") names no single changeset here.",
                                  FailureCodes::ItemNotFound);
}

// Storing the same bytes twice leaves one row, since the hash is the same and the second insert is
// ignored. The limit itself still counts as small: 65536 bytes go into the row, 65537 into a file.
std::string Store::PutContent(std::string_view bytes) {
    auto hash = core::Sha256Hex(bytes);
    Cursor insert(Sql("INSERT OR IGNORE INTO contents(hash, length, data) VALUES(?, ?, ?)"));
    insert->Bind(1, hash).Bind(2, static_cast<std::int64_t>(bytes.size()));
    if (bytes.size() <= InlineContentLimit) {
        insert->BindBlob(3, bytes);
    } else {
        // The file is written before the row, so a row is not inserted for a file that failed to
        // be written. A rollback takes back the row but not the file.
        core::WriteContentFile(m_folder, hash, bytes);
        insert->Bind(3, nullptr);
    }
    insert->Step();
    return hash;
}

std::pair<std::string, std::int64_t> Store::PutContentFile(const std::string& path) {
    // The copy lies under the same content folder as its final place because rename cannot cross
    // file systems. The UUID keeps copies made at the same time apart.
    const auto incoming = (fs::path(m_folder) / "content" / (".incoming-" + core::NewUuid())).string();
    // Set up before the copying starts, so the temporary file also goes away when a later step
    // throws or when the content turns out to be stored already.
    struct Removed {
        const std::string& Path;
        ~Removed() { ::unlink(Path.c_str()); } // a no-op once renamed
    } removed{incoming};
    // Our own copy first, so the hash names exactly the bytes kept, whatever happens to the file.
    core::CopyFileInBlocks(path, incoming, true);
    const auto hash = core::Sha256FileHex(incoming);
    const auto length = static_cast<std::int64_t>(fs::file_size(incoming));
    const fs::path target = core::ContentFilePath(m_folder, hash);
    const fs::path folder = target.parent_path();
    std::error_code ec;
    // A file under this name already holds these bytes, as its name is their hash, so the flush
    // and the rename are skipped.
    if (!fs::exists(target, ec)) {
        core::CreateDirectories(folder.string());
        {
            // The data is flushed before the rename. In the other order a power cut could leave
            // the final name on a file whose bytes never reached the disk.
            core::detail::FileDescriptor fd(::open(incoming.c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd.IsOpen() || ::fsync(fd.Get()) != 0)
                throw core::Error("Cannot flush the content " + incoming);
        }
        if (::rename(incoming.c_str(), target.c_str()) != 0)
            throw core::Error("Cannot put the content " + hash + " in place: " + std::strerror(errno));
        // The rename is an entry in the folder, and flushing the folder is what makes that entry
        // last. It has to happen before the row below names the file.
        core::detail::FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!directory.IsOpen() || ::fsync(directory.Get()) != 0)
            throw core::Error("Cannot flush the folder of the content " + hash);
    }
    Cursor insert(Sql("INSERT OR IGNORE INTO contents(hash, length, data) VALUES(?, ?, ?)"));
    // The null data marks a content kept as a file; ReadContent and ContentFile both decide by it.
    insert->Bind(1, hash).Bind(2, length).Bind(3, nullptr);
    insert->Step();
    return {hash, length};
}

// An empty hash, which is what ReadItem gives for a null column, reads as empty content without a
// query. A hash that has no row is an error.
std::string Store::ReadContent(const std::string& hash) {
    if (hash.empty())
        return {};
    Cursor q(Sql("SELECT data IS NULL, data FROM contents WHERE hash = ?"));
    q->Bind(1, hash);
    if (!q->Step())
        throw VersionControlException("The content " + hash + " is missing from the collection at " +
                                          m_folder + ".",
                                      FailureCodes::ItemNotFound);
    if (q->ColumnInt(0) == 0)
        return q->ColumnBlob(1);
    return core::ReadFile(core::ContentFilePath(m_folder, hash));
}

// An unknown hash gives nothing here, just like an inline content, whereas ReadContent throws for
// it.
std::optional<std::string> Store::ContentFile(const std::string& hash) {
    Cursor q(Sql("SELECT data IS NULL FROM contents WHERE hash = ?"));
    q->Bind(1, hash);
    if (!q->Step() || q->ColumnInt(0) == 0)
        return std::nullopt;
    return core::ContentFilePath(m_folder, hash);
}

// Reads nine columns from position c on, in exactly the order of ItemColumns; a change to one has
// to be made in the other. A query may put columns of its own in front, as the check-in query does
// with 13. The item receives a shared_ptr to this store, so the store has to be owned by one, as
// Create and Open see to.
Item Store::ReadItem(core::SqliteStatement& s, int c) {
    Item item;
    item.ItemId = s.ColumnInt(c);
    item.ChangesetId = s.ColumnInt(c + 1);
    item.ServerItem = s.ColumnText(c + 2);
    item.ItemType = static_cast<tfs::ItemType>(s.ColumnInt(c + 3));
    item.DeletionId = s.ColumnInt(c + 4);
    item.HashValue = s.ColumnIsNull(c + 5) ? std::string() : s.ColumnText(c + 5);
    item.ContentLength = s.ColumnInt64(c + 6);
    item.Encoding = s.ColumnInt(c + 7);
    item.CheckinDate = core::DateTime(s.ColumnInt64(c + 8));
    item.StoreHandle = shared_from_this();
    return item;
}

std::string Store::Key(std::string_view path) {
    return core::FoldCase(path);
}

// The root "$/" already ends with the separator and is its own lower bound; any other folder key
// has one added.
std::string Store::BelowLow(const std::string& folderKey) {
    return folderKey.ends_with('/') ? folderKey : folderKey + "/";
}

// Gives the end of the half-open range. For $/p/a the range runs from $/p/a/ up to but not
// including $/p/a0, so it holds $/p/a/x but neither $/p/a itself nor $/p/ab.
std::string Store::BelowHigh(const std::string& folderKey) {
    auto low = BelowLow(folderKey);
    low.back() = '0'; // the character after '/'
    return low;
}

} // namespace vantrel::tfs::detail
