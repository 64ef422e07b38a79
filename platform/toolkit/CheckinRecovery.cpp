/*
 * Stores at most one check-in intent per session in the migration database, and makes the tokens
 * and content digests that identify a check-in. Record, Find and Forget go through statements
 * cached for the database's current connection, so their writes join whatever transaction is open
 * on it. The table must exist before the first of them runs, because all statements are prepared
 * together; EnsureSchema sees to that.
 */
#include "platform/toolkit/CheckinRecovery.h"

#include "platform/core/DateTime.h"
#include "platform/core/Hashing.h"
#include "platform/core/Uuid.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::toolkit {

namespace {

// Portable SQL (SQLite and PostgreSQL); parameters are positional. The table belongs to the
// migration database's schema (DataAccessManager::CreateSchema).
enum StatementIndex { Upsert = 0, Delete = 1, Select = 2 };
// Kept in StatementIndex order, since Statement() picks by position. The conflict clause on
// SessionId makes a second Record overwrite the session's row instead of failing.
constexpr const char* StatementSql[] = {
    "INSERT INTO CheckinIntent (SessionId, ChangeGroupId, GroupName, Token, Fingerprint, ChangeCount, "
    "CreatedUtc) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (SessionId) DO UPDATE SET ChangeGroupId = "
    "excluded.ChangeGroupId, "
    "GroupName = excluded.GroupName, Token = excluded.Token, Fingerprint = excluded.Fingerprint, "
    "ChangeCount = excluded.ChangeCount, CreatedUtc = excluded.CreatedUtc",
    "DELETE FROM CheckinIntent WHERE SessionId = ?1",
    "SELECT ChangeGroupId, SessionId, GroupName, Token, Fingerprint, ChangeCount, CreatedUtc FROM "
    "CheckinIntent "
    "WHERE SessionId = ?1",
};

// Resets a cached statement however its use ends.
struct ResetOnExit {
    core::SqliteStatement& Statement;
    // Runs also when Bind or Step throws. SQLite refuses new bindings on a statement that was
    // stepped and not reset, so the next use depends on this.
    ~ResetOnExit() { Statement.Reset(); }
};

CheckinRecovery::Intent ReadIntent(core::SqliteStatement& statement) {
    CheckinRecovery::Intent intent;
    // Column numbers follow the SELECT list, which starts with ChangeGroupId, unlike the INSERT,
    // which starts with SessionId.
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
    // These exclusions win over the kinds below: a change that is both edit and delete carries no
    // content. A pure rename passes here but matches none of the kinds.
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
    // The schema's own creation, which also upgrades a database made before the table was part
    // of it.
    m_database->CreateSchema(false);
}

core::SqliteStatement& CheckinRecovery::Statement(int which) {
    auto& connection = m_database->GetSqlConnection();
    // Prepared statements belong to one connection, so a different connection discards them and
    // the whole set is prepared again.
    if (&connection != m_connection) {
        m_statements.clear();
        m_connection = &connection;
    }
    if (m_statements.empty()) {
        for (const char* sql : StatementSql) {
            m_statements.push_back(std::make_unique<core::SqliteStatement>(connection.Prepare(sql)));
        }
    }
    return *m_statements.at(static_cast<std::size_t>(which));
}

void CheckinRecovery::Record(const Intent& intent) {
    auto& statement = Statement(Upsert);
    ResetOnExit reset{statement};
    statement.Bind(1, intent.SessionId)
        .Bind(2, intent.ChangeGroupId)
        .Bind(3, intent.GroupName)
        .Bind(4, intent.Token)
        .Bind(5, intent.Fingerprint)
        .Bind(6, intent.ChangeCount)
        .Bind(7, intent.CreatedUtc.empty() ? core::DateTime::UtcNow().ToIsoString() : intent.CreatedUtc);
    statement.Step();
}

void CheckinRecovery::Forget(const std::string& sessionId) {
    auto& statement = Statement(Delete);
    ResetOnExit reset{statement};
    statement.Bind(1, sessionId);
    statement.Step();
}

std::optional<CheckinRecovery::Intent> CheckinRecovery::Find(const std::string& sessionId) {
    auto& statement = Statement(Select);
    ResetOnExit reset{statement};
    statement.Bind(1, sessionId);
    if (!statement.Step()) {
        return std::nullopt;
    }
    // The fields are copied into the result before the reset, which runs on return and ends the
    // row.
    return ReadIntent(statement);
}

std::string CheckinRecovery::NewToken() {
    return "vantrel-checkin:" + core::NewUuid();
}

// The same run and group give the same token, so it can be worked out again without a stored row:
// run "r1" and group 42 give "vantrel-checkin:r1.42".
std::string CheckinRecovery::RunToken(const std::string& runId, std::int64_t changeGroupId) {
    return "vantrel-checkin:" + runId + "." + std::to_string(changeGroupId);
}

std::string CheckinRecovery::NextToken() {
    // A forked child inherits the base and the count, so without the process check parent and
    // child would hand out the same tokens. The count restarts with each new base, so its first
    // token ends in ".1".
    if (m_tokenBase.empty() || m_tokenProcess != ::getpid()) {
        m_tokenBase = core::NewUuid();
        m_tokenProcess = ::getpid();
        m_tokenCount = 0;
    }
    return "vantrel-checkin:" + m_tokenBase + "." + std::to_string(++m_tokenCount);
}

std::string CheckinRecovery::Fingerprint(const std::vector<tfs::PendingChange>& changes) {
    core::FieldHasher hasher;
    // The count and then the changes are hashed in list order, so the same changes in another
    // order give another digest.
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
        // stat follows symbolic links, so a link to a regular file counts as that file. A path
        // that is missing or not a regular file does not fail the digest; it takes the blank
        // branch.
        struct stat info {};
        if (CarriesContent(change) && ::stat(change.LocalItem.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            hasher.Add(core::Sha256FileHex(change.LocalItem));
        } else {
            // Keeps the number of fields at nine per change, with or without content.
            hasher.Add("");
        }
    }
    return hasher.Sha256Hex();
}

} // namespace vantrel::toolkit
