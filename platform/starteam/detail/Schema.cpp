#include "platform/starteam/detail/Schema.h"

namespace vantrel::starteam::detail {

// Times are UTC milliseconds since the Unix epoch; NULL is "no time".
// items.object_id/pin_rev/parent_id/name_key are the item's present state, kept beside the
// history tables (bindings, locations) so that the builder's checks need no replay.
const char* const SchemaSql = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE counters(kind TEXT PRIMARY KEY, last INTEGER NOT NULL);
CREATE TABLE features(name TEXT PRIMARY KEY, state INTEGER NOT NULL);
CREATE TABLE users(
    id INTEGER PRIMARY KEY, logon_name TEXT NOT NULL, logon_key TEXT NOT NULL, name TEXT NOT NULL,
    salt BLOB, hash BLOB, admin INTEGER NOT NULL, account INTEGER NOT NULL, disabled INTEGER NOT NULL);
CREATE INDEX users_logon ON users(logon_key);
CREATE TABLE projects(id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE);
CREATE TABLE views(
    id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL, parent_id INTEGER, name TEXT NOT NULL,
    name_key TEXT NOT NULL, description TEXT NOT NULL, kind INTEGER NOT NULL, created_time INTEGER NOT NULL,
    created_by INTEGER NOT NULL, config_kind INTEGER NOT NULL, config_time INTEGER, config_label INTEGER,
    config_state TEXT, root_folder INTEGER NOT NULL);
CREATE INDEX views_project ON views(project_id, id);
CREATE TABLE promotion_states(
    view_id INTEGER NOT NULL, name TEXT NOT NULL, name_key TEXT NOT NULL, label_id INTEGER NOT NULL,
    PRIMARY KEY(view_id, name_key));
CREATE TABLE objects(
    id INTEGER PRIMARY KEY, root_id INTEGER NOT NULL, parent_id INTEGER, branch_rev INTEGER,
    prefix TEXT NOT NULL, branches INTEGER NOT NULL);
CREATE INDEX objects_root ON objects(root_id);
CREATE TABLE revisions(
    id INTEGER PRIMARY KEY, object_id INTEGER NOT NULL, seq INTEGER NOT NULL, dot TEXT NOT NULL,
    time INTEGER NOT NULL, user_id INTEGER NOT NULL, comment TEXT NOT NULL, name TEXT NOT NULL,
    description TEXT NOT NULL, hash TEXT, length INTEGER NOT NULL, view_id INTEGER NOT NULL,
    branches INTEGER NOT NULL, purged INTEGER NOT NULL);
CREATE UNIQUE INDEX revisions_object ON revisions(object_id, seq);
CREATE TABLE items(
    id INTEGER PRIMARY KEY, view_id INTEGER NOT NULL, type INTEGER NOT NULL, created_time INTEGER NOT NULL,
    created_by INTEGER NOT NULL, deleted_time INTEGER, deleted_by INTEGER, origin INTEGER NOT NULL,
    family INTEGER NOT NULL, derived_from INTEGER, branch_on_change INTEGER NOT NULL,
    object_id INTEGER NOT NULL, pin_rev INTEGER, parent_id INTEGER, name_key TEXT NOT NULL);
CREATE INDEX items_view ON items(view_id, id);
CREATE INDEX items_parent ON items(parent_id, name_key);
CREATE INDEX items_object ON items(object_id);
CREATE INDEX items_derived ON items(derived_from);
CREATE TABLE bindings(
    item_id INTEGER NOT NULL, seq INTEGER NOT NULL, from_time INTEGER NOT NULL, object_id INTEGER NOT NULL,
    pin_rev INTEGER, PRIMARY KEY(item_id, seq));
CREATE TABLE locations(
    item_id INTEGER NOT NULL, seq INTEGER NOT NULL, time INTEGER NOT NULL, user_id INTEGER NOT NULL,
    folder_id INTEGER NOT NULL, view_id INTEGER NOT NULL, branch_flag INTEGER NOT NULL,
    branch_state INTEGER NOT NULL, object_time INTEGER, PRIMARY KEY(item_id, seq));
CREATE TABLE labels(
    id INTEGER PRIMARY KEY, view_id INTEGER NOT NULL, name TEXT NOT NULL, name_key TEXT NOT NULL,
    description TEXT NOT NULL, time INTEGER NOT NULL, revision_time INTEGER, kind INTEGER NOT NULL,
    build INTEGER NOT NULL, locked INTEGER NOT NULL, deleted INTEGER NOT NULL, modified INTEGER NOT NULL);
CREATE INDEX labels_view ON labels(view_id, id);
CREATE TABLE label_items(
    label_id INTEGER NOT NULL, item_id INTEGER NOT NULL, rev_id INTEGER NOT NULL,
    PRIMARY KEY(label_id, item_id));
CREATE INDEX label_items_item ON label_items(item_id, label_id);
CREATE TABLE contents(hash TEXT PRIMARY KEY, length INTEGER NOT NULL, data BLOB);
CREATE TABLE failures(call TEXT NOT NULL, item_id INTEGER NOT NULL, count INTEGER NOT NULL);
CREATE TABLE dropped_properties(type TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY(type, name));
)sql";

} // namespace vantrel::starteam::detail
