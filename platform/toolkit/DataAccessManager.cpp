/*
 * Runs named SQL statements against a SQLite migration database, with one connection and statement
 * cache per thread. Statements pass through ForEachRowOn, which settles waiting writes, binds
 * parameters, steps the statement and hands over rows. Nested Transaction scopes share a depth
 * counter, and only the outermost one begins or ends work in the database. Depending on the
 * thread's state, that outermost scope is a transaction of its own, a savepoint within a
 * CommitBatch, or a list of writes kept in memory by HeldWrites. Once a batch or held write is
 * lost, further storing is refused until that scope ends.
 */
#include "platform/toolkit/DataAccessManager.h"

#include "platform/toolkit/ConnectionStringBuilder.h"

#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/detail/BatchMarks.h"
#include "platform/toolkit/detail/Statements.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vantrel::toolkit {

namespace {

std::mutex g_currentLock;
// Current hands out a shared pointer copied under the lock, so a caller's manager stays alive even
// when SetCurrent replaces it meanwhile.
std::shared_ptr<DataAccessManager> g_current;

// NULL becomes "", which the caller cannot tell from an empty text. A real is written with six
// decimals, so 0.5 reads as "0.500000".
std::string DescribeValue(const SqlValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return "";
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return std::to_string(*real);
    }
    return std::get<std::string>(value);
}

} // namespace

// The database holds identities and history: a new file is made readable by its owner only
// (SQLite gives its journal files the database file's mode).
static const std::string& CreatedPrivate(const std::string& path) {
    // O_EXCL makes this succeed only when the file is new, so an existing file keeps its mode. A
    // failure is not reported here; the path is returned regardless and opening the database tells
    // whether it can be used.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return path;
}

// A prepared statement with what every run of it needs: its result column names and its
// parameter names (without the ':', by index from 1), read once.
struct DataAccessManager::CachedStatement {
    explicit CachedStatement(core::SqliteStatement prepared) : Statement(std::move(prepared)) {
        sqlite3_stmt* handle = Statement.Handle();
        auto columns = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < sqlite3_column_count(handle); ++i) {
            const char* name = sqlite3_column_name(handle, i);
            columns->emplace_back(name ? name : "");
        }
        Columns = std::move(columns);
        for (int i = 1; i <= sqlite3_bind_parameter_count(handle); ++i) {
            const char* name = sqlite3_bind_parameter_name(handle, i);
            // SQLite's name includes its prefix character, which is dropped so that it matches
            // SqlParameter::Name. A nameless parameter is kept as "" so that the list positions
            // still line up with SQLite's indexes.
            Parameters.emplace_back(name && *name ? name + 1 : "");
        }
    }

    core::SqliteStatement Statement;
    // Each row is handed this shared pointer, so the names are not copied for every row.
    std::shared_ptr<const std::vector<std::string>> Columns;
    std::vector<std::string> Parameters;
    // Stepping now: a callback that runs the same statement again gets a statement of its own.
    bool InUse = false;
};

// A statement kept by HeldWrites, run when the held parts are written.
struct DataAccessManager::HeldWrite {
    // The name and the parameters are copies, because the write runs long after the caller's own
    // have gone and Bind points into the texts it is given.
    std::string Statement;
    std::vector<SqlParameter> Parameters;
};

// One connection of one thread, with its prepared statements.
struct DataAccessManager::Connection {
    // CreatedPrivate runs while Db's arguments are evaluated, before SQLite opens the path. A new
    // file thus exists with its restricted mode before SQLite could create it with a default one.
    explicit Connection(const std::string& path) : Db(CreatedPrivate(path), true) {
        // A batch's part keeps the pages it changes in a savepoint journal. Kept as a file, that
        // journal is one 64 KiB block in memory and only a part that changes more pages than that
        // (a rare large changeset) spills to a temporary file; kept in memory it was a run of
        // small blocks allocated and freed for every part, a twentieth of an analysis.
        Db.Execute("PRAGMA temp_store=FILE");
    }

    // The savepoint statements of a batch's parts, prepared once.
    enum Control { SavepointPart, ReleasePart, RollbackPart };
    core::SqliteStatement& ControlStatement(Control which) {
        // The texts are indexed by Control, so their order must match the enumerators, and
        // Controls needs one slot for each.
        static constexpr std::string_view Sql[] = {"SAVEPOINT batch_part", "RELEASE batch_part",
                                                   "ROLLBACK TO batch_part"};
        auto& slot = Controls[which];
        if (!slot) {
            slot.emplace(Db.Prepare(Sql[which]));
        }
        return *slot;
    }
    void Run(Control which) {
        auto& statement = ControlStatement(which);
        struct Resetting {
            core::SqliteStatement& S;
            // The reset also happens when Step throws, which leaves the kept statement ready for
            // its next run.
            ~Resetting() { S.Reset(); }
        } resetting{statement};
        statement.Step();
    }

    // Declared before Cache and Controls so that it is destroyed after them: prepared statements
    // must be finalized before their connection closes.
    core::SqliteDatabase Db;
    // The transparent comparison lets Prepared look up a string_view without building a string.
    // The statements are held by pointer, so their addresses stay put while other statements are
    // added.
    std::map<std::string, std::unique_ptr<CachedStatement>, std::less<>> Cache;
    // The number of Transaction scopes open on this connection. The step from 0 to 1 begins work,
    // and the step back to 0 ends it.
    int Depth = 0;
    // Set when an inner scope ends without a commit or when a held write is refused. The outermost
    // Commit then stores nothing and throws.
    bool RollbackOnly = false;
    std::chrono::steady_clock::time_point Deadline{};
    bool HasDeadline = false;

    // The commit batch of this thread (CommitBatch).
    struct BatchState {
        bool Active = false; // a CommitBatch is open
        bool Open = false;   // its transaction has begun
        bool Lost = false;   // its transaction failed: nothing more is stored in it
        int Parts = 0;       // parts done since it began
        int MaxParts = 0;
        std::chrono::milliseconds Interval{};
        std::chrono::steady_clock::time_point Began{};
        std::chrono::system_clock::time_point Committed{}; // the last commit, or the batch's start
        std::optional<std::chrono::system_clock::time_point> LostSince; // Committed, once lost
    } Batch;
    // The outermost transaction is a part of the batch.
    bool InPart = false;
    // The marks the open batch stores when it commits.
    detail::BatchMarks Marks;

    // The held writes of this thread (HeldWrites).
    struct HeldState {
        bool Active = false;    // a HeldWrites scope is open
        bool Lost = false;      // a write of it failed: nothing more is stored
        bool Recording = false; // the outermost transaction is a held part, not begun in the database
        int Past = 0;           // PastHeldWrites scopes open
        int Parts = 0;          // parts held
        int MaxParts = 0;
        std::chrono::milliseconds Interval{};
        std::chrono::steady_clock::time_point Oldest{};
        std::vector<HeldWrite> Writes;  // of the held parts, in order
        std::vector<HeldWrite> Current; // of the open part
    } Held;
    std::optional<core::SqliteStatement> Controls[3];
};

// The lock guards the map only. Each connection is used by its own thread, and it sits behind a
// pointer so that scopes and the progress handler can keep its address while the map changes.
struct DataAccessManager::ConnectionTable {
    std::mutex Lock;
    std::map<std::thread::id, std::unique_ptr<Connection>> Connections;
};

namespace {

// Per thread: the tables it has a connection in. When the thread ends its connections close.
class ThreadConnections {
public:
    template <typename Table> void Add(const std::shared_ptr<Table>& table) {
        // A weak pointer is kept because the manager may be destroyed before the thread ends; its
        // table and connections are then already gone and there is nothing to release.
        m_release.push_back([weak = std::weak_ptr<Table>(table), id = std::this_thread::get_id()] {
            if (auto live = weak.lock()) {
                std::lock_guard guard(live->Lock);
                live->Connections.erase(id);
            }
        });
    }
    // Failures are swallowed one by one, since an exception leaving a destructor ends the process,
    // and the remaining tables still get their turn.
    ~ThreadConnections() {
        for (auto& release : m_release) {
            try {
                release();
            } catch (...) {
            }
        }
    }

private:
    std::vector<std::function<void()>> m_release;
};

} // namespace

// Escapes the wildcards and the backslash itself, so the text matches literally: "50%_a" becomes
// "%50\%\_a%". SQLite's LIKE has no escape character by default, so the statement that uses the
// pattern must say ESCAPE '\'. An empty text gives "%%", which matches every non-NULL text.
std::string LikeContains(std::string_view text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// The file comes from the connection string's File keyword if it is not blank, otherwise from the
// database name, otherwise it is "migration.db". With no File, a blank name and the folder
// "/srv/conf", the path is "/srv/conf/migration.db". A connection string that cannot be parsed
// throws ConnectionStringException.
DatabaseSettings ResolveDatabaseSettings(std::string provider, std::string server, std::string name,
                                         std::string connectionString,
                                         const std::string& configurationFolder) {
    DatabaseSettings settings;
    settings.Provider = provider.empty() ? "sqlite" : std::move(provider);
    settings.Server = std::move(server);
    settings.Name = std::move(name);
    settings.ConnectionString = std::move(connectionString);
    std::string file =
        core::Trim(ConnectionStringBuilder(settings.ConnectionString).Get(ConnectionStringBuilder::File));
    if (file.empty()) {
        std::string trimmed = core::Trim(settings.Name);
        file = (trimmed.empty() ? std::string("migration") : core::FileSafeName(trimmed)) + ".db";
    }
    // Reading the first character needs a non-empty text, which holds because the fallback above
    // ends in ".db".
    settings.FilePath = file.front() == '/' ? file : configurationFolder + "/" + file;
    return settings;
}

// --- parameters and rows ---------------------------------------------------------------

SqlParameter SqlParameter::Text(std::string name, std::string_view value) {
    return SqlParameter{std::move(name), SqlType::NVarChar, std::string(value)};
}
SqlParameter SqlParameter::Int(std::string name, std::int64_t value) {
    return SqlParameter{std::move(name), SqlType::Int, value};
}
SqlParameter SqlParameter::Bit(std::string name, bool value) {
    return SqlParameter{std::move(name), SqlType::Bit, std::int64_t{value ? 1 : 0}};
}
SqlParameter SqlParameter::Null(std::string name, SqlType type) {
    return SqlParameter{std::move(name), type, std::monostate{}};
}

// Names are compared exactly, including case, and the first match wins when two result columns
// share a name. A row without column names throws as well.
std::size_t SqlRow::IndexOf(std::string_view column) const {
    for (std::size_t i = 0; m_columns && i < m_columns->size(); ++i) {
        if ((*m_columns)[i] == column) {
            return i;
        }
    }
    throw MigrationDatabaseException("The result has no column named '" + std::string(column) + "'.", 0);
}

const SqlValue& SqlRow::operator[](std::string_view column) const {
    return m_values.at(IndexOf(column));
}

// NULL gives 0, and a real loses its fraction towards zero, so 2.9 gives 2. Text has to be a
// number to its last character: "42" gives 42, while "42x" and "" throw.
std::int64_t SqlRow::Int64(std::size_t index) const {
    const SqlValue& value = m_values.at(index);
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return *number;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return static_cast<std::int64_t>(*real);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        try {
            std::size_t used = 0;
            long long number = std::stoll(*text, &used);
            // A partly read number and an exception from stoll, for text or for overflow, both
            // lead to the same error below.
            if (used == text->size()) {
                return number;
            }
        } catch (const std::exception&) {
        }
        throw MigrationDatabaseException(
            "The value '" + *text + "' read from the migration database is not a number.", 0);
    }
    return 0;
}

std::string SqlRow::Text(std::size_t index) const {
    return DescribeValue(m_values.at(index));
}
std::int64_t SqlRow::Int64(std::string_view column) const {
    return Int64(IndexOf(column));
}
std::string SqlRow::Text(std::string_view column) const {
    return Text(IndexOf(column));
}

// --- the manager -----------------------------------------------------------------------

DataAccessManager::DataAccessManager(DatabaseSettings settings)
    : m_settings(std::move(settings)), m_table(std::make_shared<ConnectionTable>()) {
    // The default is applied here too, because a manager can be built from settings that did not
    // come through ResolveDatabaseSettings.
    if (m_settings.Provider.empty()) {
        m_settings.Provider = "sqlite";
    }
    if (m_settings.Provider != "sqlite") {
        throw MigrationException("The migration database provider '" + m_settings.Provider +
                                 "' is not available in this build; use the provider \"sqlite\".");
    }
    if (m_settings.FilePath.empty()) {
        throw MigrationException("The migration database has no file: set the configuration's database "
                                 "connection string to \"Data Source=<file>\" or give the database a name.");
    }
}

DataAccessManager::~DataAccessManager() = default;

std::shared_ptr<DataAccessManager> DataAccessManager::Current() {
    std::lock_guard guard(g_currentLock);
    return g_current;
}

void DataAccessManager::SetCurrent(std::shared_ptr<DataAccessManager> manager) {
    std::lock_guard guard(g_currentLock);
    g_current = std::move(manager);
}

// Must be called from within a catch block: it rethrows with a bare throw or attaches the
// exception being handled.
void DataAccessManager::Fail(std::string_view statement, const std::exception& failure) {
    int code = 0;
    if (const auto* sqlite = dynamic_cast<const core::SqliteError*>(&failure)) {
        code = sqlite->Code();
    }
    // An error that already names its statement passes unchanged, so a nested failure keeps its
    // own message and code instead of being wrapped once more.
    if (dynamic_cast<const MigrationDatabaseException*>(&failure)) {
        throw;
    }
    throw MigrationDatabaseException("The migration database '" + m_settings.FilePath + "' failed in '" +
                                         std::string(statement) + "': " + failure.what(),
                                     code, std::current_exception());
}

std::size_t DataAccessManager::OpenConnections() const {
    std::lock_guard guard(m_table->Lock);
    return m_table->Connections.size();
}

DataAccessManager::Connection& DataAccessManager::ThisThread() {
    std::lock_guard guard(m_table->Lock);
    // The lookup creates an empty slot for a new thread. The table stays locked while the
    // connection opens, so other threads asking for theirs wait.
    auto& slot = m_table->Connections[std::this_thread::get_id()];
    if (!slot) {
        try {
            slot = std::make_unique<Connection>(m_settings.FilePath);
            thread_local ThreadConnections ended;
            // Registered only when a connection is created, once for each. The thread_local object
            // serves every manager this thread uses and removes their connections at thread end.
            ended.Add(m_table);
        } catch (const std::exception& e) {
            // The empty slot has to go, or OpenConnections would count a connection that never
            // opened.
            m_table->Connections.erase(std::this_thread::get_id());
            const auto* sqlite = dynamic_cast<const core::SqliteError*>(&e);
            // The mask reduces an extended SQLite code to its primary one, so variants such as
            // SQLITE_BUSY_RECOVERY are recognised as busy too.
            if (sqlite && (sqlite->Code() & 0xff) == SQLITE_BUSY) {
                // Another process holds the file: its rights are fine, it is in use.
                throw MigrationDatabaseException("The migration database '" + m_settings.FilePath +
                                                     "' is in use by another process: " + e.what(),
                                                 sqlite->Code(), std::current_exception());
            }
            throw MigrationDatabaseException("The migration database '" + m_settings.FilePath +
                                                 "' cannot be opened: " + e.what() +
                                                 ". Check the path and the rights on its folder.",
                                             0, std::current_exception());
        }
        Connection* connection = slot.get();
        // A statement past the command time-out is interrupted rather than left to run.
        sqlite3_progress_handler(
            connection->Db.Handle(), 1000,
            [](void* context) -> int {
                auto* c = static_cast<Connection*>(context);
                // A non-zero result makes SQLite interrupt the running statement. The handler also
                // runs for statements executed directly on the connection; those set no deadline.
                return c->HasDeadline && std::chrono::steady_clock::now() > c->Deadline ? 1 : 0;
            },
            connection);
    }
    return *slot;
}

core::SqliteDatabase& DataAccessManager::GetSqlConnection() {
    Connection& connection = ThisThread();
    // Whatever runs on the connection itself must see the held writes and come after them.
    SettleHeld(connection);
    return connection.Db;
}

// Opens a short-lived connection of its own, because ThisThread would create the missing file and
// so change the answer. A file that cannot be opened or queried, or that lacks the SchemaInfo
// table, counts as no database.
bool DataAccessManager::DoesDbExist() const {
    struct stat info {};
    if (::stat(m_settings.FilePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    try {
        core::SqliteDatabase db(m_settings.FilePath, false);
        auto query =
            db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'SchemaInfo'");
        return query.Step() && query.ColumnInt64(0) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

int DataAccessManager::SchemaVersion() {
    auto& db = GetSqlConnection();
    try {
        auto exists =
            db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'SchemaInfo'");
        if (!exists.Step() || exists.ColumnInt64(0) == 0) {
            return 0;
        }
        auto version = db.Prepare("SELECT MAX(Version) FROM SchemaInfo");
        // MAX over an empty table still yields one row, holding NULL, so a SchemaInfo without rows
        // reads as version 0, the same as a missing table.
        return version.Step() && !version.ColumnIsNull(0) ? version.ColumnInt(0) : 0;
    } catch (const std::exception& e) {
        Fail("reading the schema version", e);
    }
}

// Creates, rebuilds or upgrades the tables within one Transaction; an exception leaves the scope
// uncommitted. A database with a higher version than this program knows is refused.
void DataAccessManager::CreateSchema(bool dropExisting) {
    Connection& connection = ThisThread();
    try {
        Transaction transaction(*this);
        if (dropExisting) {
            for (auto table : detail::SchemaTables()) {
                connection.Db.Execute("DROP TABLE IF EXISTS " + std::string(table));
            }
            // The cached statements were prepared, and their column names read, against the tables
            // just dropped. Clearing destroys them, so a rebuild must not be started from a row
            // callback whose statement is still running on this thread.
            connection.Cache.clear();
        }
        const int existing = SchemaVersion();
        if (existing > CurrentSchemaVersion) {
            throw MigrationDatabaseException("The migration database '" + m_settings.FilePath +
                                                 "' was written by a newer version of this system (schema " +
                                                 std::to_string(existing) + ", this program knows " +
                                                 std::to_string(CurrentSchemaVersion) +
                                                 "); use that version or another database.",
                                             0);
        }
        // These run whatever version was found, so each of them has to tolerate a table that
        // already exists.
        for (auto ddl : detail::SchemaStatements()) {
            connection.Db.Execute(ddl);
        }
        if (existing == 0) {
            connection.Db.Execute("INSERT INTO SchemaInfo (Version) VALUES (" +
                                  std::to_string(CurrentSchemaVersion) + ")");
        } else if (existing < CurrentSchemaVersion) {
            for (const auto& upgrade : detail::SchemaUpgrades()) {
                // Only steps above the stored version run, in the list's order. From version 2, a
                // step marked 2 is skipped and steps marked 3 and 4 run, so the list must be in
                // ascending order where one step builds on another.
                if (upgrade.Version > existing) {
                    for (auto ddl : upgrade.Statements) {
                        connection.Db.Execute(ddl);
                    }
                }
            }
            connection.Db.Execute("UPDATE SchemaInfo SET Version = " + std::to_string(CurrentSchemaVersion));
        }
        transaction.Commit();
    } catch (const MigrationDatabaseException&) {
        throw;
    } catch (const std::exception& e) {
        Fail("creating the schema", e);
    }
}

// Prepares a statement at its first use on this connection and keeps it under its name. The
// returned reference stays valid until the cache is cleared.
DataAccessManager::CachedStatement& DataAccessManager::Prepared(Connection& connection,
                                                                std::string_view statement) {
    auto found = connection.Cache.find(statement);
    if (found == connection.Cache.end()) {
        auto prepared =
            std::make_unique<CachedStatement>(connection.Db.Prepare(detail::StatementSql(statement)));
        found = connection.Cache.emplace(std::string(statement), std::move(prepared)).first;
    }
    return *found->second;
}

// Matches parameters by name and requires every parameter of the statement to be given; a name
// given twice keeps its last value. The caller must keep the list alive for the whole run, then
// reset the statement and clear its bindings, as ForEachRowOn and RunWrites do.
void DataAccessManager::Bind(CachedStatement& prepared, std::string_view statement,
                             const std::vector<SqlParameter>& parameters) {
    const auto& names = prepared.Parameters;
    // Which parameters were given: a mask for the usual few, a list past 64.
    std::uint64_t givenMask = 0;
    // Stays empty for up to 64 parameters, and its emptiness is what selects the mask further
    // down.
    std::vector<bool> givenList(names.size() > 64 ? names.size() : 0, false);
    // Callers mostly pass the parameters in the statement's order: each search starts where the
    // previous one matched, so a statement's names are compared about once each.
    std::size_t next = 0;
    for (const auto& parameter : parameters) {
        std::size_t index = names.size();
        for (std::size_t step = 0; step < names.size(); ++step) {
            // The search wraps around, so any order works. With three names, a match at index 2
            // sets next to 3, and the following search starts at (3 + 0) % 3 = 0. With no names
            // the loop is skipped and the given parameter is refused.
            const std::size_t candidate = (next + step) % names.size();
            if (names[candidate] == parameter.Name) {
                index = candidate;
                break;
            }
        }
        if (index == names.size()) {
            throw MigrationDatabaseException("The statement '" + std::string(statement) +
                                                 "' has no parameter '" + parameter.Name + "'.",
                                             0);
        }
        next = index + 1;
        if (givenList.empty()) {
            // The index is below 64 here, because a longer statement uses the list, so the shift
            // stays within the mask's width.
            givenMask |= std::uint64_t{1} << index;
        } else {
            givenList[index] = true;
        }
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    // SQLite counts parameters from 1, while the list of names counts from 0.
                    prepared.Statement.Bind(static_cast<int>(index) + 1, nullptr);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    // The parameters outlive the statement's run, whose end clears the bindings:
                    // no copy of each text (an item's text is a fair part of a kilobyte).
                    const int rc =
                        sqlite3_bind_text64(prepared.Statement.Handle(), static_cast<int>(index) + 1,
                                            value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
                    if (rc != SQLITE_OK) {
                        throw MigrationDatabaseException("The statement '" + std::string(statement) +
                                                             "' cannot take its parameter '" +
                                                             parameter.Name + "': " + sqlite3_errstr(rc),
                                                         rc);
                    }
                } else {
                    prepared.Statement.Bind(static_cast<int>(index) + 1, value);
                }
            },
            parameter.Value);
    }
    // A parameter left out would silently read as NULL: refuse it.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool given = givenList.empty() ? (givenMask >> i & 1) != 0 : givenList[i];
        if (!given) {
            throw MigrationDatabaseException("The statement '" + std::string(statement) +
                                                 "' was run without its "
                                                 "parameter '" +
                                                 names[i] + "'.",
                                             0);
        }
    }
}

void DataAccessManager::ForEachRow(std::string_view statement, const std::vector<SqlParameter>& parameters,
                                   const std::function<bool(const SqlRow&)>& row) {
    ForEachRowOn(ThisThread(), statement, parameters, row);
}

void DataAccessManager::ForEachRowOn(Connection& connection, std::string_view statement,
                                     const std::vector<SqlParameter>& parameters,
                                     const std::function<bool(const SqlRow&)>& row) {
    if (connection.Batch.Active) {
        // Nothing runs after a lost batch: a statement on its own would store past the gap.
        CheckBatch(connection);
    }
    SettleHeld(connection);
    // Declared before the release guard, so the guard resets and unbinds the statement before this
    // object finalizes it.
    std::unique_ptr<CachedStatement> own;
    CachedStatement* prepared = nullptr;
    try {
        prepared = &Prepared(connection, statement);
        // The cached statement is in the middle of a run when a row callback asks for it again.
        // Resetting it would restart the outer loop, so the inner run prepares a separate copy
        // that lives for this call only.
        if (prepared->InUse) {
            own = std::make_unique<CachedStatement>(connection.Db.Prepare(detail::StatementSql(statement)));
            prepared = own.get();
        }
        prepared->InUse = true;
    } catch (const std::exception& e) {
        Fail(statement, e);
    }
    struct Release {
        Connection& C;
        CachedStatement* P;
        ~Release() {
            // This also runs when the callback stops early or something throws. A query left
            // unreset would keep its read of the database open.
            P->Statement.Reset();
            // Texts are bound without a copy (see Bind): none may outlive the run.
            sqlite3_clear_bindings(P->Statement.Handle());
            P->InUse = false;
            C.HasDeadline = false;
        }
    } release{connection, prepared};
    // The guard already exists at this point, so bindings made before a refused parameter are
    // cleared as well.
    try {
        Bind(*prepared, statement, parameters);
        // A time-out of zero or less means that no deadline is set.
        if (m_commandTimeout.count() > 0) {
            connection.Deadline = std::chrono::steady_clock::now() + m_commandTimeout;
            connection.HasDeadline = true;
        }
        sqlite3_stmt* handle = prepared->Statement.Handle();
        const auto& columns = prepared->Columns;
        const int count = static_cast<int>(columns->size());
        while (prepared->Statement.Step()) {
            // A new list for every row lets it be moved into the SqlRow, so a callback may keep a
            // copy of the row after the statement has stepped on.
            std::vector<SqlValue> values;
            values.reserve(count);
            for (int i = 0; i < count; ++i) {
                switch (sqlite3_column_type(handle, i)) {
                case SQLITE_NULL:
                    values.emplace_back(std::monostate{});
                    break;
                case SQLITE_INTEGER:
                    values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(handle, i)));
                    break;
                case SQLITE_FLOAT:
                    values.emplace_back(sqlite3_column_double(handle, i));
                    break;
                // Text arrives here, and so do blobs, which are read as text too.
                default:
                    values.emplace_back(prepared->Statement.ColumnText(i));
                    break;
                }
            }
            // A callback returning false ends the run without an error; ExecuteScalar relies on
            // this to stop after one row.
            if (!row(SqlRow(columns, std::move(values)))) {
                break;
            }
        }
    } catch (const std::exception& e) {
        // Exceptions from the callback arrive here too. Unless they are already
        // MigrationDatabaseException, they are reported as a failure of this statement.
        Fail(statement, e);
    }
}

SqlResult DataAccessManager::ExecuteReader(std::string_view statement,
                                           const std::vector<SqlParameter>& parameters) {
    SqlResult result;
    ForEachRow(statement, parameters, [&](const SqlRow& row) {
        result.Rows.push_back(row);
        return true;
    });
    if (!result.Rows.empty()) {
        result.Columns = result.Rows.front().Columns();
    } else {
        // Column names are known without rows too: read them from the prepared statement.
        try {
            result.Columns = *Prepared(ThisThread(), statement).Columns;
        } catch (const std::exception& e) {
            Fail(statement, e);
        }
    }
    return result;
}

// No row gives an empty optional, whereas a row whose first column is NULL gives an optional
// holding the null value. Only the first row is read.
std::optional<SqlValue> DataAccessManager::ExecuteScalar(std::string_view statement,
                                                         const std::vector<SqlParameter>& parameters) {
    std::optional<SqlValue> value;
    ForEachRow(statement, parameters, [&](const SqlRow& row) {
        if (row.Size() > 0) {
            value = row[0];
        }
        return false;
    });
    return value;
}

std::int64_t DataAccessManager::ExecuteInsert(std::string_view statement,
                                              const std::vector<SqlParameter>& parameters) {
    return ExecuteInsert(statement, parameters, 1);
}

// Bypasses HoldWrite, because the new key is known only after the insert has really run; inside a
// held part this makes the part begin in the database. The result is the last row's key: with 3
// rows and a result of 12, the new keys are 10, 11 and 12.
std::int64_t DataAccessManager::ExecuteInsert(std::string_view statement,
                                              const std::vector<SqlParameter>& parameters, int rows) {
    Connection& connection = ThisThread();
    const int inserted = ExecuteNonQueryOn(connection, statement, parameters);
    if (inserted != rows) {
        throw MigrationDatabaseException("The statement '" + std::string(statement) + "' stored " +
                                             std::to_string(inserted) + " rows, not " + std::to_string(rows) +
                                             ".",
                                         0);
    }
    // SQLite gives each new row the largest key plus one, so the rows of one insert are
    // consecutive (it draws keys at random only once a table holds the greatest possible key,
    // which keys given this way never reach).
    return sqlite3_last_insert_rowid(connection.Db.Handle());
}

// A held write returns 0 because it has not run yet, so the count says something only for a
// statement that was executed at once.
int DataAccessManager::ExecuteNonQuery(std::string_view statement,
                                       const std::vector<SqlParameter>& parameters) {
    Connection& connection = ThisThread();
    if (HoldWrite(connection, statement, parameters)) {
        return 0;
    }
    return ExecuteNonQueryOn(connection, statement, parameters);
}

int DataAccessManager::ExecuteNonQueryOn(Connection& connection, std::string_view statement,
                                         const std::vector<SqlParameter>& parameters) {
    static const std::function<bool(const SqlRow&)> everyRow = [](const SqlRow&) { return true; };
    ForEachRowOn(connection, statement, parameters, everyRow);
    // SQLite reports the count of the latest completed INSERT, UPDATE or DELETE on the connection,
    // so the number has meaning only when this statement was one of those.
    return sqlite3_changes(connection.Db.Handle());
}

// --- transactions ----------------------------------------------------------------------

namespace {

void BeginImmediate(core::SqliteDatabase& db, const std::string& file) {
    try {
        // Takes the write lock at the start, so a conflict with another writer shows here, before
        // any work is done, and not at the first write in the middle of the transaction.
        db.Execute("BEGIN IMMEDIATE");
    } catch (const std::exception& e) {
        // Another writer held the database past the busy time-out.
        throw MigrationDatabaseException("The migration database '" + file +
                                             "' could not be locked for writing: " + e.what(),
                                         0, std::current_exception());
    }
}

} // namespace

DataAccessManager::Transaction::Transaction(DataAccessManager& manager)
    : m_manager(&manager), m_connection(&manager.ThisThread()) {
    // Only the outermost scope begins anything; an inner one just adds to the depth and shares its
    // fate.
    if (m_connection->Depth == 0) {
        if (m_connection->Held.Active) {
            if (m_connection->Held.Lost) {
                manager.SettleHeld(*m_connection); // throws: nothing is stored past a gap
            }
            // Begun in the database only when a statement it runs cannot be held.
            m_connection->Held.Recording = true;
            m_connection->Held.Current.clear();
        } else if (m_connection->Batch.Active) {
            manager.BeginPart(*m_connection);
        } else {
            BeginImmediate(m_connection->Db, manager.m_settings.FilePath);
        }
        // Cleared for a new outermost scope only. An inner scope must leave it alone, or it would
        // hide the failure of an earlier sibling.
        m_connection->RollbackOnly = false;
    }
    // Counted last: if beginning fails, the constructor throws, the destructor does not run, and
    // the depth is still right.
    ++m_connection->Depth;
}

// For an inner scope this only lowers the depth; its changes last only if the outermost scope
// commits. A second call does nothing.
void DataAccessManager::Transaction::Commit() {
    if (m_done) {
        return;
    }
    if (m_connection->Depth == 1) {
        auto& held = m_connection->Held;
        if (held.Recording) {
            // The scope is marked as ended before the risky work, so a throw from here on does not
            // make the destructor lower the depth a second time.
            m_done = true;
            m_connection->Depth = 0;
            held.Recording = false;
            if (m_connection->RollbackOnly) {
                held.Current.clear();
                throw MigrationDatabaseException(
                    "A step inside this transaction failed, so nothing of it was stored.", 0);
            }
            // A part that wrote nothing is not counted, so read-only or empty transactions do not
            // bring the next flush closer.
            if (!held.Current.empty()) {
                if (held.Writes.empty()) {
                    // The age is measured from the first part held since the last flush, which
                    // bounds how long the oldest write waits once further parts commit.
                    held.Oldest = std::chrono::steady_clock::now();
                }
                std::move(held.Current.begin(), held.Current.end(), std::back_inserter(held.Writes));
                held.Current.clear();
                ++held.Parts;
            }
            // With a limit of 3 parts, the third commit writes all three at once; an earlier
            // commit does so if the oldest part has already waited for the interval. MaxParts is
            // at least 1, so zero parts never reach the limit.
            if (held.Parts >= held.MaxParts ||
                (held.Parts > 0 && std::chrono::steady_clock::now() - held.Oldest >= held.Interval)) {
                m_manager->FlushHeld(*m_connection);
            }
            return;
        }
        if (m_connection->RollbackOnly) {
            // Ended first, so the destructor that runs after the throw does not roll back again.
            m_done = true;
            m_connection->Depth = 0;
            if (m_connection->InPart) {
                m_manager->EndPart(*m_connection, false);
            } else {
                m_connection->Db.Execute("ROLLBACK");
            }
            throw MigrationDatabaseException(
                "A step inside this transaction failed, so nothing of it was stored.", 0);
        }
        if (m_connection->InPart) {
            m_done = true;
            m_connection->Depth = 0;
            m_manager->EndPart(*m_connection, true);
            return;
        }
        // If this throws, the depth and m_done are still untouched, so the destructor treats the
        // scope as open and rolls it back.
        m_connection->Db.Execute("COMMIT");
    }
    --m_connection->Depth;
    m_done = true;
}

// Leaving without Commit means failure. The outermost scope undoes its work, and failures to do so
// are traced because a destructor must not throw.
DataAccessManager::Transaction::~Transaction() {
    if (m_done) {
        return;
    }
    --m_connection->Depth;
    if (m_connection->Depth == 0 && m_connection->Held.Recording) {
        // Nothing of a held part reached the database.
        m_connection->Held.Recording = false;
        m_connection->Held.Current.clear();
        return;
    }
    if (m_connection->Depth == 0) {
        try {
            if (m_connection->InPart) {
                m_manager->EndPart(*m_connection, false);
            } else {
                m_connection->Db.Execute("ROLLBACK");
            }
        } catch (const std::exception& e) {
            TraceManager::TraceError(std::string("rolling back the migration database failed: ") + e.what());
        }
    } else {
        // An inner scope cannot undo its own share alone, so it condemns the whole transaction,
        // and the outermost Commit will refuse.
        m_connection->RollbackOnly = true;
    }
}

// --- commit batches --------------------------------------------------------------------

void DataAccessManager::CheckBatch(Connection& connection) {
    auto& batch = connection.Batch;
    // SQLite is back in autocommit mode although the batch believes its transaction is open, so
    // that transaction must have ended without the batch's doing.
    if (batch.Open && sqlite3_get_autocommit(connection.Db.Handle()) != 0) {
        // The database rolled the whole transaction back itself (an I/O error, a full disk, an
        // interrupted statement): its parts are gone.
        batch.Open = false;
        batch.Lost = true;
        // Records the last moment whose changes are known to be stored; whatever the batch did
        // after it has to be made again.
        batch.LostSince = batch.Committed;
        connection.Marks.Clear();
    }
    if (batch.Lost) {
        throw MigrationDatabaseException("The migration database '" + m_settings.FilePath +
                                             "' lost the changes stored since its last commit, so nothing "
                                             "more is stored now; run again to make them anew.",
                                         0);
    }
}

// Abandons the whole batch, including parts that had already ended well, since they were waiting
// for the same commit.
void DataAccessManager::LoseBatch(Connection& connection) {
    auto& batch = connection.Batch;
    batch.Lost = true;
    batch.LostSince = batch.Committed;
    connection.InPart = false;
    connection.Marks.Clear();
    // SQLite may already have rolled back by itself, and a ROLLBACK without a transaction would be
    // an error.
    if (batch.Open && sqlite3_get_autocommit(connection.Db.Handle()) == 0) {
        try {
            connection.Db.Execute("ROLLBACK");
        } catch (const std::exception& e) {
            TraceManager::TraceError(std::string("rolling back the migration database failed: ") + e.what());
        }
    }
    batch.Open = false;
}

// The first part after a commit opens the real transaction and starts the interval. Later parts
// add only a savepoint, so many small transactions share one commit.
void DataAccessManager::BeginPart(Connection& connection) {
    CheckBatch(connection);
    auto& batch = connection.Batch;
    if (!batch.Open) {
        BeginImmediate(connection.Db, m_settings.FilePath);
        batch.Open = true;
        batch.Parts = 0;
        batch.Began = std::chrono::steady_clock::now();
    }
    try {
        connection.Run(Connection::SavepointPart);
    } catch (const std::exception& e) {
        Fail("opening a part of a batch", e);
    }
    connection.InPart = true;
}

void DataAccessManager::EndPart(Connection& connection, bool keep) {
    auto& batch = connection.Batch;
    connection.InPart = false;
    try {
        if (!keep) {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place, so the release
            // below is needed in both cases.
            connection.Run(Connection::RollbackPart);
        }
        connection.Run(Connection::ReleasePart);
    } catch (const std::exception& e) {
        // If a savepoint cannot be ended, it is unclear what the transaction contains, so the
        // whole batch is given up.
        LoseBatch(connection);
        Fail(keep ? "ending a part of a batch" : "rolling back a part of a batch", e);
    }
    // The marks follow the part: they are told whether it was kept, just as the database was, so a
    // rolled back part does not leave its mark to be stored.
    connection.Marks.EndPart(keep);
    if (keep) {
        ++batch.Parts;
    }
    // A part that outlived its CommitBatch finds Active cleared and commits at once, because
    // nobody else will. The interval is checked for a rolled back part too, since earlier parts
    // may be waiting.
    if (!batch.Active || batch.Parts >= batch.MaxParts ||
        std::chrono::steady_clock::now() - batch.Began >= batch.Interval) {
        CommitOpenBatch(connection);
    }
}

void DataAccessManager::CommitOpenBatch(Connection& connection) {
    auto& batch = connection.Batch;
    if (!batch.Open) {
        return;
    }
    CheckBatch(connection);
    try {
        // The marks are written in the same transaction just before COMMIT, so they become visible
        // together with the changes they describe, or not at all.
        StoreBatchMarks(connection);
    } catch (...) {
        LoseBatch(connection);
        throw;
    }
    try {
        connection.Db.Execute("COMMIT");
    } catch (const std::exception& e) {
        const int parts = batch.Parts;
        LoseBatch(connection);
        Fail("committing " + std::to_string(parts) + " parts of a batch", e);
    }
    batch.Open = false;
    batch.Parts = 0;
    // Moved forward only after a successful COMMIT, because LostSince is taken from it.
    batch.Committed = std::chrono::system_clock::now();
}

void DataAccessManager::StoreBatchMarks(Connection& connection) {
    for (const auto& [key, mark] : connection.Marks.Kept()) {
        std::vector<SqlParameter> parameters = {SqlParameter::Text("SessionId", key.first),
                                                SqlParameter::Text("Name", key.second),
                                                SqlParameter::Text("Value", mark.Value)};
        // A mark that had a stored value is replaced with that value as the expected one; a mark
        // without one is added as new.
        if (mark.Committed) {
            parameters.push_back(SqlParameter::Text("Expected", *mark.Committed));
        }
        // Any count but 1 is taken to mean that the stored mark is not the one this batch started
        // from. The value found is read for the error, and the throw makes CommitOpenBatch give up
        // the batch.
        if (ExecuteNonQueryOn(
                connection, mark.Committed ? Statements::ReplaceHighWaterMark : Statements::AddHighWaterMark,
                parameters) != 1) {
            std::optional<std::string> stored;
            ForEachRowOn(connection, Statements::GetHighWaterMark,
                         {SqlParameter::Text("SessionId", key.first), SqlParameter::Text("Name", key.second)},
                         [&](const SqlRow& row) {
                             stored = row.Text(0);
                             return false;
                         });
            throw HighWaterMarkMoved(key.first, key.second, mark.Committed, stored);
        }
    }
    connection.Marks.Clear();
}

bool DataAccessManager::StoreMarkAtBatchCommit(const std::string& sessionId, const std::string& name,
                                               const std::optional<std::string>& expected,
                                               const std::string& value) {
    Connection& connection = ThisThread();
    // False means that nothing was taken over: no batch transaction is open to carry the mark, so
    // the caller has to store it another way.
    if (!connection.Batch.Open || connection.Batch.Lost) {
        return false;
    }
    // The expected value is compared with what the batch knows, not with the database, so a
    // mismatch is reported at once together with the value that is waiting.
    if (!connection.Marks.Store({sessionId, name}, expected, value, connection.InPart)) {
        const std::string* waiting = connection.Marks.Waiting({sessionId, name});
        throw HighWaterMarkMoved(sessionId, name, expected,
                                 waiting ? std::optional<std::string>(*waiting) : std::nullopt);
    }
    return true;
}

std::optional<std::string> DataAccessManager::MarkAwaitingBatchCommit(const std::string& sessionId,
                                                                      const std::string& name) {
    const std::string* waiting = ThisThread().Marks.Waiting({sessionId, name});
    return waiting ? std::optional<std::string>(*waiting) : std::nullopt;
}

DataAccessManager::CommitBatch::CommitBatch(DataAccessManager& manager, int parts,
                                            std::chrono::milliseconds interval)
    : m_manager(manager), m_connection(&manager.ThisThread()) {
    auto& batch = m_connection->Batch;
    // A batch begun inside a transaction could not control that transaction's commit, and two
    // batches on one thread would share this state.
    if (m_connection->Depth != 0 || batch.Active) {
        throw MigrationException(
            "A commit batch must begin outside any transaction of the migration database "
            "and alone on its thread.");
    }
    // Starts from a blank state, which also forgets a loss recorded by an earlier batch. No
    // transaction is opened until the first part begins.
    batch = Connection::BatchState{};
    batch.Active = true;
    batch.MaxParts = std::max(1, parts);
    batch.Interval = interval;
    // Until the first commit, a loss is dated from the start of the batch.
    batch.Committed = std::chrono::system_clock::now();
}

DataAccessManager::CommitBatch::~CommitBatch() {
    if (!m_connection->Batch.Active) {
        return;
    }
    if (m_connection->Depth != 0) {
        // A part is still open: it commits the batch when it ends.
        m_connection->Batch.Active = false;
        return;
    }
    try {
        // Commits what is pending even when the scope is left by an exception. A caller who must
        // know of a failure calls Commit itself, because here it is only traced.
        Commit();
    } catch (const std::exception& e) {
        TraceManager::TraceError(e.what());
    }
}

void DataAccessManager::CommitBatch::Commit() {
    auto& batch = m_connection->Batch;
    if (!batch.Active) {
        return;
    }
    if (m_connection->Depth != 0) {
        throw MigrationException("A commit batch cannot commit inside one of its parts.");
    }
    // Cleared before anything can fail, so the batch counts as ended whatever happens, and the
    // destructor does not try a second commit.
    batch.Active = false;
    const bool lost = batch.Lost;
    // The refusal ends with the batch, so the thread can store again afterwards; LostSince stays
    // readable.
    batch.Lost = false;
    if (lost) {
        throw MigrationDatabaseException("The migration database '" + m_manager.m_settings.FilePath +
                                             "' lost the changes of a batch before its commit.",
                                         0);
    }
    m_manager.CommitOpenBatch(*m_connection);
}

std::optional<std::chrono::system_clock::time_point> DataAccessManager::CommitBatch::LostSince() const {
    return m_connection->Batch.LostSince;
}

// --- held writes -----------------------------------------------------------------------

bool DataAccessManager::HoldWrite(Connection& connection, std::string_view statement,
                                  const std::vector<SqlParameter>& parameters) {
    auto& held = connection.Held;
    // Only a listed statement inside a recording transaction is held. Others run at once, and for
    // them ForEachRowOn first settles what is waiting.
    if (!held.Recording || held.Lost || connection.Depth == 0 || !detail::CanBeHeld(statement)) {
        return false;
    }
    // A wrong name or parameter fails here, where its caller can tell, not when written.
    try {
        // Preparing the statement now finds an unknown name or bad SQL early, and supplies the
        // parameter names to check against. Nothing is run.
        const auto& names = Prepared(connection, statement).Parameters;
        for (const auto& parameter : parameters) {
            if (std::find(names.begin(), names.end(), parameter.Name) == names.end()) {
                throw MigrationDatabaseException("The statement '" + std::string(statement) +
                                                     "' has no parameter '" + parameter.Name + "'.",
                                                 0);
            }
        }
        if (parameters.size() != names.size()) {
            throw MigrationDatabaseException(
                "The statement '" + std::string(statement) + "' was run without all its parameters.", 0);
        }
    } catch (const std::exception& e) {
        // Even if the caller catches the error and goes on, the outermost Commit refuses, so the
        // part is never stored with this write left out.
        connection.RollbackOnly = true;
        Fail(statement, e);
    }
    held.Current.push_back({std::string(statement), parameters});
    return true;
}

// Brings the database up to date before a statement that cannot be held. Between transactions it
// writes the finished parts; inside a recording part it also turns that part into a real
// transaction. Once that has happened, later calls in the same part find nothing to do.
void DataAccessManager::SettleHeld(Connection& connection) {
    auto& held = connection.Held;
    if (!held.Active) {
        return;
    }
    // Checked before Past, so a PastHeldWrites scope does not get round the refusal after a loss.
    if (held.Lost) {
        throw MigrationDatabaseException("The migration database '" + m_settings.FilePath +
                                             "' could not store the bookkeeping it held, so nothing more "
                                             "is stored now; the next run makes it again.",
                                         0);
    }
    // Inside a PastHeldWrites scope the statement runs without the held writes, and so does not
    // see them in the database.
    if (held.Past > 0) {
        return;
    }
    if (held.Recording) {
        // The open part needs the database: what was held before it is written first, on its
        // own, so this part can still roll back alone; then the part begins for real.
        std::vector<HeldWrite> current = std::move(held.Current);
        held.Current.clear();
        // From here the open scope counts as an ordinary transaction, so its Commit sends a real
        // COMMIT. FlushHeld has to come before BeginImmediate, because it opens a transaction of
        // its own and SQLite does not nest them.
        held.Recording = false;
        FlushHeld(connection);
        BeginImmediate(connection.Db, m_settings.FilePath);
        try {
            RunWrites(connection, current);
        } catch (...) {
            // The part's earlier writes are incomplete, so it must not commit even if the caller
            // swallows the error.
            connection.RollbackOnly = true;
            throw;
        }
        return;
    }
    if (held.Parts > 0 && connection.Depth == 0) {
        FlushHeld(connection);
    }
}

// Replays the writes in their original order inside a transaction the caller has begun. It uses
// Prepared and Bind directly, because ForEachRowOn would call SettleHeld again.
void DataAccessManager::RunWrites(Connection& connection, const std::vector<HeldWrite>& writes) {
    for (const auto& write : writes) {
        auto& prepared = Prepared(connection, write.Statement);
        struct Reset {
            CachedStatement& P;
            ~Reset() {
                P.Statement.Reset();
                // Bind takes texts without a copy: none may outlive the held write.
                sqlite3_clear_bindings(P.Statement.Handle());
            }
        } reset{prepared};
        try {
            Bind(prepared, write.Statement, write.Parameters);
            // Steps to the end and ignores any rows; the original caller was already told 0 and
            // expects no result.
            while (prepared.Statement.Step()) {
            }
        } catch (const std::exception& e) {
            Fail(write.Statement, e);
        }
    }
}

// Writes all held parts in one transaction, so they are stored together or not at all.
void DataAccessManager::FlushHeld(Connection& connection) {
    auto& held = connection.Held;
    if (held.Parts == 0) {
        return;
    }
    // The list is taken out and the counters cleared before writing, so a failed flush is not
    // tried again with the same writes.
    std::vector<HeldWrite> writes = std::move(held.Writes);
    const int parts = held.Parts;
    held.Writes.clear();
    held.Parts = 0;
    try {
        BeginImmediate(connection.Db, m_settings.FilePath);
        try {
            RunWrites(connection, writes);
            connection.Db.Execute("COMMIT");
        } catch (...) {
            // Rolls back only if SQLite has not done so itself; the original error is then passed
            // on.
            if (sqlite3_get_autocommit(connection.Db.Handle()) == 0) {
                connection.Db.Execute("ROLLBACK");
            }
            throw;
        }
    } catch (const std::exception& e) {
        // The callers of these writes were told long ago that their parts had committed. From now
        // on SettleHeld refuses every further statement, so nothing is stored past the gap.
        held.Lost = true;
        Fail("writing " + std::to_string(parts) + " held parts", e);
    }
}

DataAccessManager::HeldWrites::HeldWrites(DataAccessManager& manager, int parts,
                                          std::chrono::milliseconds interval)
    : m_manager(manager), m_connection(&manager.ThisThread()) {
    auto& held = m_connection->Held;
    // The outermost scope decides how to store its work when it begins, so the mode must not
    // change under an open transaction or batch.
    if (m_connection->Depth != 0 || held.Active || m_connection->Batch.Active) {
        throw MigrationException("Held writes must begin outside any transaction and commit batch of the "
                                 "migration database, alone on their thread.");
    }
    held = Connection::HeldState{};
    held.Active = true;
    // At least one part, so a limit of 0 or less writes each part when it commits.
    held.MaxParts = std::max(1, parts);
    held.Interval = interval;
}

DataAccessManager::HeldWrites::~HeldWrites() {
    auto& held = m_connection->Held;
    try {
        // After a loss nothing more may be written, and with a transaction open no second one can
        // begin. In both cases the reset below discards what is still held.
        if (!held.Lost && m_connection->Depth == 0) {
            m_manager.FlushHeld(*m_connection);
        }
    } catch (const std::exception& e) {
        TraceManager::TraceError(e.what());
    }
    held = Connection::HeldState{};
}

void DataAccessManager::HeldWrites::Flush() {
    if (m_connection->Depth != 0) {
        throw MigrationException("Held writes cannot be written inside a transaction.");
    }
    // Throws if an earlier write was lost, and normally writes everything itself. The call after
    // it then finds no parts, but it does the work inside a PastHeldWrites scope, where SettleHeld
    // returns early.
    m_manager.SettleHeld(*m_connection);
    m_manager.FlushHeld(*m_connection);
}

// The commit of a part is otherwise the moment when the age is checked, so a thread that goes
// quiet calls this to keep its last parts from waiting. With an interval of 500 ms, a part held
// 600 ms ago is written and one held 200 ms ago stays.
void DataAccessManager::HeldWrites::FlushIfDue() {
    const auto& held = m_connection->Held;
    if (held.Parts > 0 && std::chrono::steady_clock::now() - held.Oldest >= held.Interval) {
        Flush();
    }
}

int DataAccessManager::HeldWrites::HeldParts() const {
    return m_connection->Held.Parts;
}

DataAccessManager::PastHeldWrites::PastHeldWrites(DataAccessManager& manager)
    : m_connection(&manager.ThisThread()) {
    // A counter rather than a flag, so that nested scopes work and held writes are settled again
    // only after the last one closes.
    ++m_connection->Held.Past;
}

DataAccessManager::PastHeldWrites::~PastHeldWrites() {
    --m_connection->Held.Past;
}

// --- session reset ---------------------------------------------------------------------

bool DataAccessManager::IsDecimalChangeName(std::string_view groupName) {
    // The emptiness test is needed because all_of is true for an empty range. "1204" passes, while
    // "12a" and "-5" do not.
    return !groupName.empty() &&
           std::all_of(groupName.begin(), groupName.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DataAccessManager::ResetSession(const std::string& sessionId, const std::string& markName,
                                    const std::string& secondMarkName, const ChangeNameTest& isChangeName) {
    // The check, the removal and both marks share one transaction, so an exception on the way
    // leaves the session as it was.
    Transaction transaction(*this);
    const auto session = SqlParameter::Text("SessionId", sessionId);
    const auto intent = ExecuteReader(Statements::ResetOpenIntent, {session});
    // Checked before anything is changed: removing the record of a check-in that may already have
    // landed would lose the means to settle it.
    if (!intent.Rows.empty()) {
        throw MigrationException("The session " + sessionId + " has a check-in of change group " +
                                 intent.Rows[0].Text(0) + " (" + intent.Rows[0].Text(1) +
                                 ") that may have landed. Run the session once first, so that it settles "
                                 "that check-in; nothing was reset.");
    }
    // The newest processed group named by a change number names the last migrated change.
    std::string lastMigrated;
    bool haveLast = false;
    ForEachRow(Statements::ResetProcessedGroups, {session}, [&](const SqlRow& row) {
        // Groups with other names are passed over and the first match ends the query. If the rows
        // are "label-a", "118" and "117" and the test accepts digits, "118" is taken.
        if (!isChangeName(row.Text(0))) {
            return true;
        }
        lastMigrated = row.Text(0);
        haveLast = true;
        return false;
    });
    int removed =
        ExecuteNonQuery(Statements::ResetRemoveUnfinished, {SqlParameter::Text("SessionId", sessionId)});
    for (const std::string* mark : {&markName, &secondMarkName}) {
        // An empty name means that the caller has no such mark, so one or both may be left out.
        if (mark->empty()) {
            continue;
        }
        // Both marks go back to the last migrated change. If no processed group is named by a
        // change, they are deleted instead of being set to an empty value.
        if (haveLast) {
            ExecuteNonQuery(Statements::SetHighWaterMark,
                            {SqlParameter::Text("SessionId", sessionId), SqlParameter::Text("Name", *mark),
                             SqlParameter::Text("Value", lastMigrated)});
        } else {
            ExecuteNonQuery(Statements::DeleteHighWaterMark,
                            {SqlParameter::Text("SessionId", sessionId), SqlParameter::Text("Name", *mark)});
        }
    }
    transaction.Commit();
    return removed;
}

} // namespace vantrel::toolkit
