#pragma once

#include "platform/core/Sqlite.h"
#include "platform/toolkit/MigrationException.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace vantrel::toolkit {

// A failure of the migration database: names the statement (or step) and keeps the
// database's own message and code.
class MigrationDatabaseException : public MigrationException {
public:
    MigrationDatabaseException(const std::string& message, int code, std::exception_ptr inner = nullptr)
        : MigrationException(message, std::move(inner)), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

// The three parameter types the statements take (the names of the server types they stand for).
enum class SqlType { NVarChar, Int, Bit };

// A value read from or bound to a statement.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct SqlParameter {
    std::string Name; // as in the statement, without the ':'
    SqlType Type = SqlType::NVarChar;
    SqlValue Value;

    static SqlParameter Text(std::string name, std::string_view value);
    static SqlParameter Int(std::string name, std::int64_t value);
    static SqlParameter Bit(std::string name, bool value);
    static SqlParameter Null(std::string name, SqlType type);
};

// One row of a result, by column index or name.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<SqlValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    std::size_t Size() const { return m_values.size(); }
    const SqlValue& operator[](std::size_t index) const { return m_values.at(index); }
    const SqlValue& operator[](std::string_view column) const;
    bool IsNull(std::size_t index) const {
        return std::holds_alternative<std::monostate>(m_values.at(index));
    }
    // Integers read as such; text that holds a whole number also reads as one; null reads as 0.
    std::int64_t Int64(std::size_t index) const;
    int Int(std::size_t index) const { return static_cast<int>(Int64(index)); }
    int Int(std::string_view column) const { return static_cast<int>(Int64(column)); }
    // Any value as text (null as "").
    std::string Text(std::size_t index) const;
    std::int64_t Int64(std::string_view column) const;
    std::string Text(std::string_view column) const;

    const std::vector<std::string>& Columns() const {
        static const std::vector<std::string> none;
        return m_columns ? *m_columns : none;
    }

private:
    std::size_t IndexOf(std::string_view column) const;
    std::shared_ptr<const std::vector<std::string>> m_columns;
    std::vector<SqlValue> m_values;
};

// A whole result, read to the end.
struct SqlResult {
    std::vector<std::string> Columns;
    std::vector<SqlRow> Rows;
};

// A LIKE pattern that matches `text` anywhere, with its own '%', '_' and backslash taken literally
// (the statements that take one escape with a backslash).
std::string LikeContains(std::string_view text);

// Where the migration database is: the configuration's database element, resolved.
struct DatabaseSettings {
    std::string Provider = "sqlite"; // "sqlite" (built in); "postgresql" is reserved
    std::string Server;              // server name as the file gives it (not used by sqlite)
    std::string Name;                // database name
    std::string ConnectionString;    // as the file gives it
    std::string FilePath;            // sqlite: the database file, absolute
};

// Resolves a configuration's database element against the configuration's folder. For
// sqlite the file is the connection string's "File" keyword (absolute or relative to the
// folder), else the file-safe database name plus ".db" in the folder, else "migration.db"
// there. "Data Source" names a server, as it does for a database server, never a file. The
// connection string is read by ConnectionStringBuilder; one that does not parse throws
// ConnectionStringException.
DatabaseSettings ResolveDatabaseSettings(std::string provider, std::string server, std::string name,
                                         std::string connectionString,
                                         const std::string& configurationFolder);

// The migration database. Every query is a named, parameterised statement of this layer
// (see MigrationStatements.h); no SQL is ever built from outside text. Each thread gets its
// own connection, opened on first use and closed when the thread ends or with the manager,
// whichever comes first, so a long-lived host does not gather connections of ended threads.
class DataAccessManager {
    struct Connection;
    struct ConnectionTable;
    struct CachedStatement;

public:
    explicit DataAccessManager(DatabaseSettings settings);
    virtual ~DataAccessManager();
    DataAccessManager(const DataAccessManager&) = delete;
    DataAccessManager& operator=(const DataAccessManager&) = delete;

    // The process's migration database, set up from the loaded configuration (or by a tool).
    static std::shared_ptr<DataAccessManager> Current();
    static void SetCurrent(std::shared_ptr<DataAccessManager> manager);

    virtual std::string ConnectionString() const { return m_settings.ConnectionString; }
    virtual std::string DatabaseName() const { return m_settings.Name; }
    const DatabaseSettings& Settings() const { return m_settings; }

    // Whether the database exists and carries this system's schema.
    bool DoesDbExist() const;
    // Creates the tables, indexes and schema version when missing; safe to call every run.
    // With `dropExisting`, every table of the schema is dropped first (all data is lost).
    // A database of an older version is upgraded in place (its data kept); one written by a
    // newer schema version is refused.
    void CreateSchema(bool dropExisting = false);
    int SchemaVersion();
    // 2: the engine's CheckinIntent table; 3: its MigrationRun and CheckinPassedOver tables.
    static constexpr int CurrentSchemaVersion = 3;

    // This thread's connection.
    core::SqliteDatabase& GetSqlConnection();
    // Connections open now (one per thread that used the manager and still runs).
    std::size_t OpenConnections() const;

    // Runs a named statement; returns the number of rows it changed.
    int ExecuteNonQuery(std::string_view statement, const std::vector<SqlParameter>& parameters = {});
    SqlResult ExecuteReader(std::string_view statement, const std::vector<SqlParameter>& parameters = {});
    // Streams the rows of a named statement; return false from `row` to stop early.
    void ForEachRow(std::string_view statement, const std::vector<SqlParameter>& parameters,
                    const std::function<bool(const SqlRow&)>& row);
    // Runs a named insert of one row and returns the key the database gave it (no RETURNING
    // clause: an ephemeral result table per row was a fair part of saving a change group).
    std::int64_t ExecuteInsert(std::string_view statement, const std::vector<SqlParameter>& parameters);
    // Runs a named insert of `rows` rows and returns the key of the last: the rows of one insert
    // take consecutive keys, the first `rows - 1` below it.
    std::int64_t ExecuteInsert(std::string_view statement, const std::vector<SqlParameter>& parameters,
                               int rows);
    // The first column of the first row, or nullopt without a row.
    std::optional<SqlValue> ExecuteScalar(std::string_view statement,
                                          const std::vector<SqlParameter>& parameters = {});

    // A statement that runs longer than this is interrupted and fails (0 = no limit).
    std::chrono::seconds CommandTimeout() const { return m_commandTimeout; }
    void SetCommandTimeout(std::chrono::seconds timeout) { m_commandTimeout = timeout; }

    // A transaction on this thread's connection. Transactions nest: only the outermost one
    // begins and commits; an inner one that is not committed makes the outer one roll back.
    class Transaction {
    public:
        explicit Transaction(DataAccessManager& manager);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        DataAccessManager* m_manager;
        Connection* m_connection;
        bool m_done = false;
    };

    // Group commit for work that is made again when it is lost: inside its scope this thread's
    // outermost transactions become parts of one longer transaction, each behind a savepoint, so
    // a part that fails still rolls back alone and the parts before it stay. The longer one
    // commits after `parts` of them, or once it has been open for `interval`, at the end of a part,
    // and when the scope ends. A crash loses the parts since the last commit, whole and in order:
    // the analysis uses it, since its high-water mark moves with its groups and the lost changes
    // are analysed again. Once the longer transaction is lost (a failed commit, or the database
    // rolled it back), every later part on this thread fails, so nothing can be stored after a
    // gap. Must be opened outside any transaction; one per thread at a time.
    class CommitBatch {
    public:
        static constexpr int DefaultParts = 128;
        static constexpr std::chrono::milliseconds DefaultInterval{1000};

        explicit CommitBatch(DataAccessManager& manager, int parts = DefaultParts,
                             std::chrono::milliseconds interval = DefaultInterval);
        // Commits what is open; a failure is traced (call Commit to see it).
        ~CommitBatch();
        CommitBatch(const CommitBatch&) = delete;
        CommitBatch& operator=(const CommitBatch&) = delete;
        // Commits the parts done so far and ends the batch.
        void Commit();
        // Once the batch lost its open transaction: the time of its last commit (or of its start),
        // since when nothing it stored is kept. Nullopt while nothing is lost.
        std::optional<std::chrono::system_clock::time_point> LostSince() const;

    private:
        DataAccessManager& m_manager;
        Connection* m_connection;
    };

    // Write-behind for the migration's bookkeeping, which crash recovery can make again from
    // the target: inside its scope, this thread's outermost transactions that consist only of
    // blind writes (detail::CanBeHeld: history rows, status and action-state updates, session
    // variables, the run row) are kept in memory instead of run, and written together in one
    // short transaction after `parts` of them, once the oldest has waited `interval` (checked
    // when a part ends and at FlushIfDue), at Flush and when the scope ends. Any other statement
    // of the thread writes them first (a read sees them; a write is ordered after them), unless
    // run under PastHeldWrites. A held write reports no changed row. No write lock is held
    // between the writes, so other sessions' writers never wait on a held batch. A crash loses
    // the held parts, whole and in order; a failed write loses them too, and every later
    // statement of the thread then fails until the scope ends, so nothing is stored past a gap.
    // Must be opened outside any transaction and any commit batch; one per thread at a time.
    class HeldWrites {
    public:
        static constexpr int DefaultParts = 128;
        static constexpr std::chrono::milliseconds DefaultInterval{1000};

        explicit HeldWrites(DataAccessManager& manager, int parts = DefaultParts,
                            std::chrono::milliseconds interval = DefaultInterval);
        // Writes what is held; a failure is traced (call Flush to see it).
        ~HeldWrites();
        HeldWrites(const HeldWrites&) = delete;
        HeldWrites& operator=(const HeldWrites&) = delete;
        // Writes the held parts now, in one transaction.
        void Flush();
        // Flushes when the oldest held part has waited the interval.
        void FlushIfDue();
        // Parts held now (written by none of the database's connections yet).
        int HeldParts() const;

    private:
        DataAccessManager& m_manager;
        Connection* m_connection;
    };

    // A read on this thread that need not see the held writes (the caller vouches it reads none
    // of their rows: the next group's row and actions): it runs without writing them first.
    class PastHeldWrites {
    public:
        explicit PastHeldWrites(DataAccessManager& manager);
        ~PastHeldWrites();
        PastHeldWrites(const PastHeldWrites&) = delete;
        PastHeldWrites& operator=(const PastHeldWrites&) = delete;

    private:
        Connection* m_connection;
    };

    // High-water marks inside this thread's open commit batch: a mark is stored once, just before
    // the batch commits and in its transaction, with the value of the last part kept (a part that
    // rolls back takes its value with it), in place of a write by every part. The one write still
    // compares with what the database held when the batch first stored the mark. False when no
    // batch is open on this thread: the caller stores the mark at once. MigrationException when
    // `expected` is not the value the batch holds for the mark.
    bool StoreMarkAtBatchCommit(const std::string& sessionId, const std::string& name,
                                const std::optional<std::string>& expected, const std::string& value);
    // The value this thread's open batch stores for the mark when it commits, if any.
    std::optional<std::string> MarkAwaitingBatchCommit(const std::string& sessionId, const std::string& name);

    // Whether a group name is a change number of the session's converter (label and tag groups
    // have other names).
    using ChangeNameTest = std::function<bool(std::string_view groupName)>;
    // Decimal digits only: a changeset or revision number.
    static bool IsDecimalChangeName(std::string_view groupName);

    // Removes every unfinished change group of a session (with its actions) and sets the two
    // named high-water marks (empty names are skipped) back to the name of the session's last
    // processed group that `isChangeName` accepts (label and tag groups are passed over), so that
    // the next analysis starts after the last migrated change; without one the marks are deleted.
    // Returns the number of change groups removed. One transaction. Refused (MigrationException,
    // nothing changed) while the session's check-in intent names a group that exists and is not
    // processed: that check-in may have landed, and recovery only settles it while the group is
    // there.
    int ResetSession(const std::string& sessionId, const std::string& markName,
                     const std::string& secondMarkName,
                     const ChangeNameTest& isChangeName = &DataAccessManager::IsDecimalChangeName);

private:
    Connection& ThisThread();
    // The statement runners on a connection already looked up (each look-up takes the table's lock).
    void ForEachRowOn(Connection& connection, std::string_view statement,
                      const std::vector<SqlParameter>& parameters,
                      const std::function<bool(const SqlRow&)>& row);
    int ExecuteNonQueryOn(Connection& connection, std::string_view statement,
                          const std::vector<SqlParameter>& parameters);
    // The batch of the connection: opening a part, ending one, committing the whole.
    void BeginPart(Connection& connection);
    void EndPart(Connection& connection, bool keep);
    void CommitOpenBatch(Connection& connection);
    // The marks of the batch, in its transaction just before its commit.
    void StoreBatchMarks(Connection& connection);
    // Throws when the batch's transaction is lost (and notes it when the database rolled it back).
    void CheckBatch(Connection& connection);
    // Held writes: true when the statement was kept in the open held part; SettleHeld writes what
    // is held before a statement that is not held (the open part then runs as a transaction).
    bool HoldWrite(Connection& connection, std::string_view statement,
                   const std::vector<SqlParameter>& parameters);
    void SettleHeld(Connection& connection);
    void FlushHeld(Connection& connection);
    struct HeldWrite;
    void RunWrites(Connection& connection, const std::vector<HeldWrite>& writes);
    void LoseBatch(Connection& connection);
    CachedStatement& Prepared(Connection& connection, std::string_view statement);
    // Binds every parameter; texts without a copy, so the parameters must outlive the statement's
    // run and the caller clears the bindings when it ends.
    void Bind(CachedStatement& prepared, std::string_view statement,
              const std::vector<SqlParameter>& parameters);
    [[noreturn]] void Fail(std::string_view statement, const std::exception& failure);

    DatabaseSettings m_settings;
    std::chrono::seconds m_commandTimeout{0};
    // Per thread id, its connection. Threads hold it weakly: one that ends closes its own
    // connection, and one that ends after the manager finds the table gone.
    std::shared_ptr<ConnectionTable> m_table;
};

} // namespace vantrel::toolkit
