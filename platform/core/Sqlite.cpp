#include "platform/core/Sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace vantrel::core {

void CheckSqlite(int rc, sqlite3* db, std::string_view what) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    std::string message = std::string(what) + " failed (SQLite " + std::to_string(rc) + "): ";
    // The connection's message belongs to its last call, which is this one when the codes agree.
    if (db != nullptr && (sqlite3_errcode(db) & 0xff) == (rc & 0xff))
        message += sqlite3_errmsg(db);
    else
        message += sqlite3_errstr(rc);
    // Said in words that name the file: a statement's text alone does not tell the user that,
    // nor which of several databases, is broken.
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    if (file != nullptr && *file != '\0') {
        if ((rc & 0xff) == SQLITE_CORRUPT)
            message += ". The database file " + std::string(file) + " is damaged; restore it from a backup";
        else if ((rc & 0xff) == SQLITE_NOTADB)
            message += ". The file " + std::string(file) + " is not a database";
    }
    throw SqliteError(rc, message);
}

SqliteDatabase::SqliteDatabase(const std::string& path, bool create, int busyTimeoutMs) : m_path(path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite hands back a handle even on failure; it carries the message and must be closed.
        try {
            CheckSqlite(rc, m_db, "Opening the database '" + path + "'");
        } catch (...) {
            sqlite3_close(m_db);
            m_db = nullptr;
            throw;
        }
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        CheckSqlite(sqlite3_busy_timeout(m_db, busyTimeoutMs), m_db,
                    "Setting the busy timeout of '" + path + "'");
        // Switching a new file to WAL takes an exclusive lock that SQLite does not wait for with
        // its busy handler: a second process opening the file at that moment waits here instead,
        // within the same time-out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
        for (;;) {
            try {
                Execute("PRAGMA journal_mode=WAL");
                break;
            } catch (const SqliteError& failure) {
                if ((failure.Code() & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
                    throw;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Execute("PRAGMA foreign_keys=ON");
        Execute("PRAGMA synchronous=NORMAL");
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() {
    FinalizeControl();
    if (m_db != nullptr)
        sqlite3_close_v2(m_db);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path)),
      m_control(std::exchange(other.m_control, {})) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        FinalizeControl();
        if (m_db != nullptr)
            sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_control = std::exchange(other.m_control, {});
    }
    return *this;
}

namespace {

constexpr std::array<std::string_view, 4> ControlStatements = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT",
                                                               "ROLLBACK"};

} // namespace

void SqliteDatabase::FinalizeControl() {
    for (auto& statement : m_control)
        sqlite3_finalize(std::exchange(statement, nullptr));
}

bool SqliteDatabase::ExecuteControl(std::string_view sql) {
    std::size_t index = 0;
    while (index < ControlStatements.size() && ControlStatements[index] != sql)
        ++index;
    if (index == ControlStatements.size())
        return false;
    auto& statement = m_control[index];
    if (statement == nullptr) {
        const int prepared = sqlite3_prepare_v2(m_db, ControlStatements[index].data(),
                                                static_cast<int>(sql.size()), &statement, nullptr);
        if (prepared != SQLITE_OK) {
            sqlite3_finalize(std::exchange(statement, nullptr));
            CheckSqlite(prepared, m_db, "Preparing '" + std::string(sql) + "' on '" + m_path + "'");
        }
    }
    // Reset only after the check, so the connection still holds the step's message.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> resetting(statement, sqlite3_reset);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        CheckSqlite(rc, m_db, "Running '" + std::string(sql) + "' on '" + m_path + "'");
    return true;
}

void SqliteDatabase::Execute(std::string_view sql) {
    if (ExecuteControl(sql))
        return;
    // Run statement by statement through prepare so that a result row (as from a pragma) is fine.
    const std::string text(sql);
    const char* rest = text.c_str();
    while (*rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int prepared = sqlite3_prepare_v2(m_db, rest, -1, &statement, &tail);
        if (prepared != SQLITE_OK)
            CheckSqlite(prepared, m_db, "Preparing '" + std::string(rest) + "' on '" + m_path + "'");
        if (statement == nullptr) { // only whitespace or a comment was left
            rest = tail;
            continue;
        }
        // Finalised only after the check, so the connection still holds the step's message.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            CheckSqlite(rc, m_db, "Running '" + std::string(rest, tail - rest) + "' on '" + m_path + "'");
        rest = tail;
    }
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    std::string text(sql);
    const int prepared =
        sqlite3_prepare_v2(m_db, text.data(), static_cast<int>(text.size()), &statement, &tail);
    if (prepared != SQLITE_OK)
        CheckSqlite(prepared, m_db, "Preparing '" + text + "' on '" + m_path + "'");
    if (statement == nullptr)
        throw SqliteError(SQLITE_MISUSE, "Preparing '" + text + "' on '" + m_path + "' failed: no statement");
    return SqliteStatement(m_db, statement, std::move(text));
}

std::int64_t SqliteDatabase::LastInsertRowId() {
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::Changes() {
    return sqlite3_changes(m_db);
}

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement, std::string sql)
    : m_db(db), m_statement(statement), m_sql(std::move(sql)) {}

SqliteStatement::~SqliteStatement() {
    if (m_statement != nullptr)
        sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr)),
      m_sql(std::move(other.m_sql)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        if (m_statement != nullptr)
            sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void SqliteStatement::CheckBind(int rc, int index) {
    // The message is built only on failure: binds run in the tightest loops.
    if (rc != SQLITE_OK)
        CheckSqlite(rc, m_db, "Binding parameter " + std::to_string(index) + " of '" + m_sql + "'");
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    CheckBind(sqlite3_bind_int64(m_statement, index, value), index);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, int value) {
    CheckBind(sqlite3_bind_int(m_statement, index, value), index);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    CheckBind(sqlite3_bind_double(m_statement, index, value), index);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view value) {
    CheckBind(
        sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        index);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value) {
    return Bind(index, std::string_view(value));
}

SqliteStatement& SqliteStatement::Bind(int index, const char* value) {
    if (value == nullptr)
        return Bind(index, nullptr);
    return Bind(index, std::string_view(value));
}

SqliteStatement& SqliteStatement::Bind(int index, std::nullptr_t) {
    CheckBind(sqlite3_bind_null(m_statement, index), index);
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
    // A zero-length blob with a null pointer would bind NULL; keep it an empty blob.
    static const char empty = 0;
    CheckBind(sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                                  SQLITE_TRANSIENT),
              index);
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement reusable; the step's own code is what gets reported.
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_statement);
    throw SqliteError(rc, "Running '" + m_sql + "' failed (SQLite " + std::to_string(rc) + "): " + message);
}

void SqliteStatement::Reset() {
    // reset returns the last step's error again; that was already reported by Step.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::int64_t SqliteStatement::ColumnInt64(int index) {
    return sqlite3_column_int64(m_statement, index);
}

int SqliteStatement::ColumnInt(int index) {
    return sqlite3_column_int(m_statement, index);
}

double SqliteStatement::ColumnDouble(int index) {
    return sqlite3_column_double(m_statement, index);
}

std::string SqliteStatement::ColumnText(int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    if (text == nullptr)
        return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
}

bool SqliteStatement::ColumnIsNull(int index) {
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::string SqliteStatement::ColumnBlob(int index) {
    const void* blob = sqlite3_column_blob(m_statement, index);
    if (blob == nullptr)
        return {};
    return std::string(static_cast<const char*>(blob),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
}

int SqliteStatement::ColumnCount() {
    return sqlite3_column_count(m_statement);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db, bool immediate) : m_db(db) {
    m_db.Execute(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    m_active = true;
}

SqliteTransaction::~SqliteTransaction() {
    if (!m_active)
        return;
    // A destructor must not throw; a failed rollback leaves sqlite to roll back on close.
    sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    if (!m_active)
        throw Error("Committing a transaction on '" + m_db.Path() + "' that is no longer active");
    m_db.Execute("COMMIT");
    m_active = false;
}

} // namespace vantrel::core
