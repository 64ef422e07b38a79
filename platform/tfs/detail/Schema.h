#pragma once

namespace vantrel::tfs::detail {

// The store's tables, documented in docs/tfs-store.md. Bump SchemaVersion with any change.
inline constexpr int SchemaVersion = 2;
extern const char* const SchemaSql;

} // namespace vantrel::tfs::detail
