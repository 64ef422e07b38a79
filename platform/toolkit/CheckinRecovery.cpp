#include "platform/toolkit/CheckinRecovery.h"

#include "platform/core/DateTime.h"
#include "platform/core/Hashing.h"
#include "platform/core/Uuid.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"

#include <sys/stat.h>

namespace vantrel::toolkit {

namespace {

// Portable SQL (SQLite and PostgreSQL); parameters are positional.
constexpr const char* CreateTableSql =
    "CREATE TABLE IF NOT EXISTS CheckinIntents (ChangeGroupId INTEGER PRIMARY KEY, SessionId TEXT NOT NULL, "
    "GroupName TEXT NOT NULL, Token TEXT NOT NULL, Fingerprint TEXT NOT NULL, ChangeCount INTEGER NOT NULL, "
    "CreatedUtc TEXT NOT NULL)";
constexpr const char* CreateIndexSql =
    "CREATE INDEX IF NOT EXISTS CheckinIntentsBySession ON CheckinIntents (SessionId, ChangeGroupId)";
constexpr const char* UpsertSql =
    "INSERT INTO CheckinIntents (ChangeGroupId, SessionId, GroupName, Token, Fingerprint, ChangeCount, "
    "CreatedUtc) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (ChangeGroupId) DO UPDATE SET SessionId = "
    "excluded.SessionId, "
    "GroupName = excluded.GroupName, Token = excluded.Token, Fingerprint = excluded.Fingerprint, "
    "ChangeCount = excluded.ChangeCount, CreatedUtc = excluded.CreatedUtc";
constexpr const char* DeleteSql = "DELETE FROM CheckinIntents WHERE ChangeGroupId = ?1";
constexpr const char* SelectColumns = "SELECT ChangeGroupId, SessionId, GroupName, Token, Fingerprint, "
                                      "ChangeCount, CreatedUtc FROM CheckinIntents ";

CheckinRecovery::Intent ReadIntent(core::SqliteStatement& statement) {
    CheckinRecovery::Intent intent;
    intent.ChangeGroupId = statement.ColumnInt64(0);
    intent.SessionId = statement.ColumnText(1);
    intent.GroupName = statement.ColumnText(2);
    intent.Token = statement.ColumnText(3);
    intent.Fingerprint = statement.ColumnText(4);
    intent.ChangeCount = statement.ColumnInt(5);
    intent.CreatedUtc = statement.ColumnText(6);
    return intent;
}

bool CarriesContent(const tfs::PendingChange& change) {
    using tfs::ChangeType;
    if (change.ItemType == tfs::ItemType::Folder || change.LocalItem.empty() || change.IsDelete()) {
        return false;
    }
    return change.IsAdd() || change.IsEdit() || change.IsBranch() || change.IsMerge() || change.IsUndelete();
}

} // namespace

CheckinRecovery::CheckinRecovery(std::shared_ptr<DataAccessManager> database)
    : m_database(std::move(database)) {
    if (!m_database) {
        throw MigrationException("Crash recovery needs the migration database, which is not set up.");
    }
}

void CheckinRecovery::EnsureSchema() {
    try {
        auto& connection = m_database->GetSqlConnection();
        connection.Execute(CreateTableSql);
        connection.Execute(CreateIndexSql);
    } catch (const std::exception& failure) {
        throw MigrationDatabaseException(
            std::string("The check-in intents table of the migration database could not be created: ") +
                failure.what(),
            0, std::current_exception());
    }
}

void CheckinRecovery::Record(const Intent& intent) {
    auto statement = m_database->GetSqlConnection().Prepare(UpsertSql);
    statement.Bind(1, intent.ChangeGroupId)
        .Bind(2, intent.SessionId)
        .Bind(3, intent.GroupName)
        .Bind(4, intent.Token)
        .Bind(5, intent.Fingerprint)
        .Bind(6, intent.ChangeCount)
        .Bind(7, intent.CreatedUtc.empty() ? core::DateTime::UtcNow().ToIsoString() : intent.CreatedUtc);
    statement.Step();
}

void CheckinRecovery::Forget(std::int64_t changeGroupId) {
    auto statement = m_database->GetSqlConnection().Prepare(DeleteSql);
    statement.Bind(1, changeGroupId);
    statement.Step();
}

std::optional<CheckinRecovery::Intent> CheckinRecovery::Find(std::int64_t changeGroupId) {
    auto statement =
        m_database->GetSqlConnection().Prepare(std::string(SelectColumns) + "WHERE ChangeGroupId = ?1");
    statement.Bind(1, changeGroupId);
    if (!statement.Step()) {
        return std::nullopt;
    }
    return ReadIntent(statement);
}

std::vector<CheckinRecovery::Intent> CheckinRecovery::IntentsOf(const std::string& sessionId) {
    auto statement = m_database->GetSqlConnection().Prepare(std::string(SelectColumns) +
                                                            "WHERE SessionId = ?1 ORDER BY ChangeGroupId");
    statement.Bind(1, sessionId);
    std::vector<Intent> intents;
    while (statement.Step()) {
        intents.push_back(ReadIntent(statement));
    }
    return intents;
}

std::string CheckinRecovery::NewToken() {
    return "vantrel-checkin:" + core::NewUuid();
}

std::string CheckinRecovery::Fingerprint(const std::vector<tfs::PendingChange>& changes) {
    core::FieldHasher hasher;
    hasher.Add(static_cast<std::int64_t>(changes.size()));
    for (const auto& change : changes) {
        hasher.Add(static_cast<int>(change.ChangeType))
            .Add(static_cast<int>(change.ItemType))
            .Add(change.ServerItem)
            .Add(change.SourceServerItem)
            .Add(change.Version)
            .Add(change.DeletionId)
            .Add(change.MergeVersionFrom)
            .Add(change.MergeVersionTo);
        struct stat info {};
        if (CarriesContent(change) && ::stat(change.LocalItem.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            hasher.Add(core::Sha256FileHex(change.LocalItem));
        } else {
            hasher.Add("");
        }
    }
    return hasher.Sha256Hex();
}

} // namespace vantrel::toolkit
