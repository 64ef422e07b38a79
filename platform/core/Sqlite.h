#pragma once

#include "platform/core/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::core {

// A failed SQLite call: keeps sqlite's result code and message, and names what was being done.
class SqliteError : public Error {
public:
    SqliteError(int code, const std::string& message) : Error(message), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

// The one place where a raw SQLite result code becomes an error. Success codes (OK, ROW, DONE)
// pass; anything else throws SqliteError with `what`, the code and sqlite's own message.
void CheckSqlite(int rc, sqlite3* db, std::string_view what);

class SqliteStatement;

// One connection (one per thread). Opened in WAL mode with a busy timeout and foreign keys on.
class SqliteDatabase {
public:
    static constexpr int DefaultBusyTimeoutMs = 10'000;

    explicit SqliteDatabase(const std::string& path, bool create = true,
                            int busyTimeoutMs = DefaultBusyTimeoutMs);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;

    // Runs SQL without parameters: schema and pragmas only. Values from outside go through Prepare.
    void Execute(std::string_view sql);
    SqliteStatement Prepare(std::string_view sql);

    std::int64_t LastInsertRowId();
    int Changes();
    const std::string& Path() const { return m_path; }
    sqlite3* Handle() { return m_db; }

private:
    // BEGIN, BEGIN IMMEDIATE, COMMIT and ROLLBACK run from statements prepared once per connection:
    // a store commits a few times per change, and parsing them each time was a fair part of that.
    bool ExecuteControl(std::string_view sql);
    void FinalizeControl();

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::array<sqlite3_stmt*, 4> m_control{};
};

// A prepared statement. Bind indexes start at 1, column indexes at 0.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, std::string sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, int value);
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, std::string_view value);
    SqliteStatement& Bind(int index, const std::string& value);
    SqliteStatement& Bind(int index, const char* value); // null binds NULL
    SqliteStatement& Bind(int index, std::nullptr_t);
    SqliteStatement& BindBlob(int index, std::string_view bytes);

    // Runs one step: true when a row is ready to read, false when the statement is done.
    bool Step();
    // Ready to run again, with every binding cleared.
    void Reset();

    std::int64_t ColumnInt64(int index);
    int ColumnInt(int index);
    double ColumnDouble(int index);
    std::string ColumnText(int index);
    bool ColumnIsNull(int index);
    std::string ColumnBlob(int index);
    int ColumnCount();

    sqlite3_stmt* Handle() { return m_statement; }

private:
    void CheckBind(int rc, int index);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::string m_sql;
};

// BEGIN IMMEDIATE (or DEFERRED) on construction; rolls back on destruction unless committed,
// so an exception thrown inside the scope leaves the database as it was.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db, bool immediate = true);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();
    bool IsActive() const { return m_active; }

private:
    SqliteDatabase& m_db;
    bool m_active = false;
};

} // namespace vantrel::core
