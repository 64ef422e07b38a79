#pragma once

namespace vantrel::toolkit {

// Which side of a session: the TFS target or the source system.
enum class SystemType { Tfs = 0, Source = 1 };

// Which way a change-group manager moves changes.
enum class MigrationDirection { SourceToTfs = 1, TfsToSource = 2 };

// The two phases of a session run.
enum class SessionPhase { Analysis = 0, Migration = 1 };

// How the analysis cuts a changeset into change groups; every converter uses one group per
// changeset (or per file group of it).
enum class ChangeGroupingMethod { Unknown = 0, OneGroupPerChangeset = 1 };

} // namespace vantrel::toolkit
