#include "platform/toolkit/detail/Statements.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <algorithm>
#include <string>
#include <utility>

// The SQL here stays within what SQLite and PostgreSQL both accept: named parameters (the
// PostgreSQL layer maps them to $n), ON CONFLICT ... DO UPDATE, window functions, CASE, COALESCE;
// no AUTOINCREMENT keyword and no SQLite-only functions in queries. An insert run by
// ExecuteInsert names no key: SQLite gives the row id, a PostgreSQL layer adds RETURNING.
// Times are stored as ISO-8601 UTC text with milliseconds, which sorts as time does.

namespace vantrel::toolkit::detail {

namespace {

namespace S = vantrel::toolkit::Statements;

// The insert of `rows` actions of one group (Action.Insert2 ... 4): the one-row insert's columns,
// ChangeGroupId shared, row r > 0's parameters named with r appended.
std::string InsertActionRows(int rows) {
    const auto& columns = ActionInsertColumns;
    std::string sql = "INSERT INTO MigrationActions (ChangeGroupId";
    for (const auto column : columns) {
        sql += ", ";
        sql += column;
    }
    sql += ") VALUES ";
    for (int row = 0; row < rows; ++row) {
        sql += row == 0 ? "(:ChangeGroupId" : ", (:ChangeGroupId";
        for (const auto column : columns) {
            sql += ", :";
            sql += column;
            if (row > 0) {
                sql += std::to_string(row);
            }
        }
        sql += ")";
    }
    return sql;
}

// Change-group statuses used below: 0 Analysis, 1 Pending, 2 InProgress, 3 Complete,
// 4 Skipped, 5 Failed. "Unfinished" is 0, 1, 2 and 5.
const std::vector<std::pair<std::string_view, std::string_view>>& Table() {
    static const std::string insertActions[] = {InsertActionRows(2), InsertActionRows(3),
                                                InsertActionRows(4)};
    static const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {S::InsertChangeGroup,
         "INSERT INTO ChangeGroups (SessionId, Direction, Name, Owner, Comment, ChangeTimeUtc, Status, "
         "ChangesetId) "
         "VALUES (:SessionId, :Direction, :Name, :Owner, :Comment, :ChangeTimeUtc, :Status, :ChangesetId)"},
        {S::UpdateChangeGroup,
         "UPDATE ChangeGroups SET Name = :Name, Owner = :Owner, Comment = :Comment, ChangeTimeUtc = "
         ":ChangeTimeUtc, "
         "Status = :Status, ChangesetId = :ChangesetId WHERE ChangeGroupId = :ChangeGroupId"},
        {S::DeleteActionsOfGroup, "DELETE FROM MigrationActions WHERE ChangeGroupId = :ChangeGroupId"},
        {S::InsertAction,
         "INSERT INTO MigrationActions (ChangeGroupId, OrderIndex, Action, SourceItem, TargetSourceItem, "
         "TargetSourceItemSide, TargetTargetItem, Version, MergeVersionTo, Label, Recursive, ItemType, "
         "State) "
         "VALUES (:ChangeGroupId, :OrderIndex, :Action, :SourceItem, :TargetSourceItem, "
         ":TargetSourceItemSide, "
         ":TargetTargetItem, :Version, :MergeVersionTo, :Label, :Recursive, :ItemType, :State)"},
        {S::InsertActions2, insertActions[0]},
        {S::InsertActions3, insertActions[1]},
        {S::InsertActions4, insertActions[2]},
        {S::PromoteAnalysis, "UPDATE ChangeGroups SET Status = 1 WHERE SessionId = :SessionId AND Direction "
                             "= :Direction AND Status = 0"},
        {S::DiscardAnalysis,
         "DELETE FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = :Direction AND Status = 0"},
        // The row of the lowest id among Pending, InProgress and Failed (the columns of
        // ChangeGroupById): one MIN per status, each the first entry of its range of
        // ChangeGroupsBySession, so no call sorts the unfinished groups and a long migration
        // stays linear. No row when none is left.
        {S::NextPendingGroup,
         "SELECT ChangeGroupId, SessionId, Direction, Name, Owner, Comment, ChangeTimeUtc, Status, "
         "ChangesetId "
         "FROM ChangeGroups WHERE ChangeGroupId = (SELECT MIN(Id) FROM ("
         "SELECT MIN(ChangeGroupId) AS Id FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
         ":Direction AND Status = 1 "
         "UNION ALL SELECT MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
         ":Direction AND Status = 2 "
         "UNION ALL SELECT MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
         ":Direction AND Status = 5) AS Lowest)"},
        // The same, among the groups above :After: while the completions of the groups before are
        // held (not yet written), the next one the migration takes.
        {S::NextPendingGroupAfter,
         "SELECT ChangeGroupId, SessionId, Direction, Name, Owner, Comment, ChangeTimeUtc, Status, "
         "ChangesetId "
         "FROM ChangeGroups WHERE ChangeGroupId = (SELECT MIN(Id) FROM ("
         "SELECT MIN(ChangeGroupId) AS Id FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
         ":Direction AND Status = 1 AND ChangeGroupId > :After "
         "UNION ALL SELECT MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
         ":Direction AND Status = 2 AND ChangeGroupId > :After "
         "UNION ALL SELECT MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
         ":Direction AND Status = 5 AND ChangeGroupId > :After) AS Lowest)"},
        // The engine's run row: a check-in of the session's group N carries the token
        // "vantrel-checkin:" + RunId + "." + N.
        {S::RecordRun, "INSERT INTO MigrationRun (SessionId, RunId, StartedUtc) VALUES (:SessionId, :RunId, "
                       ":StartedUtc) ON CONFLICT (SessionId) DO UPDATE SET RunId = excluded.RunId, "
                       "StartedUtc = excluded.StartedUtc"},
        {S::FindRun, "SELECT RunId, StartedUtc FROM MigrationRun WHERE SessionId = :SessionId"},
        {S::ForgetRun, "DELETE FROM MigrationRun WHERE SessionId = :SessionId"},
        {S::AddPassedOver, "INSERT INTO CheckinPassedOver (ChangeGroupId, ActionId) VALUES (:ChangeGroupId, "
                           ":ActionId) ON CONFLICT (ChangeGroupId, ActionId) DO NOTHING"},
        {S::PassedOverOfGroup,
         "SELECT ActionId FROM CheckinPassedOver WHERE ChangeGroupId = :ChangeGroupId ORDER BY ActionId"},
        {S::ClearPassedOver, "DELETE FROM CheckinPassedOver WHERE ChangeGroupId = :ChangeGroupId"},
        {S::ChangeGroupById, "SELECT ChangeGroupId, SessionId, Direction, Name, Owner, Comment, "
                             "ChangeTimeUtc, Status, ChangesetId "
                             "FROM ChangeGroups WHERE ChangeGroupId = :ChangeGroupId"},
        {S::ActionsOfGroup,
         "SELECT ActionId, OrderIndex, Action, SourceItem, TargetSourceItem, TargetSourceItemSide, "
         "TargetTargetItem, "
         "Version, MergeVersionTo, Label, Recursive, ItemType, State FROM MigrationActions "
         "WHERE ChangeGroupId = :ChangeGroupId ORDER BY OrderIndex, ActionId"},
        {S::SetChangeGroupStatus, "UPDATE ChangeGroups SET Status = :Status, ChangesetId = :ChangesetId "
                                  "WHERE ChangeGroupId = :ChangeGroupId"},
        {S::SetActionState, "UPDATE MigrationActions SET State = :State WHERE ActionId = :ActionId"},
        // Action states: 0 Default, 1 Completed, 2 NoWorkspaceMapping (passed over, kept).
        {S::CompleteActionsOfGroup,
         "UPDATE MigrationActions SET State = 1 WHERE ChangeGroupId = :ChangeGroupId AND State = 0"},
        // The groups come from one range of ChangeGroupsBySession, their actions from
        // MigrationActionsByGroup; a group without actions still gives a row (null action), so the
        // reader moves past it. Nothing is written.
        {S::PendingActionsAhead,
         "SELECT g.ChangeGroupId, a.Action, a.State, a.SourceItem FROM (SELECT ChangeGroupId FROM "
         "ChangeGroups "
         "WHERE SessionId = :SessionId AND Direction = :Direction AND Status = 1 AND ChangeGroupId > :After "
         "ORDER BY ChangeGroupId LIMIT :Count) g LEFT JOIN MigrationActions a ON a.ChangeGroupId = "
         "g.ChangeGroupId ORDER BY g.ChangeGroupId, a.OrderIndex, a.ActionId"},

        {S::GroupStatusCounts,
         "SELECT Status, COUNT(*) AS GroupCount FROM ChangeGroups WHERE SessionId = :SessionId "
         "GROUP BY Status ORDER BY Status"},
        {S::PendingActionCounts,
         "SELECT a.Action, COUNT(*) AS ActionCount FROM MigrationActions a "
         "JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId "
         "WHERE g.SessionId = :SessionId AND g.Status IN (1, 2, 5) GROUP BY a.Action ORDER BY a.Action"},
        {S::FirstChangeGroupId, "SELECT MIN(ChangeGroupId) AS ChangeGroupId FROM ChangeGroups WHERE "
                                "SessionId = :SessionId AND Direction = 1"},
        {S::LastChangeGroupId, "SELECT MAX(ChangeGroupId) AS ChangeGroupId FROM ChangeGroups WHERE "
                               "SessionId = :SessionId AND Direction = 1"},
        // Groups still to migrate that were saved no later than the given one.
        {S::PendingGroupsUpTo,
         "SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = 1 "
         "AND Status IN (1, 2, 5) AND ChangeGroupId <= :ChangeGroupId"},
        // A group of that name in any status: saved (pending or done) means made.
        {S::ChangeGroupExists, "SELECT 1 FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = "
                               ":Direction AND Name = :Name AND Status <> 0 LIMIT 1"},
        // Nothing left to migrate: drop analysis groups that were never promoted (a stopped run's
        // leftovers), which the next analysis makes again.
        {S::NothingToMigrateCleanup, "DELETE FROM ChangeGroups WHERE SessionId = :SessionId AND Status = 0"},

        {S::GetHighWaterMark,
         "SELECT Value FROM HighWaterMarks WHERE SessionId = :SessionId AND Name = :Name"},
        {S::SetHighWaterMark,
         "INSERT INTO HighWaterMarks (SessionId, Name, Value) VALUES (:SessionId, :Name, :Value) "
         "ON CONFLICT (SessionId, Name) DO UPDATE SET Value = excluded.Value"},
        {S::ReplaceHighWaterMark, "UPDATE HighWaterMarks SET Value = :Value WHERE SessionId = :SessionId AND "
                                  "Name = :Name AND Value = :Expected"},
        {S::AddHighWaterMark,
         "INSERT INTO HighWaterMarks (SessionId, Name, Value) VALUES (:SessionId, :Name, "
         ":Value) ON CONFLICT (SessionId, Name) DO NOTHING"},
        {S::DeleteHighWaterMark, "DELETE FROM HighWaterMarks WHERE SessionId = :SessionId AND Name = :Name"},
        // Newest first: the reset reads until it meets a group named by a change number (label and
        // tag groups come after the changes they label).
        {S::ResetProcessedGroups,
         "SELECT Name FROM ChangeGroups WHERE SessionId = :SessionId AND Direction = 1 AND Status = 3 "
         "ORDER BY ChangeGroupId DESC"},
        // The session's check-in intent while its group still exists under the same name and is not
        // processed: that check-in may have landed.
        // Or, while the session has a run row (a run is under way or died), its first unfinished
        // group: that group's check-in, and those of the groups after it, may have landed.
        {S::ResetOpenIntent,
         "SELECT i.ChangeGroupId, i.GroupName FROM CheckinIntent i JOIN ChangeGroups g ON g.ChangeGroupId = "
         "i.ChangeGroupId AND g.SessionId = i.SessionId AND g.Name = i.GroupName WHERE i.SessionId = "
         ":SessionId AND g.Status NOT IN (3, 4) "
         "UNION ALL SELECT g.ChangeGroupId, g.Name FROM MigrationRun r JOIN ChangeGroups g ON "
         "g.ChangeGroupId = (SELECT MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = r.SessionId AND "
         "Status IN (1, 2, 5)) WHERE r.SessionId = :SessionId"},
        {S::ResetRemoveUnfinished,
         "DELETE FROM ChangeGroups WHERE SessionId = :SessionId AND Status IN (0, 1, 2, 5)"},
        {S::GetSessionVariable,
         "SELECT Value FROM SessionVariables WHERE SessionId = :SessionId AND Name = :Name"},
        {S::SetSessionVariable,
         "INSERT INTO SessionVariables (SessionId, Name, Value) VALUES (:SessionId, :Name, :Value) "
         "ON CONFLICT (SessionId, Name) DO UPDATE SET Value = excluded.Value"},

        {S::InsertConversionHistory,
         "INSERT INTO ConversionHistory (SessionId, ChangeGroupId, SourceChangeId, TfsChangeset, UtcWhen, "
         "SourceSystem, Comment, Direction) VALUES (:SessionId, :ChangeGroupId, :SourceChangeId, "
         ":TfsChangeset, "
         ":UtcWhen, :SourceSystem, :Comment, :Direction)"},
        {S::PreloadConversionHistory,
         "SELECT SourceChangeId, TfsChangeset FROM ConversionHistory WHERE SessionId = :SessionId "
         "AND (CASE WHEN Direction = 1 THEN 1 ELSE 0 END) = :Forward ORDER BY ConversionId"},
        // Forward: by source change id; backward: by TFS changeset. The latest row wins.
        {S::LookupConversionHistory,
         "SELECT TfsChangeset, SourceChangeId FROM ConversionHistory WHERE SessionId = :SessionId "
         "AND (CASE WHEN Direction = 1 THEN 1 ELSE 0 END) = :Forward "
         "AND ((:Forward = 1 AND SourceChangeId = :SourceChangeId) OR (:Forward = 0 AND TfsChangeset = "
         ":TfsChangeset)) "
         "ORDER BY ConversionId DESC LIMIT 1"},
        // A processed group of that name whose history row is missing still knows its changeset.
        {S::ChangesetOfProcessedGroup,
         "SELECT ChangesetId FROM ChangeGroups WHERE SessionId = :SessionId "
         "AND (CASE WHEN Direction = 1 THEN 1 ELSE 0 END) = :Forward AND Name = :SourceChangeId "
         "AND Status = 3 AND ChangesetId > 0 ORDER BY ChangeGroupId DESC LIMIT 1"},
        {S::FirstConvertedChangeset,
         "SELECT MIN(TfsChangeset) AS TfsChangeset FROM ConversionHistory WHERE SessionId = :SessionId "
         "AND (CASE WHEN Direction = 1 THEN 1 ELSE 0 END) = :Forward AND TfsChangeset > 0"},
        {S::ExistsInConversionHistory, "SELECT 1 FROM ConversionHistory WHERE SessionId = :SessionId "
                                       "AND (CASE WHEN Direction = 1 THEN 1 ELSE 0 END) = :Forward AND "
                                       "SourceChangeId = :SourceChangeId LIMIT 1"},
        {S::MigratedSourceChangeIds,
         "SELECT SourceChangeId FROM ConversionHistory WHERE SessionId = :SessionId AND Direction = 1 "
         "ORDER BY ConversionId"},
        {S::MigratedSourceItems,
         "SELECT a.SourceItem, g.ChangesetId FROM ChangeGroups g JOIN MigrationActions a ON "
         "a.ChangeGroupId = g.ChangeGroupId WHERE g.SessionId = :SessionId AND g.Direction = 1 AND "
         "g.Status = 3 AND g.ChangesetId > 0 AND a.Action IN (1, 2, 3, 5, 6, 7) "
         "ORDER BY g.ChangeGroupId, a.OrderIndex"},

        {S::ToolChangeGroupFields,
         "SELECT Name, Comment, Owner, ChangeTimeUtc FROM ChangeGroups WHERE ChangeGroupId = :ChangeGroupId"},
        {S::ToolActionsOfGroup,
         "SELECT ActionId, Action, State, SourceItem, TargetTargetItem FROM MigrationActions "
         "WHERE ChangeGroupId = :ChangeGroupId ORDER BY OrderIndex, ActionId"},
        {S::ToolStartingGroup,
         "SELECT MIN(ChangeGroupId) AS ChangeGroupId FROM ChangeGroups WHERE SessionId = :SessionId "
         "AND Status IN (1, 2, 5)"},
        {S::ToolFirstGroup, "SELECT MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = :SessionId"},
        {S::ToolNextGroup, "SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = :SessionId AND "
                           "ChangeGroupId > :ChangeGroupId "
                           "ORDER BY ChangeGroupId LIMIT 1"},
        {S::ToolPreviousGroup, "SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = :SessionId AND "
                               "ChangeGroupId < :ChangeGroupId "
                               "ORDER BY ChangeGroupId DESC LIMIT 1"},
        // :Pattern is a LIKE pattern the caller builds with LikeContains (wildcards escaped with '\').
        {S::ToolSearchNextGroup, "SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = :SessionId AND "
                                 "ChangeGroupId > :ChangeGroupId "
                                 "AND (Name LIKE :Pattern ESCAPE '\\' OR Comment LIKE :Pattern ESCAPE '\\' "
                                 "OR Owner LIKE :Pattern ESCAPE '\\') "
                                 "ORDER BY ChangeGroupId LIMIT 1"},
        // An action the migration completed (state 1) is never changed by hand.
        {S::ToolSetActionState,
         "UPDATE MigrationActions SET State = :State WHERE ActionId = :ActionId AND State <> 1"},
        {S::ToolExportActions,
         "SELECT ActionId, OrderIndex, Action, State, ItemType, Recursive, Version, MergeVersionTo, Label, "
         "SourceItem, TargetSourceItem, TargetTargetItem FROM MigrationActions WHERE ChangeGroupId = "
         ":ChangeGroupId "
         "ORDER BY OrderIndex, ActionId"},

        // Maintenance of one session's unfinished groups. :Choice selects the change:
        // 0 owner := value, 1 comment := value, 2 comment := value || comment,
        // 3 label of label actions := value, 4 label of label actions := value || label.
        // The batch rows and findings are the selected session's only: another session's window may
        // be numbering its own batches at the same time.
        {S::MaintenancePrepare, "DELETE FROM MaintenanceBatches WHERE SessionId = :SessionId"},
        // A batch is a block of BatchSize ids (so at most BatchSize items), numbered by division: no
        // sort and no count over the session's rows. One batch row per batch that holds an item (its
        // first id); a sparse session has batches with few items. The batch statements read their
        // block of ids by key, so each touches only its own rows.
        {S::MaintenanceNumber,
         "INSERT INTO MaintenanceBatches (SessionId, Kind, ItemId, BatchNumber) "
         "SELECT :SessionId, CASE WHEN :Choice >= 3 THEN 1 ELSE 0 END, MIN(Id), Id / :BatchSize FROM (SELECT "
         "g.ChangeGroupId AS Id FROM ChangeGroups g WHERE g.SessionId = :SessionId "
         "AND g.Status IN (0, 1, 2, 5) AND :Choice < 3 UNION ALL SELECT a.ActionId FROM MigrationActions a "
         "JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId WHERE g.SessionId = :SessionId "
         "AND g.Status IN (0, 1, 2, 5) AND a.Action = 8 AND :Choice >= 3) AS Items WHERE :BatchSize > 0 "
         "GROUP BY Id / :BatchSize"},
        {S::MaintenanceBatchRange,
         "SELECT COALESCE(MAX(BatchNumber), 0), COALESCE(MIN(BatchNumber), 0) FROM MaintenanceBatches "
         "WHERE Kind = :Kind AND SessionId = :SessionId"},
        // "SessionId || ''" keeps the planner on the block of ids: by the session's index it would read
        // all the session's groups for every batch.
        {S::MaintenanceBatchGroups,
         "UPDATE ChangeGroups SET "
         "Owner = CASE WHEN :Choice = 0 THEN :Value ELSE Owner END, "
         "Comment = CASE WHEN :Choice = 1 THEN :Value WHEN :Choice = 2 THEN :Value || Comment ELSE Comment "
         "END "
         "WHERE :BatchSize > 0 AND ChangeGroupId BETWEEN :Batch * :BatchSize AND :Batch * :BatchSize + "
         ":BatchSize - 1 AND SessionId || '' = :SessionId AND Status IN (0, 1, 2, 5) AND EXISTS (SELECT 1 "
         "FROM "
         "MaintenanceBatches b WHERE b.Kind = 0 AND b.SessionId = :SessionId AND b.BatchNumber = :Batch)"},
        {S::MaintenanceBatchActions,
         "UPDATE MigrationActions SET "
         "Label = CASE WHEN :Choice = 3 THEN :Value WHEN :Choice = 4 THEN :Value || Label ELSE Label END "
         "WHERE :BatchSize > 0 AND ActionId BETWEEN :Batch * :BatchSize AND :Batch * :BatchSize + :BatchSize "
         "- "
         "1 AND Action = 8 AND EXISTS (SELECT 1 FROM ChangeGroups g WHERE g.ChangeGroupId = "
         "MigrationActions.ChangeGroupId AND g.SessionId = :SessionId AND g.Status IN (0, 1, 2, 5)) AND "
         "EXISTS "
         "(SELECT 1 FROM MaintenanceBatches b WHERE b.Kind = 1 AND b.SessionId = :SessionId AND "
         "b.BatchNumber "
         "= :Batch)"},
        // After all labels were given one name (choice 3), a group may label one item twice:
        // each pass removes one duplicate per (group, label, item) until none is left.
        {S::MaintenanceFollowUpRelease,
         "DELETE FROM MigrationActions WHERE :Choice = 3 AND ActionId IN (SELECT MAX(a.ActionId) FROM "
         "MigrationActions a JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId WHERE g.SessionId = "
         ":SessionId "
         "AND g.Status IN (0, 1, 2, 5) AND a.Action = 8 GROUP BY a.ChangeGroupId, a.Label, "
         "a.TargetTargetItem "
         "HAVING COUNT(*) > 1)"},
        // Closes gaps in action order left by removed actions, one step per pass.
        {S::MaintenanceFollowUpTidy,
         "UPDATE MigrationActions SET OrderIndex = OrderIndex - 1 WHERE :Choice >= 0 AND OrderIndex > 0 "
         "AND ChangeGroupId IN (SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = :SessionId "
         "AND Status IN (0, 1, 2, 5)) AND NOT EXISTS (SELECT 1 FROM MigrationActions p "
         "WHERE p.ChangeGroupId = MigrationActions.ChangeGroupId AND p.OrderIndex = "
         "MigrationActions.OrderIndex - 1)"},
        // A stopped or failed run's groups are offered to the migration again.
        {S::MaintenanceResetFailed,
         "UPDATE ChangeGroups SET Status = 1 WHERE SessionId = :SessionId AND Status IN (2, 5)"},
        // Clean-up of finished work (:Choice 0 keeps skipped groups, any other value includes them).
        {S::MaintenanceCleanupActions,
         "DELETE FROM MigrationActions WHERE ChangeGroupId IN (SELECT ChangeGroupId FROM ChangeGroups "
         "WHERE SessionId = :SessionId AND (Status = 3 OR (Status = 4 AND :Choice <> 0)))"},
        // A processed group without a conversion-history row is the only record of its changeset
        // (ChangesetOfProcessedGroup): it stays.
        {S::MaintenanceCleanupGroups,
         "DELETE FROM ChangeGroups WHERE ChangeGroupId IN (SELECT ChangeGroupId FROM ChangeGroups g "
         "WHERE g.SessionId = :SessionId AND ((g.Status = 3 AND EXISTS (SELECT 1 FROM ConversionHistory h "
         "WHERE h.SessionId = g.SessionId AND h.SourceChangeId = g.Name)) OR (g.Status = 4 AND :Choice <> "
         "0)) "
         "AND NOT EXISTS (SELECT 1 FROM MigrationActions a WHERE a.ChangeGroupId = g.ChangeGroupId) "
         "ORDER BY g.ChangeGroupId LIMIT 1000)"},
        {S::MaintenanceCleanupOrphans,
         "DELETE FROM MaintenanceBatches WHERE SessionId = :SessionId AND :Choice >= 0 AND ItemId IN "
         "(SELECT ItemId FROM MaintenanceBatches WHERE SessionId = :SessionId LIMIT 1000)"},
        // Bounds the passes of a repeated statement: none needs more than the session has rows.
        {S::MaintenanceSessionRows,
         "SELECT (SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = :SessionId) + (SELECT COUNT(*) FROM "
         "MigrationActions a JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId WHERE g.SessionId = "
         ":SessionId) + (SELECT COUNT(*) FROM MaintenanceBatches WHERE SessionId = :SessionId)"},
        {S::MaintenanceClearFindings, "DELETE FROM MaintenanceFindings WHERE SessionId = :SessionId"},
        {S::MaintenanceFindingIds, "SELECT ItemId FROM MaintenanceFindings WHERE SessionId = :SessionId "
                                   "AND Kind = :Kind ORDER BY ItemId LIMIT 20"},
        // Checks record what they find; a check that affects no row passed.
        {S::MaintenanceCheckOrder,
         "INSERT INTO MaintenanceFindings (SessionId, Kind, ItemId) SELECT :SessionId, :Flag, "
         "g.ChangeGroupId "
         "FROM ChangeGroups g WHERE g.SessionId = :SessionId AND g.Status IN (1, 2, 5) AND g.ChangeGroupId < "
         "(SELECT COALESCE(MAX(p.ChangeGroupId), 0) FROM ChangeGroups p WHERE p.SessionId = :SessionId "
         "AND p.Direction = g.Direction AND p.Status = 3)"},
        {S::MaintenanceCheckOrphans,
         "INSERT INTO MaintenanceFindings (SessionId, Kind, ItemId) SELECT :SessionId, :Flag + 1, "
         "g.ChangeGroupId "
         "FROM ChangeGroups g WHERE g.SessionId = :SessionId AND g.Status = 3 AND NOT EXISTS (SELECT 1 FROM "
         "ConversionHistory h WHERE h.SessionId = g.SessionId AND h.SourceChangeId = g.Name)"},
    };
    return table;
}

} // namespace

std::string_view StatementSql(std::string_view name) {
    for (const auto& [key, sql] : Table()) {
        if (key == name) {
            return sql;
        }
    }
    throw MigrationDatabaseException(
        "The migration database has no statement named '" + std::string(name) + "'.", 0);
}

std::vector<std::string_view> StatementNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : Table()) {
        names.push_back(entry.first);
    }
    return names;
}

// The engine's crash-recovery record: one check-in intent per session (see CheckinRecovery).
constexpr std::string_view CheckinIntentTable =
    "CREATE TABLE IF NOT EXISTS CheckinIntent (SessionId TEXT PRIMARY KEY, ChangeGroupId INTEGER NOT NULL, "
    "GroupName TEXT NOT NULL, Token TEXT NOT NULL, Fingerprint TEXT NOT NULL, ChangeCount INTEGER NOT NULL, "
    "CreatedUtc TEXT NOT NULL)";

// The engine's run row (see SourceToTfsMigrationEngine) and the actions a group passed over
// before its check-in, which recovery stores as passed over when that check-in landed.
constexpr std::string_view MigrationRunTable =
    "CREATE TABLE IF NOT EXISTS MigrationRun (SessionId TEXT PRIMARY KEY, RunId TEXT NOT NULL, "
    "StartedUtc TEXT NOT NULL)";
constexpr std::string_view CheckinPassedOverTable =
    "CREATE TABLE IF NOT EXISTS CheckinPassedOver (ChangeGroupId INTEGER NOT NULL REFERENCES ChangeGroups "
    "(ChangeGroupId) ON DELETE CASCADE, ActionId INTEGER NOT NULL, PRIMARY KEY (ChangeGroupId, ActionId))";

bool CanBeHeld(std::string_view statement) {
    // Blind writes of a group's completion: no caller reads their count, and crash recovery makes
    // them again from the target when they are lost.
    static const std::vector<std::string_view> held = {S::InsertConversionHistory, S::SetChangeGroupStatus,
                                                       S::SetActionState,          S::CompleteActionsOfGroup,
                                                       S::SetSessionVariable,      S::ForgetRun,
                                                       S::ClearPassedOver};
    return std::find(held.begin(), held.end(), statement) != held.end();
}

const std::vector<std::string_view>& SchemaStatements() {
    static const std::vector<std::string_view> statements = {
        "CREATE TABLE IF NOT EXISTS SchemaInfo (Version INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS ChangeGroups ("
        "ChangeGroupId INTEGER PRIMARY KEY, SessionId TEXT NOT NULL, Direction INTEGER NOT NULL, "
        "Name TEXT NOT NULL, Owner TEXT NOT NULL DEFAULT '', Comment TEXT NOT NULL DEFAULT '', "
        "ChangeTimeUtc TEXT NOT NULL, Status INTEGER NOT NULL, ChangesetId INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS ChangeGroupsBySession ON ChangeGroups (SessionId, Direction, Status, "
        "ChangeGroupId)",
        "CREATE INDEX IF NOT EXISTS ChangeGroupsByName ON ChangeGroups (SessionId, Name)",
        "CREATE TABLE IF NOT EXISTS MigrationActions ("
        "ActionId INTEGER PRIMARY KEY, "
        "ChangeGroupId INTEGER NOT NULL REFERENCES ChangeGroups (ChangeGroupId) ON DELETE CASCADE, "
        "OrderIndex INTEGER NOT NULL, Action INTEGER NOT NULL, SourceItem TEXT, TargetSourceItem TEXT, "
        "TargetSourceItemSide INTEGER NOT NULL DEFAULT 0, TargetTargetItem TEXT, Version TEXT NOT NULL "
        "DEFAULT '', "
        "MergeVersionTo TEXT NOT NULL DEFAULT '', Label TEXT NOT NULL DEFAULT '', Recursive INTEGER NOT NULL "
        "DEFAULT 0, "
        "ItemType INTEGER NOT NULL DEFAULT 0, State INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS MigrationActionsByGroup ON MigrationActions (ChangeGroupId, OrderIndex)",
        "CREATE TABLE IF NOT EXISTS HighWaterMarks (SessionId TEXT NOT NULL, Name TEXT NOT NULL, "
        "Value TEXT NOT NULL, PRIMARY KEY (SessionId, Name))",
        "CREATE TABLE IF NOT EXISTS SessionVariables (SessionId TEXT NOT NULL, Name TEXT NOT NULL, "
        "Value TEXT NOT NULL, PRIMARY KEY (SessionId, Name))",
        "CREATE TABLE IF NOT EXISTS ConversionHistory ("
        "ConversionId INTEGER PRIMARY KEY, SessionId TEXT NOT NULL, ChangeGroupId INTEGER NOT NULL DEFAULT "
        "0, "
        "SourceChangeId TEXT NOT NULL, TfsChangeset INTEGER NOT NULL, UtcWhen TEXT NOT NULL, "
        "SourceSystem INTEGER NOT NULL DEFAULT 1, Comment TEXT NOT NULL DEFAULT '', Direction INTEGER NOT "
        "NULL)",
        "CREATE INDEX IF NOT EXISTS ConversionHistoryBySource ON ConversionHistory (SessionId, Direction, "
        "SourceChangeId)",
        "CREATE INDEX IF NOT EXISTS ConversionHistoryByChangeset ON ConversionHistory (SessionId, Direction, "
        "TfsChangeset)",
        "CREATE TABLE IF NOT EXISTS MaintenanceBatches (SessionId TEXT NOT NULL, Kind INTEGER NOT NULL, "
        "ItemId INTEGER NOT NULL, BatchNumber INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS MaintenanceBatchesByBatch ON MaintenanceBatches (Kind, BatchNumber)",
        "CREATE TABLE IF NOT EXISTS MaintenanceFindings (SessionId TEXT NOT NULL, Kind INTEGER NOT NULL, "
        "ItemId INTEGER NOT NULL)",
        CheckinIntentTable,
        MigrationRunTable,
        CheckinPassedOverTable,
    };
    return statements;
}

const std::vector<std::string_view>& SchemaTables() {
    static const std::vector<std::string_view> tables = {
        "CheckinPassedOver",  "MigrationRun",      "CheckinIntent",    "MaintenanceFindings",
        "MaintenanceBatches", "ConversionHistory", "SessionVariables", "HighWaterMarks",
        "MigrationActions",   "ChangeGroups",      "SchemaInfo"};
    return tables;
}

const std::vector<SchemaUpgrade>& SchemaUpgrades() {
    // Version 2: the check-in intent table, which version-1 databases lack unless an engine of
    // that time created it itself (hence IF NOT EXISTS).
    static const std::vector<SchemaUpgrade> upgrades = {
        {2, {CheckinIntentTable}},
        // Version 3: the engine's run row and the passed-over actions of a check-in.
        {3, {MigrationRunTable, CheckinPassedOverTable}},
    };
    return upgrades;
}

} // namespace vantrel::toolkit::detail
