#pragma once

namespace vantrel::tfs::detail {

// The store's tables, documented in docs/tfs-store.md. Bump SchemaVersion with any change.
inline constexpr int SchemaVersion = 2;
extern const char* const SchemaSql;
// What a version-1 store lacks; the old sides of its renames are filled in from its history.
extern const char* const UpgradeFromVersion1Sql;

} // namespace vantrel::tfs::detail
