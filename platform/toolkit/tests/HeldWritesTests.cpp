// Held writes: a part's blind writes wait in memory and reach the file together, every read of
// the thread sees them first, a part that fails leaves nothing, a statement that cannot be held
// runs its part for real after the parts before it, and a failed write stores nothing after it.
#include "TestSupport.h"

#include "platform/toolkit/MigrationStatements.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

constexpr std::chrono::hours Never{24};

// One part: a session variable set in its own transaction, as a group's completion would be.
void SetVariable(DataAccessManager& database, const std::string& name, const std::string& value) {
    DataAccessManager::Transaction transaction(database);
    database.ExecuteNonQuery(Statements::SetSessionVariable,
                             {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("Name", name),
                              SqlParameter::Text("Value", value)});
    transaction.Commit();
}

// What another process sees.
int StoredVariables(const std::string& file) {
    core::SqliteDatabase db(file, false);
    auto rows = db.Prepare("SELECT COUNT(*) FROM SessionVariables");
    return rows.Step() ? rows.ColumnInt(0) : -1;
}

std::string Read(DataAccessManager& database, const std::string& name) {
    const auto value =
        database.ExecuteScalar(Statements::GetSessionVariable,
                               {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("Name", name)});
    return value ? std::get<std::string>(*value) : std::string("(none)");
}

} // namespace

TEST(HeldWrites, PartsWaitUntilTheirCountOrARead) {
    TemporaryDatabase database;
    auto& db = database.Manager();
    DataAccessManager::HeldWrites held(db, 3, Never);
    SetVariable(db, "a", "1");
    SetVariable(db, "b", "2");
    EXPECT_EQ(held.HeldParts(), 2);
    EXPECT_EQ(StoredVariables(database.FilePath()), 0) << "held parts are in memory only";
    {
        // No write lock is held between parts: another writer goes on at once.
        core::SqliteDatabase other(database.FilePath(), false);
        other.Execute("BEGIN IMMEDIATE");
        other.Execute("INSERT INTO SessionVariables (SessionId, Name, Value) VALUES ('o', 'x', 'y')");
        other.Execute("COMMIT");
    }
    SetVariable(db, "c", "3");
    EXPECT_EQ(held.HeldParts(), 0) << "the third part writes all three";
    EXPECT_EQ(StoredVariables(database.FilePath()), 4);

    SetVariable(db, "d", "4");
    {
        // A read that vouches it needs none of them runs past them.
        DataAccessManager::PastHeldWrites past(db);
        EXPECT_EQ(Read(db, "d"), "(none)");
    }
    EXPECT_EQ(held.HeldParts(), 1);
    // Any other statement of the thread writes them first, so it sees them.
    EXPECT_EQ(Read(db, "d"), "4");
    EXPECT_EQ(held.HeldParts(), 0);
    EXPECT_EQ(StoredVariables(database.FilePath()), 5);

    SetVariable(db, "e", "5");
    db.GetSqlConnection(); // so does whoever takes the connection itself
    EXPECT_EQ(StoredVariables(database.FilePath()), 6);
}

TEST(HeldWrites, AFailedPartLeavesNothingAndAPartThatNeedsTheDatabaseRunsAfterTheOthers) {
    TemporaryDatabase database;
    auto& db = database.Manager();
    {
        DataAccessManager::HeldWrites held(db, 100, Never);
        SetVariable(db, "kept", "1");
        try {
            DataAccessManager::Transaction transaction(db);
            db.ExecuteNonQuery(Statements::SetSessionVariable,
                               {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("Name", "lost"),
                                SqlParameter::Text("Value", "x")});
            throw std::runtime_error("the group failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(held.HeldParts(), 1);

        // A part with a statement that cannot be held: what was held is written on its own, so
        // this part still rolls back alone.
        {
            DataAccessManager::Transaction transaction(db);
            db.ExecuteNonQuery(Statements::SetSessionVariable,
                               {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("Name", "live"),
                                SqlParameter::Text("Value", "x")});
            db.ExecuteNonQuery(Statements::SetHighWaterMark,
                               {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("Name", "m"),
                                SqlParameter::Text("Value", "1")});
            EXPECT_EQ(StoredVariables(database.FilePath()), 1) << "the part before is stored";
        }
        EXPECT_EQ(held.HeldParts(), 0);
        SetVariable(db, "after", "1");
    }
    EXPECT_EQ(StoredVariables(database.FilePath()), 2) << "the scope's end writes the last part";
    EXPECT_EQ(Read(db, "kept"), "1");
    EXPECT_EQ(Read(db, "lost"), "(none)");
    EXPECT_EQ(Read(db, "live"), "(none)");
    EXPECT_EQ(Read(db, "after"), "1");
}

TEST(HeldWrites, AWriteThatFailsStoresNothingOfItsBatchOrAfterIt) {
    TemporaryDatabase database;
    auto& db = database.Manager();
    {
        DataAccessManager::HeldWrites held(db, 100, Never);
        SetVariable(db, "a", "1");
        {
            DataAccessManager::Transaction transaction(db);
            // Refused only when written (the value may not be null).
            db.ExecuteNonQuery(Statements::SetSessionVariable,
                               {SqlParameter::Text("SessionId", "s"), SqlParameter::Text("Name", "b"),
                                SqlParameter::Null("Value", SqlType::NVarChar)});
            transaction.Commit();
        }
        EXPECT_THROW(held.Flush(), MigrationDatabaseException);
        EXPECT_THROW(SetVariable(db, "c", "3"), MigrationDatabaseException);
        EXPECT_THROW(Read(db, "a"), MigrationDatabaseException);
    }
    EXPECT_EQ(StoredVariables(database.FilePath()), 0);
    SetVariable(db, "d", "4");
    EXPECT_EQ(Read(db, "d"), "4") << "the scope's end clears the loss";

    // A statement or parameter that does not exist fails its caller at once.
    DataAccessManager::HeldWrites held(db, 100, Never);
    DataAccessManager::Transaction transaction(db);
    EXPECT_THROW(db.ExecuteNonQuery(Statements::SetSessionVariable, {SqlParameter::Text("SessionId", "s")}),
                 MigrationDatabaseException);
    EXPECT_THROW(transaction.Commit(), MigrationDatabaseException);
}
