/*
 * Holds the SQL texts that create the SQLite tables and indexes of a collection, and those that
 * add to or rebuild parts of an existing database. Several definitions stand both in SchemaSql and
 * in a separate text, such as source_renames, changes and its indexes, and label_items_page, so a
 * change to one must be made in the other or databases will differ by their age. The indexes
 * pending_folder_moves and pending_item are not in SchemaSql and need their own statements. Paths
 * are put in page order by replacing '/' with char(1), in the same way in each place.
 */
#include "platform/tfs/detail/Schema.h"

namespace vantrel::tfs::detail {

// changes is kept in its key's order, without a rowid: every check-in writes a change per item,
// and a table of its own beside the key's index would be one more tree to write for each.
// pending_merges carries no foreign key, so that removing pending rows (every check-in) costs no
// look-up there; WorkspaceData removes its rows with the pending ones.
// version_to is exclusive: a row is what the item was at changesets version_from .. version_to-1.
// Every change writes a new row starting at its changeset, so a change's item version is the row
// (item_id, version_from = changeset). A source_renames row is the old side of a rename on a
// version-1 server: its item version is the row that ended there (version_to = changeset).
const char* const SchemaSql = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE identities(
    id INTEGER PRIMARY KEY, unique_name TEXT NOT NULL, unique_key TEXT NOT NULL UNIQUE,
    account_key TEXT NOT NULL, display_name TEXT NOT NULL, active INTEGER NOT NULL);
CREATE INDEX identities_account ON identities(account_key);
CREATE TABLE permissions(identity_key TEXT NOT NULL, path_key TEXT NOT NULL, permission TEXT NOT NULL,
    PRIMARY KEY(identity_key, path_key, permission));
CREATE TABLE changesets(
    id INTEGER PRIMARY KEY, owner TEXT NOT NULL, committer TEXT NOT NULL, comment TEXT NOT NULL,
    creation_date INTEGER NOT NULL, token TEXT);
CREATE UNIQUE INDEX changesets_token ON changesets(token) WHERE token IS NOT NULL;
CREATE TABLE contents(hash TEXT PRIMARY KEY, length INTEGER NOT NULL, data BLOB);
CREATE TABLE items(item_id INTEGER PRIMARY KEY AUTOINCREMENT, item_type INTEGER NOT NULL);
CREATE TABLE versions(
    item_id INTEGER NOT NULL, version_from INTEGER NOT NULL, version_to INTEGER NOT NULL,
    path TEXT NOT NULL, path_key TEXT NOT NULL, item_type INTEGER NOT NULL, deletion_id INTEGER NOT NULL,
    hash TEXT, length INTEGER NOT NULL, encoding INTEGER NOT NULL,
    PRIMARY KEY(item_id, version_from));
CREATE INDEX versions_path ON versions(path_key, version_to, version_from);
CREATE INDEX versions_open ON versions(version_to, path_key);
CREATE TABLE changes(
    changeset_id INTEGER NOT NULL, item_id INTEGER NOT NULL, change_type INTEGER NOT NULL,
    path_key TEXT NOT NULL, PRIMARY KEY(changeset_id, item_id)) WITHOUT ROWID;
CREATE INDEX changes_item ON changes(item_id, changeset_id);
CREATE INDEX changes_path ON changes(path_key, changeset_id);
CREATE INDEX changes_page ON changes(changeset_id, replace(path_key, '/', char(1)), item_id);
CREATE TABLE source_renames(
    changeset_id INTEGER NOT NULL, item_id INTEGER NOT NULL, path_key TEXT NOT NULL,
    PRIMARY KEY(changeset_id, item_id));
CREATE INDEX source_renames_path ON source_renames(path_key, changeset_id);
CREATE TABLE branches(
    item_id INTEGER PRIMARY KEY, source_item_id INTEGER NOT NULL, source_changeset INTEGER NOT NULL,
    changeset_id INTEGER NOT NULL);
CREATE INDEX branches_source ON branches(source_item_id);
CREATE TABLE merges(
    changeset_id INTEGER NOT NULL, target_item_id INTEGER NOT NULL, source_item_id INTEGER NOT NULL,
    source_from INTEGER NOT NULL, source_to INTEGER NOT NULL,
    PRIMARY KEY(changeset_id, target_item_id, source_item_id));
CREATE INDEX merges_target ON merges(target_item_id, changeset_id);
CREATE TABLE labels(
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, name_key TEXT NOT NULL, scope TEXT NOT NULL,
    scope_key TEXT NOT NULL, owner TEXT NOT NULL, comment TEXT NOT NULL, last_modified INTEGER NOT NULL,
    UNIQUE(name_key, scope_key));
CREATE TABLE label_items(
    label_id INTEGER NOT NULL REFERENCES labels(id) ON DELETE CASCADE, item_id INTEGER NOT NULL,
    changeset_id INTEGER NOT NULL, page_key TEXT NOT NULL DEFAULT '', PRIMARY KEY(label_id, item_id));
CREATE INDEX label_items_page ON label_items(label_id, page_key, item_id);
CREATE TABLE workspaces(name_key TEXT PRIMARY KEY, name TEXT NOT NULL, owner TEXT NOT NULL,
    comment TEXT NOT NULL);
CREATE TABLE working_folders(
    workspace_key TEXT NOT NULL REFERENCES workspaces(name_key) ON DELETE CASCADE,
    server_path TEXT NOT NULL, server_key TEXT NOT NULL, local_path TEXT NOT NULL, cloaked INTEGER NOT NULL,
    PRIMARY KEY(workspace_key, server_key));
CREATE TABLE pending(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_key TEXT NOT NULL REFERENCES workspaces(name_key) ON DELETE CASCADE,
    change_type INTEGER NOT NULL, item_type INTEGER NOT NULL, server_path TEXT NOT NULL,
    server_key TEXT NOT NULL, source_path TEXT NOT NULL, item_id INTEGER NOT NULL, version INTEGER NOT NULL,
    deletion_id INTEGER NOT NULL, merge_from INTEGER NOT NULL, merge_to INTEGER NOT NULL,
    source_item_id INTEGER NOT NULL, source_hash TEXT, local_path TEXT NOT NULL);
CREATE INDEX pending_path ON pending(workspace_key, server_key);
CREATE TABLE pending_merges(
    pending_id INTEGER NOT NULL, source_item_id INTEGER NOT NULL,
    source_from INTEGER NOT NULL, source_to INTEGER NOT NULL, PRIMARY KEY(pending_id, source_item_id));
CREATE TABLE local_items(
    workspace_key TEXT NOT NULL REFERENCES workspaces(name_key) ON DELETE CASCADE,
    item_id INTEGER NOT NULL, local_path TEXT NOT NULL, version INTEGER NOT NULL,
    PRIMARY KEY(workspace_key, item_id));
CREATE TABLE conflicts(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_key TEXT NOT NULL REFERENCES workspaces(name_key) ON DELETE CASCADE,
    server_path TEXT NOT NULL, local_path TEXT NOT NULL, message TEXT NOT NULL, resolved INTEGER NOT NULL);
)sql";

// A partial index, holding just the rows that meet PendingFolderMovesWhere. SQLite uses it when a
// query's own WHERE implies that condition, so such queries must keep in step with it. IF NOT
// EXISTS keeps an index of this name as it is, so a changed condition needs a DROP INDEX first.
// The string is built during static initialisation; static initialisers in other files must not
// read it.
const std::string PendingFolderMovesIndexSql =
    std::string("CREATE INDEX IF NOT EXISTS pending_folder_moves ON pending(workspace_key) WHERE ") +
    PendingFolderMovesWhere;

// Serves finding an item's pending row within a workspace. There is no IF NOT EXISTS, so running
// it on a database that has the index fails. The index is not UNIQUE and does not itself prevent
// two rows for one item.
const std::string PendingItemIndexSql =
    std::string("CREATE INDEX pending_item ON pending(workspace_key, item_id) WHERE ") + PendingItemWhere;

// char(1) sorts below the printable characters, so a folder's contents follow it directly. With
// plain keys `$/p/a-b` comes between `$/p/a` and `$/p/a/x`, as '-' sorts before '/'; with the
// replacement `$/p/a/x` comes first. A query must use this same expression for SQLite to use the
// index.
const char* const ChangesPageIndexSql = "CREATE INDEX IF NOT EXISTS changes_page ON changes(changeset_id, "
                                        "replace(path_key, '/', char(1)), item_id)";

// Can run once per database, as the plain CREATE statements fail on a second run. source_renames
// starts empty, with no rows made for earlier changesets. branches_source serves look-ups by
// source item, as in Pender::RelatedTarget.
const char* const UpgradeFromVersion1Sql = R"sql(
CREATE TABLE source_renames(
    changeset_id INTEGER NOT NULL, item_id INTEGER NOT NULL, path_key TEXT NOT NULL,
    PRIMARY KEY(changeset_id, item_id));
CREATE INDEX source_renames_path ON source_renames(path_key, changeset_id);
CREATE INDEX branches_source ON branches(source_item_id);
)sql";

// Gives each label item the path it had at the labelled changeset: with versions starting at 5 and
// 12 and a label at 10, the row from 5 is used. The coalesce is needed because page_key is NOT
// NULL and an item without such a version would yield NULL.
const char* const LabelPageKeySql = R"sql(
UPDATE label_items SET page_key = coalesce((
    SELECT replace(v.path_key, '/', char(1)) FROM versions v
    WHERE v.item_id = label_items.item_id AND v.version_from <= label_items.changeset_id
    ORDER BY v.version_from DESC LIMIT 1), '');
)sql";

// SQLite cannot turn a table into a WITHOUT ROWID one in place, so the rows are copied and the new
// table takes the old name. DROP TABLE also removes the old indexes, which frees their names and
// is why all three are created again. Between the DROP and the RENAME there is no changes table,
// so the statements belong in one transaction.
const char* const ChangesWithoutRowidSql = R"sql(
CREATE TABLE changes_rebuilt(
    changeset_id INTEGER NOT NULL, item_id INTEGER NOT NULL, change_type INTEGER NOT NULL,
    path_key TEXT NOT NULL, PRIMARY KEY(changeset_id, item_id)) WITHOUT ROWID;
INSERT INTO changes_rebuilt(changeset_id, item_id, change_type, path_key)
    SELECT changeset_id, item_id, change_type, path_key FROM changes;
DROP TABLE changes;
ALTER TABLE changes_rebuilt RENAME TO changes;
CREATE INDEX changes_item ON changes(item_id, changeset_id);
CREATE INDEX changes_path ON changes(path_key, changeset_id);
CREATE INDEX changes_page ON changes(changeset_id, replace(path_key, '/', char(1)), item_id);
)sql";

// Needs the page_key column to exist. Within a label the entries stand in page order, and item_id
// gives rows with equal keys a fixed order.
const char* const LabelPageIndexSql =
    "CREATE INDEX IF NOT EXISTS label_items_page ON label_items(label_id, page_key, item_id)";

} // namespace vantrel::tfs::detail
