#pragma once

#include <string>

namespace vantrel::tfs::detail {

// The store's tables, documented in docs/tfs-store.md. Bump SchemaVersion with any change.
inline constexpr int SchemaVersion = 4;
extern const char* const SchemaSql;
// What a version-1 store lacks; the old sides of its renames are filled in from its history.
extern const char* const UpgradeFromVersion1Sql;
// What a version-2 store lacks: each label item's place in page order (label_items.page_key, the
// labelled path's key with its separators below every other character) and the index that reads a
// page of a label without reading the rest. The keys are filled in from the labelled versions.
extern const char* const LabelPageKeySql;
extern const char* const LabelPageIndexSql;
// What a version-3 store lacks: its changes table rebuilt in its key's order without a rowid, with
// the index that reads a page of a changeset.
extern const char* const ChangesWithoutRowidSql;

// Pending folder renames and undeletes, which every pend consults, come from a partial index so
// that looking them up does not read every pending row of a large merge or branch. A query repeats
// the condition word for word, which is what lets SQLite use the index. An index, not a change of
// the tables: any client reads and writes a store with or without it, so opening a store adds it
// when it is missing, without a new schema version.
inline constexpr const char* PendingFolderMovesWhere = "item_type = 1 AND (change_type & 80) != 0";
extern const std::string PendingFolderMovesIndexSql;

// An item's pending change is looked up by its id; a new item has none (id 0), so the index leaves
// those rows out and a batch of adds writes no entry in it. Queries repeat the condition, as above.
// A store whose index has every row has it replaced when it is opened.
inline constexpr const char* PendingItemWhere = "item_id <> 0";
extern const std::string PendingItemIndexSql;

// One page of a changeset's changes in path order (separators below every other character, as
// label pages are ordered) is read from where the last page ended, not by reading the whole
// changeset for each page. Added when a store that lacks it is opened.
extern const char* const ChangesPageIndexSql;

} // namespace vantrel::tfs::detail
