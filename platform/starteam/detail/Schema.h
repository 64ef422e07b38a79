#pragma once

namespace vantrel::starteam::detail {

// The server store's tables, documented in docs/starteam-store.md. Bump SchemaVersion with any change.
inline constexpr int SchemaVersion = 1;
extern const char* const SchemaSql;

} // namespace vantrel::starteam::detail
