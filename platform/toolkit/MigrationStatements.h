#pragma once

#include <string_view>

// Names of the statements of the migration database (DataAccessManager). The SQL of each is
// in detail/Statements.cpp and documented in docs/database.md. Parameters are named; a
// statement run without one of its parameters fails.
namespace vantrel::toolkit::Statements {

// Change groups and actions (the change-group manager).
inline constexpr std::string_view InsertChangeGroup = "ChangeGroup.Insert";
inline constexpr std::string_view UpdateChangeGroup = "ChangeGroup.Update";
inline constexpr std::string_view DeleteActionsOfGroup = "ChangeGroup.DeleteActions";
inline constexpr std::string_view InsertAction = "Action.Insert";
// Two, three or four actions of one group in one statement (a statement's own cost is a fair part
// of an action's insert): ChangeGroupId is shared, row r > 0 takes Action.Insert's other
// parameters with r appended (OrderIndex1, SourceItem1, ...).
inline constexpr std::string_view InsertActions2 = "Action.Insert2";
inline constexpr std::string_view InsertActions3 = "Action.Insert3";
inline constexpr std::string_view InsertActions4 = "Action.Insert4";
inline constexpr std::string_view PromoteAnalysis = "ChangeGroup.PromoteAnalysis";
inline constexpr std::string_view DiscardAnalysis = "ChangeGroup.DiscardAnalysis";
inline constexpr std::string_view NextPendingGroup = "ChangeGroup.NextPending";
inline constexpr std::string_view ChangeGroupById = "ChangeGroup.ById";
inline constexpr std::string_view ActionsOfGroup = "Action.ByGroup";
inline constexpr std::string_view SetChangeGroupStatus = "ChangeGroup.SetStatus";
inline constexpr std::string_view SetActionState = "Action.SetState";
inline constexpr std::string_view CompleteActionsOfGroup = "Action.CompleteGroup";
// Read only, for a converter that fetches content ahead of the migration: (ChangeGroupId, Action,
// State, SourceItem) of the actions of the next :Count Pending groups after :After, in order; a
// group without actions gives one row with a null Action.
inline constexpr std::string_view PendingActionsAhead = "Action.PendingAhead";

// The migration engine's run and crash-recovery records: the session's run row (its check-in
// tokens derive from it), the lowest unfinished group above a given id (the next group while
// earlier completions are held), and the actions a group passed over before its check-in.
inline constexpr std::string_view RecordRun = "Run.Record";
inline constexpr std::string_view FindRun = "Run.Find";
inline constexpr std::string_view ForgetRun = "Run.Forget";
inline constexpr std::string_view NextPendingGroupAfter = "ChangeGroup.NextPendingAfter";
inline constexpr std::string_view AddPassedOver = "PassedOver.Add";
inline constexpr std::string_view PassedOverOfGroup = "PassedOver.OfGroup";
inline constexpr std::string_view ClearPassedOver = "PassedOver.Clear";

// Session reports: (Status, GroupCount) per status; (Action, ActionCount) over the session's
// unprocessed groups; the first change group id; and the clean-up when nothing is left.
inline constexpr std::string_view GroupStatusCounts = "Report.GroupStatusCounts";
inline constexpr std::string_view PendingActionCounts = "Report.PendingActionCounts";
inline constexpr std::string_view FirstChangeGroupId = "Report.FirstChangeGroupId";
inline constexpr std::string_view LastChangeGroupId = "Report.LastChangeGroupId";
inline constexpr std::string_view PendingGroupsUpTo = "Report.PendingGroupsUpTo";
inline constexpr std::string_view ChangeGroupExists = "ChangeGroup.Exists";
inline constexpr std::string_view NothingToMigrateCleanup = "Report.NothingToMigrateCleanup";

// High-water marks and session variables.
inline constexpr std::string_view GetHighWaterMark = "HighWaterMark.Get";
inline constexpr std::string_view SetHighWaterMark = "HighWaterMark.Set";
// A mark's compare and set in one statement: replaced only while it holds :Expected, added only
// while it is absent; no row changed means another run moved it.
inline constexpr std::string_view ReplaceHighWaterMark = "HighWaterMark.Replace";
inline constexpr std::string_view AddHighWaterMark = "HighWaterMark.Add";
inline constexpr std::string_view GetSessionVariable = "SessionVariable.Get";
inline constexpr std::string_view SetSessionVariable = "SessionVariable.Set";
inline constexpr std::string_view DeleteHighWaterMark = "HighWaterMark.Delete";

// Session reset (DataAccessManager::ResetSession).
inline constexpr std::string_view ResetProcessedGroups = "Reset.ProcessedGroups";
inline constexpr std::string_view ResetOpenIntent = "Reset.OpenIntent";
inline constexpr std::string_view ResetRemoveUnfinished = "Reset.RemoveUnfinished";

// Conversion history.
inline constexpr std::string_view InsertConversionHistory = "ConversionHistory.Insert";
inline constexpr std::string_view PreloadConversionHistory = "ConversionHistory.Preload";
inline constexpr std::string_view LookupConversionHistory = "ConversionHistory.Lookup";
inline constexpr std::string_view ChangesetOfProcessedGroup = "ConversionHistory.ChangesetOfProcessedGroup";
inline constexpr std::string_view FirstConvertedChangeset = "ConversionHistory.FirstChangeset";
inline constexpr std::string_view ExistsInConversionHistory = "ConversionHistory.Exists";
inline constexpr std::string_view MigratedSourceChangeIds = "ConversionHistory.MigratedIds";
// (SourceItem, ChangesetId) of every content action of the session's forward groups that were
// checked in, in group order.
inline constexpr std::string_view MigratedSourceItems = "ConversionHistory.MigratedSourceItems";

// The migration actions tool.
inline constexpr std::string_view ToolChangeGroupFields = "Tool.ChangeGroupFields";
inline constexpr std::string_view ToolActionsOfGroup = "Tool.ActionsOfGroup";
inline constexpr std::string_view ToolStartingGroup = "Tool.StartingGroup";
inline constexpr std::string_view ToolFirstGroup = "Tool.FirstGroup";
inline constexpr std::string_view ToolNextGroup = "Tool.NextGroup";
inline constexpr std::string_view ToolPreviousGroup = "Tool.PreviousGroup";
inline constexpr std::string_view ToolSearchNextGroup = "Tool.SearchNextGroup";
inline constexpr std::string_view ToolSetActionState = "Tool.SetActionState";
inline constexpr std::string_view ToolExportActions = "Tool.ExportActions";

// The session data maintenance tool (see docs/database.md for what each does).
inline constexpr std::string_view MaintenancePrepare = "Maintenance.Prepare";
inline constexpr std::string_view MaintenanceNumber = "Maintenance.Number";
inline constexpr std::string_view MaintenanceBatchRange = "Maintenance.BatchRange";
inline constexpr std::string_view MaintenanceBatchGroups = "Maintenance.BatchGroups";
inline constexpr std::string_view MaintenanceBatchActions = "Maintenance.BatchActions";
inline constexpr std::string_view MaintenanceFollowUpRelease = "Maintenance.FollowUpRelease";
inline constexpr std::string_view MaintenanceFollowUpTidy = "Maintenance.FollowUpTidy";
inline constexpr std::string_view MaintenanceResetFailed = "Maintenance.ResetFailed";
inline constexpr std::string_view MaintenanceCleanupActions = "Maintenance.CleanupActions";
inline constexpr std::string_view MaintenanceCleanupGroups = "Maintenance.CleanupGroups";
inline constexpr std::string_view MaintenanceCleanupOrphans = "Maintenance.CleanupOrphans";
inline constexpr std::string_view MaintenanceCheckOrder = "Maintenance.CheckOrder";
inline constexpr std::string_view MaintenanceCheckOrphans = "Maintenance.CheckOrphans";
inline constexpr std::string_view MaintenanceSessionRows = "Maintenance.SessionRows";
inline constexpr std::string_view MaintenanceClearFindings = "Maintenance.ClearFindings";
inline constexpr std::string_view MaintenanceFindingIds = "Maintenance.FindingIds";

} // namespace vantrel::toolkit::Statements
