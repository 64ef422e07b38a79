#pragma once

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::framework::testsupport {

// A migration database named "migration" in `folder`, with the framework's schema.
inline std::shared_ptr<toolkit::DataAccessManager> CreateTestDatabase(const std::string& folder) {
    toolkit::DatabaseSettings settings;
    settings.Name = "migration";
    settings.FilePath = folder + "/migration.db";
    auto database = std::make_shared<toolkit::DataAccessManager>(settings);
    database->CreateSchema();
    return database;
}

// Records a source change as migrated to `changeset`, as the migration engine of an earlier run
// would have.
inline void RecordMigrated(toolkit::DataAccessManager& database, const std::string& sessionId,
                           const std::string& changeId, std::int64_t changeset, int direction = 1) {
    database.ExecuteNonQuery(
        toolkit::Statements::InsertConversionHistory,
        {toolkit::SqlParameter::Text("SessionId", sessionId), toolkit::SqlParameter::Int("ChangeGroupId", 0),
         toolkit::SqlParameter::Text("SourceChangeId", changeId),
         toolkit::SqlParameter::Int("TfsChangeset", changeset),
         toolkit::SqlParameter::Text("UtcWhen", "2024-01-02T10:00:00.000Z"),
         toolkit::SqlParameter::Int("SourceSystem", 1), toolkit::SqlParameter::Text("Comment", ""),
         toolkit::SqlParameter::Int("Direction", direction)});
}

} // namespace vantrel::framework::testsupport
