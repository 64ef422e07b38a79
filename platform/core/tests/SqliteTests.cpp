#include "platform/core/Sqlite.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vantrel::core {
namespace {

// A private folder per test, so tests can run in parallel.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-sqlite-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/test.db";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string m_folder;
    std::string m_path;
};

std::int64_t CountRows(SqliteDatabase& db, const std::string& table) {
    auto statement = db.Prepare("SELECT COUNT(*) FROM " + table);
    EXPECT_TRUE(statement.Step());
    return statement.ColumnInt64(0);
}

TEST_F(SqliteTest, OpensInWalModeWithForeignKeysOn) {
    SqliteDatabase db(m_path);
    auto journal = db.Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(journal.Step());
    EXPECT_EQ(journal.ColumnText(0), "wal");

    db.Execute("CREATE TABLE parent(id INTEGER PRIMARY KEY);"
               "CREATE TABLE child(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL REFERENCES parent(id));");
    auto insert = db.Prepare("INSERT INTO child(parent) VALUES (?)");
    insert.Bind(1, 42);
    try {
        insert.Step();
        FAIL() << "a dangling foreign key was accepted";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.Code() & 0xff, SQLITE_CONSTRAINT);
        EXPECT_NE(std::string(e.what()).find("INSERT INTO child"), std::string::npos) << e.what();
    }
}

TEST_F(SqliteTest, OpeningAMissingFileWithoutCreateNamesThePath) {
    try {
        SqliteDatabase db(m_folder + "/absent.db", false);
        FAIL() << "opened a database that does not exist";
    } catch (const SqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("absent.db"), std::string::npos) << e.what();
        EXPECT_EQ(e.Code() & 0xff, SQLITE_CANTOPEN);
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/absent.db"));
}

TEST_F(SqliteTest, BoundTextWithQuotesAndSemicolonsIsStoredAsData) {
    SqliteDatabase db(m_path);
    db.Execute("CREATE TABLE item(name TEXT NOT NULL)");
    db.Execute("INSERT INTO item(name) VALUES ('keep')");
    const std::string hostile[] = {
        "O'Brien",
        "x'); DROP TABLE item; --",
        "\"double\" and 'single' ; ;",
        std::string("embedded\0nul", 12),
        "Grüße, 日本",
    };
    auto insert = db.Prepare("INSERT INTO item(name) VALUES (?1)");
    for (const std::string& value : hostile) {
        insert.Bind(1, value);
        EXPECT_FALSE(insert.Step());
        insert.Reset();
    }
    EXPECT_EQ(CountRows(db, "item"), 1 + static_cast<std::int64_t>(std::size(hostile)));

    auto select = db.Prepare("SELECT COUNT(*) FROM item WHERE name = ?");
    for (const std::string& value : hostile) {
        select.Bind(1, std::string_view(value));
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.ColumnInt(0), 1) << value;
        select.Reset();
    }
    auto read = db.Prepare("SELECT name FROM item WHERE rowid = ?");
    read.Bind(1, std::int64_t{5});
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.ColumnText(0), hostile[3]);
}

TEST_F(SqliteTest, ValuesOfEveryKindRoundTrip) {
    SqliteDatabase db(m_path);
    db.Execute("CREATE TABLE v(i INTEGER, d REAL, t TEXT, b BLOB, n TEXT)");
    const std::string blob("\x00\x01\xff\x00", 4);
    auto insert = db.Prepare("INSERT INTO v VALUES (?, ?, ?, ?, ?)");
    insert.Bind(1, std::int64_t{9'007'199'254'740'993})
        .Bind(2, 2.5)
        .Bind(3, "text")
        .BindBlob(4, blob)
        .Bind(5, nullptr);
    EXPECT_FALSE(insert.Step());
    EXPECT_EQ(db.LastInsertRowId(), 1);
    EXPECT_EQ(db.Changes(), 1);

    auto select = db.Prepare("SELECT i, d, t, b, n FROM v");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnInt64(0), 9'007'199'254'740'993);
    EXPECT_DOUBLE_EQ(select.ColumnDouble(1), 2.5);
    EXPECT_EQ(select.ColumnText(2), "text");
    EXPECT_EQ(select.ColumnBlob(3), blob);
    EXPECT_TRUE(select.ColumnIsNull(4));
    EXPECT_FALSE(select.ColumnIsNull(0));
    EXPECT_FALSE(select.Step());
}

TEST_F(SqliteTest, ResetClearsBindings) {
    SqliteDatabase db(m_path);
    auto statement = db.Prepare("SELECT ?1 IS NULL");
    statement.Bind(1, 7);
    ASSERT_TRUE(statement.Step());
    EXPECT_EQ(statement.ColumnInt(0), 0);
    statement.Reset();
    ASSERT_TRUE(statement.Step());
    EXPECT_EQ(statement.ColumnInt(0), 1);
}

TEST_F(SqliteTest, TransactionRollsBackWhenAnExceptionLeavesTheScope) {
    SqliteDatabase db(m_path);
    db.Execute("CREATE TABLE item(name TEXT)");
    try {
        SqliteTransaction transaction(db);
        auto insert = db.Prepare("INSERT INTO item VALUES (?)");
        insert.Bind(1, "lost");
        insert.Step();
        throw std::runtime_error("change group failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CountRows(db, "item"), 0);

    {
        SqliteTransaction transaction(db);
        auto insert = db.Prepare("INSERT INTO item VALUES (?)");
        insert.Bind(1, "kept");
        insert.Step();
        transaction.Commit();
        EXPECT_FALSE(transaction.IsActive());
        EXPECT_THROW(transaction.Commit(), Error);
    }
    EXPECT_EQ(CountRows(db, "item"), 1);
}

TEST_F(SqliteTest, TwoConnectionsShareTheFileUnderWal) {
    SqliteDatabase writer(m_path);
    writer.Execute("CREATE TABLE item(name TEXT)");
    SqliteDatabase reader(m_path);

    SqliteTransaction transaction(writer);
    auto insert = writer.Prepare("INSERT INTO item VALUES (?)");
    insert.Bind(1, "pending");
    insert.Step();
    // Under WAL a reader is not blocked by an open write and sees only committed rows.
    EXPECT_EQ(CountRows(reader, "item"), 0);
    transaction.Commit();
    EXPECT_EQ(CountRows(reader, "item"), 1);
}

TEST_F(SqliteTest, SecondWriterGetsBusyErrorOnceTheTimeoutRunsOut) {
    SqliteDatabase first(m_path);
    first.Execute("CREATE TABLE item(name TEXT)");
    SqliteDatabase second(m_path, true, 0);
    SqliteTransaction holding(first);
    try {
        SqliteTransaction blocked(second);
        FAIL() << "two write transactions at once";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.Code() & 0xff, SQLITE_BUSY);
        EXPECT_NE(std::string(e.what()).find("BEGIN IMMEDIATE"), std::string::npos) << e.what();
    }
    // The failed begin leaves the connection ready for the next one.
    holding.Commit();
    SqliteTransaction next(second);
    EXPECT_TRUE(next.IsActive());
    next.Commit();
}

TEST_F(SqliteTest, BadSqlNamesTheStatement) {
    SqliteDatabase db(m_path);
    try {
        db.Prepare("SELEKT 1");
        FAIL();
    } catch (const SqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("SELEKT 1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    }
}

TEST_F(SqliteTest, MovedDatabaseAndStatementStayUsable) {
    SqliteDatabase original(m_path);
    original.Execute("CREATE TABLE first(name TEXT)");
    SqliteTransaction(original).Commit();
    SqliteDatabase moved(std::move(original));
    moved.Execute("CREATE TABLE item(name TEXT)");
    {
        SqliteTransaction transaction(moved);
        moved.Execute("INSERT INTO first VALUES ('kept')");
        transaction.Commit();
    }
    EXPECT_EQ(CountRows(moved, "first"), 1);
    auto statement = moved.Prepare("SELECT COUNT(*) FROM item");
    SqliteStatement other = std::move(statement);
    ASSERT_TRUE(other.Step());
    EXPECT_EQ(other.ColumnInt(0), 0);
}

} // namespace
} // namespace vantrel::core
