#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace vantrel::toolkit::detail {

// The columns an action insert sets beside ChangeGroupId, in the order of its parameters (a
// multi-row insert names row r's parameters with r appended past the first row).
inline constexpr std::array<std::string_view, 12> ActionInsertColumns = {"OrderIndex",
                                                                         "Action",
                                                                         "SourceItem",
                                                                         "TargetSourceItem",
                                                                         "TargetSourceItemSide",
                                                                         "TargetTargetItem",
                                                                         "Version",
                                                                         "MergeVersionTo",
                                                                         "Label",
                                                                         "Recursive",
                                                                         "ItemType",
                                                                         "State"};

// The SQL of a named statement; an unknown name throws MigrationDatabaseException.
std::string_view StatementSql(std::string_view name);

// Whether a statement may be kept by DataAccessManager::HeldWrites (a blind write).
bool CanBeHeld(std::string_view statement);

// Every named statement, for tests that prepare them all.
std::vector<std::string_view> StatementNames();

// Schema DDL, one statement per entry, each safe to run again (IF NOT EXISTS).
const std::vector<std::string_view>& SchemaStatements();
// Tables of the schema, dependants first, for a drop.
const std::vector<std::string_view>& SchemaTables();

// The steps that bring a database of an older schema version to `Version`, in ascending order;
// each statement is safe to run again.
struct SchemaUpgrade {
    int Version = 0;
    std::vector<std::string_view> Statements;
};
const std::vector<SchemaUpgrade>& SchemaUpgrades();

} // namespace vantrel::toolkit::detail
