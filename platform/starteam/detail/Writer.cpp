/*
 * Writes projects' contents into a store: objects with numbered revisions, and items that place
 * those objects in the folders of views. A new item takes its object and first revision first,
 * then its own row, binding and location, because later rows carry ids made by earlier ones.
 * Copies in child views share the source's object until a change gives one an object of its own.
 * Id counters, the last change time, the step and the default user live in the database, so
 * another writer on the same store continues from them.
 */
#include "platform/starteam/detail/Writer.h"

#include "platform/core/Text.h"
#include "platform/starteam/detail/Names.h"

#include <deque>

namespace vantrel::starteam::detail {

namespace {

std::string Iso(Millis time) {
    return core::DateTime::FromUnixMilliseconds(time).ToIsoString();
}

Millis ToMillis(const core::DateTime& time) {
    return time.ToUnixMilliseconds();
}

} // namespace

// Picks up the step and default user saved earlier. On a store without them the members keep their
// initial values.
Writer::Writer(std::shared_ptr<Store> store) : m_store(store), m_model(store) {
    auto step = m_store->Meta("step");
    if (!step.empty())
        m_step = std::stoll(step);
    auto user = m_store->Meta("default_user");
    if (!user.empty())
        m_defaultUser = std::stoi(user);
}

void Writer::Begin() {
    if (m_transaction)
        throw BuildError("A transaction is already open.");
    m_transaction = std::make_unique<core::SqliteTransaction>(m_store->Db());
}

void Writer::Commit() {
    if (!m_transaction)
        throw BuildError("No transaction is open.");
    m_transaction->Commit();
    // Reached only after a successful commit. If Commit throws, the transaction stays held, so
    // Begin still refuses and Rollback can drop it.
    m_transaction.reset();
}

// Drops the transaction uncommitted; calling it with none open is harmless. The model's cache goes
// as well, since it may hold rows read inside the transaction that the database no longer has.
void Writer::Rollback() {
    m_transaction.reset();
    m_model.ClearCache();
}

// Keeps one counter per kind in a single upsert: the first call for a kind inserts and returns 1,
// the next returns 2. Ids from here are therefore never 0, which leaves 0 free to mean "none" in
// the parent and source arguments below.
int Writer::NextId(const char* kind) {
    Cursor update(m_store->Sql("INSERT INTO counters(kind, last) VALUES(?, 1) "
                               "ON CONFLICT(kind) DO UPDATE SET last = last + 1 RETURNING last"));
    update->Bind(1, kind);
    update->Step();
    return update->ColumnInt(0);
}

void Writer::SetStep(std::int64_t step) {
    // Zero is accepted: changes without a time of their own then share the time of the change
    // before them.
    if (step < 0)
        throw BuildError("The step may not be negative.");
    m_step = step;
    Run([&] { m_store->SetMeta("step", std::to_string(step)); });
}

// Gives a change its time and stores it as the new last time, so each call moves the clock for the
// next. With a last time of 1000 and a step of 500, an undated change gets 1500; one dated 1000 is
// accepted and one dated 999 throws. The first undated change in a store falls on 1 January 2020
// UTC.
Millis Writer::TimeOf(const Change& change) {
    auto lastText = m_store->Meta("last_time");
    std::optional<Millis> last;
    if (!lastText.empty())
        last = std::stoll(lastText);
    Millis time;
    if (change.At) {
        time = ToMillis(*change.At);
        if (last && time < *last)
            throw BuildError("The change at " + Iso(time) + " is dated before the previous change (" +
                             Iso(*last) + ").");
    } else {
        time = last ? *last + m_step : ToMillis(core::DateTime::FromUtcParts(2020, 1, 1));
    }
    m_store->SetMeta("last_time", std::to_string(time));
    return time;
}

void Writer::SetDefaultUser(int id) {
    m_defaultUser = id;
    Run([&] { m_store->SetMeta("default_user", std::to_string(id)); });
}

ViewRow Writer::ViewOf(int viewId) {
    auto view = m_store->View(viewId);
    if (!view)
        throw BuildError("There is no view with id " + std::to_string(viewId) + ".");
    return *view;
}

// Looks up a live item by folded name, so case does not matter. It relies on name_key having been
// written with the same FoldCase. Should several rows match, the lowest id wins.
std::optional<int> Writer::Child(int viewId, int folderId, std::string_view name) {
    Cursor q(m_store->Sql("SELECT id FROM items WHERE parent_id = ? AND name_key = ? AND view_id = ? "
                          "AND deleted_time IS NULL ORDER BY id"));
    q->Bind(1, folderId).Bind(2, core::FoldCase(name)).Bind(3, viewId);
    if (!q->Step())
        return std::nullopt;
    return q->ColumnInt(0);
}

// Walks down from the view's root folder, one path part at a time. The folder check runs before
// each descent, so the last part may name a file, while a file in the middle of a path yields
// nullopt. A path without parts gives the root folder itself.
std::optional<int> Writer::Resolve(const ViewRow& view, const std::string& path) {
    int current = view.RootFolder;
    for (const auto& part : SplitPath(path)) {
        auto row = m_store->Item(current);
        if (!row || row->Kind != ItemKind::Folder)
            return std::nullopt;
        auto child = Child(view.Id, current, part);
        if (!child)
            return std::nullopt;
        current = *child;
    }
    return current;
}

ItemRow Writer::ItemAt(const ViewRow& view, const std::string& path) {
    auto id = Resolve(view, path);
    if (!id)
        throw BuildError("The view " + view.Name + " has no item at '" + path + "'.");
    return *m_store->Item(*id);
}

ItemRow Writer::FolderAt(const ViewRow& view, const std::string& path) {
    auto item = ItemAt(view, path);
    if (item.Kind != ItemKind::Folder)
        throw BuildError("'" + path + "' in the view " + view.Name + " is a file, not a folder.");
    return item;
}

// Splits a path into an existing folder and a name still free in it: "a/b/c" gives the folder at
// "a/b" and the name "c". The parent folders must already exist, as none are created here.
std::pair<ItemRow, std::string> Writer::PlaceFor(const ViewRow& view, const std::string& path) {
    auto parts = SplitPath(path);
    if (parts.empty())
        throw BuildError("The path '" + path + "' names the root folder of " + view.Name + ".");
    auto name = parts.back();
    parts.pop_back();
    auto folder = FolderAt(view, core::Join(parts, "/"));
    CheckNameOrThrow(name);
    CheckFree(view, folder.Id, name);
    return {folder, name};
}

void Writer::CheckFree(const ViewRow& view, int folderId, const std::string& name) {
    if (Child(view.Id, folderId, name))
        throw BuildError("The folder already holds an item named '" + name + "' in the view " + view.Name +
                         ".");
}

// The newest entry of the item's history as the model sees it. It needs at least one revision,
// which CreateItem provides by writing one with every new object.
RevisionRow Writer::Tip(const ItemRow& item) {
    auto history = m_model.ItemHistory(item);
    return history.At(history.Count - 1);
}

// A rootId of 0 makes the object its own root, and a parentId of 0 stores NULL for both parent and
// branch revision, whatever branchRev holds. The prefix is what the dot numbers of its revisions
// start with.
int Writer::NewObject(int rootId, int parentId, std::int64_t branchRev, const std::string& prefix) {
    int id = NextId("objects");
    Cursor q(m_store->Sql("INSERT INTO objects(id, root_id, parent_id, branch_rev, prefix, branches) "
                          "VALUES(?, ?, ?, ?, ?, 0)"));
    q->Bind(1, id).Bind(2, rootId ? rootId : id);
    if (parentId)
        q->Bind(3, parentId).Bind(4, branchRev);
    else
        q->Bind(3, nullptr).Bind(4, nullptr);
    q->Bind(5, prefix);
    q->Step();
    return id;
}

// Appends a revision, numbering from 0 within the object: with prefix "1" the dots run "1.0",
// "1.1", "1.2". When bytes is given, its stored hash and size replace the hash and length
// arguments; when null, those two are written as passed, an empty hash as NULL. The object row
// must exist already, since its prefix is read here.
std::int64_t Writer::NewRevision(int objectId, Millis time, int user, const std::string& comment,
                                 const std::string& name, const std::string* bytes, const std::string& hash,
                                 std::int64_t length, int viewId) {
    auto object = m_store->Object(objectId);
    Cursor seqQ(m_store->Sql("SELECT COALESCE(MAX(seq) + 1, 0) FROM revisions WHERE object_id = ?"));
    seqQ->Bind(1, objectId);
    seqQ->Step();
    int seq = seqQ->ColumnInt(0);
    std::string storedHash = hash;
    if (bytes) {
        storedHash = m_store->PutContent(*bytes);
        length = static_cast<std::int64_t>(bytes->size());
    }
    Cursor q(m_store->Sql(
        "INSERT INTO revisions(object_id, seq, dot, time, user_id, comment, name, description, "
        "hash, length, view_id, branches, purged) VALUES(?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, 0, 0)"));
    q->Bind(1, objectId).Bind(2, seq).Bind(3, object.Prefix + "." + std::to_string(seq)).Bind(4, time);
    q->Bind(5, user).Bind(6, comment).Bind(7, name);
    if (storedHash.empty())
        q->Bind(8, nullptr);
    else
        q->Bind(8, storedHash);
    q->Bind(9, length).Bind(10, viewId);
    q->Step();
    // Must be read before any other insert on this connection, which would replace the value.
    return m_store->Db().LastInsertRowId();
}

// Appends to the item's binding history, recording which object it shows from this time on. A
// pinRev of 0 is stored as NULL, meaning the item follows the object rather than one fixed
// revision.
void Writer::AddBinding(int itemId, Millis time, int objectId, std::int64_t pinRev) {
    Cursor q(m_store->Sql("INSERT INTO bindings(item_id, seq, from_time, object_id, pin_rev) VALUES(?, "
                          "(SELECT COALESCE(MAX(seq) + 1, 0) FROM bindings WHERE item_id = ?), ?, ?, ?)"));
    q->Bind(1, itemId).Bind(2, itemId).Bind(3, time).Bind(4, objectId);
    if (pinRev)
        q->Bind(5, pinRev);
    else
        q->Bind(5, nullptr);
    q->Step();
}

void Writer::AddLocation(int itemId, const LocationRow& row) {
    Cursor q(
        m_store->Sql("INSERT INTO locations(item_id, seq, time, user_id, folder_id, view_id, branch_flag, "
                     "branch_state, object_time) VALUES(?, (SELECT COALESCE(MAX(seq) + 1, 0) FROM locations "
                     "WHERE item_id = ?), ?, ?, ?, ?, ?, ?, ?)"));
    q->Bind(1, itemId).Bind(2, itemId).Bind(3, row.Time).Bind(4, row.UserId).Bind(5, row.FolderId);
    q->Bind(6, row.ViewId).Bind(7, row.BranchFlag).Bind(8, row.BranchState);
    if (row.ObjectTime)
        q->Bind(9, *row.ObjectTime);
    else
        q->Bind(9, nullptr);
    q->Step();
}

// Zero in DerivedFrom, PinRev or ParentId becomes NULL. Other queries depend on this: Revise finds
// following items by pin_rev IS NULL.
int Writer::InsertItem(const ItemRow& row) {
    Cursor q(m_store->Sql("INSERT INTO items(id, view_id, type, created_time, created_by, origin, family, "
                          "derived_from, branch_on_change, object_id, pin_rev, parent_id, name_key) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q->Bind(1, row.Id).Bind(2, row.ViewId).Bind(3, static_cast<int>(row.Kind)).Bind(4, row.Created);
    q->Bind(5, row.CreatedBy).Bind(6, static_cast<int>(row.Origin)).Bind(7, row.Family);
    if (row.DerivedFrom)
        q->Bind(8, row.DerivedFrom);
    else
        q->Bind(8, nullptr);
    q->Bind(9, row.BranchOnChange ? 1 : 0).Bind(10, row.ObjectId);
    if (row.PinRev)
        q->Bind(11, row.PinRev);
    else
        q->Bind(11, nullptr);
    if (row.ParentId)
        q->Bind(12, row.ParentId);
    else
        q->Bind(12, nullptr);
    q->Bind(13, row.NameKey);
    q->Step();
    return row.Id;
}

// Creates the item in this view only; copies in child views come from Propagate. The item starts
// its own family under its own id, and a folderId of 0 means no parent, recorded as -1 in the
// location row.
ItemRow Writer::CreateItem(const ViewRow& view, ItemKind kind, int folderId, const std::string& name,
                           const std::string* bytes, Millis time, int user, const std::string& comment) {
    int object = NewObject(0, 0, 0, "1");
    NewRevision(object, time, user, comment, name, bytes, {}, 0, view.Id);
    ItemRow row;
    row.Id = NextId("items");
    row.ViewId = view.Id;
    row.Kind = kind;
    row.Created = time;
    row.CreatedBy = user;
    row.Origin = ItemOrigin::New;
    row.Family = row.Id;
    row.ObjectId = object;
    row.ParentId = folderId;
    row.NameKey = core::FoldCase(name);
    InsertItem(row);
    AddBinding(row.Id, time, object, 0);
    AddLocation(row.Id, LocationRow{time, user, folderId ? folderId : -1, view.Id, 0, 0, std::nullopt});
    return row;
}

std::vector<ViewRow> Writer::ChildViews(int viewId) {
    auto view = ViewOf(viewId);
    std::vector<ViewRow> children;
    for (auto& candidate : m_store->Views(view.ProjectId))
        if (candidate.ParentId == viewId)
            children.push_back(candidate);
    return children;
}

std::optional<int> Writer::CopyIn(int viewId, int parentItemId) {
    Cursor q(
        m_store->Sql("SELECT id FROM items WHERE view_id = ? AND derived_from = ? AND deleted_time IS NULL "
                     "ORDER BY id"));
    q->Bind(1, viewId).Bind(2, parentItemId);
    if (!q->Step())
        return std::nullopt;
    return q->ColumnInt(0);
}

// Makes a copy of the source in another view that shares the given object and keeps the source's
// family. Only a view of kind BranchAll marks the copy to branch on its first change. Contents of
// a folder are not copied along.
ItemRow Writer::Derive(const ItemRow& source, const ViewRow& view, int folderId, int objectId,
                       std::int64_t pinRev, const std::string& nameKey, Millis time, int user,
                       std::optional<Millis> sourceUpTo, std::optional<Millis> objectTime) {
    ItemRow row;
    row.Id = NextId("items");
    row.ViewId = view.Id;
    row.Kind = source.Kind;
    row.Created = time;
    row.CreatedBy = user;
    row.Origin = ItemOrigin::Derived;
    row.Family = source.Family;
    row.DerivedFrom = source.Id;
    row.BranchOnChange = view.Kind == ViewKind::BranchAll;
    row.ObjectId = objectId;
    row.PinRev = pinRev;
    row.ParentId = folderId;
    row.NameKey = nameKey;
    InsertItem(row);
    AddBinding(row.Id, time, objectId, pinRev);
    // The copy inherits the source's location history up to and including sourceUpTo, or all of it
    // without a limit. Its own location is added last, with branch flag 1 where a new item has 0.
    for (const auto& location : m_store->Locations(source.Id))
        if (!sourceUpTo || location.Time <= *sourceUpTo)
            AddLocation(row.Id, location);
    AddLocation(row.Id, LocationRow{time, user, folderId ? folderId : -1, view.Id, 1, 0, objectTime});
    return row;
}

// Copies an item into the floating child views and on into theirs, each copy derived from the one
// a level above. A view without a live copy of the parent folder is skipped together with the
// views below it, so a folder has to be propagated before its contents.
void Writer::Propagate(const ItemRow& item, Millis time, int user) {
    for (const auto& child : ChildViews(item.ViewId)) {
        if (!Derives(child.Kind) || child.Config != ConfigKind::Floating)
            continue;
        auto folder = CopyIn(child.Id, item.ParentId);
        if (!folder)
            continue;
        auto copy = Derive(item, child, *folder, item.ObjectId, item.PinRev, item.NameKey, time, user,
                           std::nullopt, std::nullopt);
        Propagate(copy, time, user);
    }
}

// Moves copies to the new object after their source has branched, then the copies of those copies.
// A copy that is pinned, deleted or already on another object stays as it is, and the walk does
// not go past it.
void Writer::Rebind(const ItemRow& item, int oldObject, int newObject, Millis time) {
    for (const auto& copy : m_store->ItemsDerivedFrom(item.Id)) {
        if (copy.ObjectId != oldObject || copy.PinRev != 0 || copy.Deleted)
            continue;
        Cursor q(m_store->Sql("UPDATE items SET object_id = ? WHERE id = ?"));
        q->Bind(1, newObject).Bind(2, copy.Id);
        q->Step();
        AddBinding(copy.Id, time, newObject, 0);
        Rebind(copy, oldObject, newObject, time);
    }
}

// Adds a revision with a new name, new bytes or both; null bytes carry over the tip's hash and
// length. An item marked to branch first gets its own object and loses both mark and pin, so its
// next change takes the plain path below.
void Writer::Revise(const ViewRow& view, ItemRow item, const std::string& name, const std::string* bytes,
                    Millis time, int user, const std::string& comment) {
    auto tip = Tip(item);
    std::string hash = bytes ? std::string() : tip.Hash;
    std::int64_t length = tip.Length;
    if (item.BranchOnChange) {
        Cursor count(
            m_store->Sql("UPDATE revisions SET branches = branches + 1 WHERE id = ? RETURNING branches"));
        count->Bind(1, tip.Id);
        count->Step();
        int k = count->ColumnInt(0);
        auto root = m_store->Object(tip.ObjectId).RootId;
        int object = NewObject(root, tip.ObjectId, tip.Id, tip.Dot + "." + std::to_string(k));
        NewRevision(object, time, user, comment, name, bytes, hash, length, view.Id);
        Cursor q(m_store->Sql(
            "UPDATE items SET object_id = ?, pin_rev = NULL, branch_on_change = 0 WHERE id = ?"));
        q->Bind(1, object).Bind(2, item.Id);
        q->Step();
        AddBinding(item.Id, time, object, 0);
        // The local item still holds the object id from before the update, which is how Rebind
        // recognises the copies to move.
        Rebind(item, item.ObjectId, object, time);
    } else {
        if (item.PinRev)
            throw BuildError("The item " + std::to_string(item.Id) + " in the view " + view.Name +
                             " is pinned to its configuration and cannot change.");
        NewRevision(item.ObjectId, time, user, comment, name, bytes, hash, length, view.Id);
    }
    // The cached history may predate the new revision. The item is then read again because its
    // object may have changed above.
    m_model.ClearCache();
    // Items that follow the object without a pin show the new name.
    auto fresh = *m_store->Item(item.Id);
    // Runs after Rebind, so the moved copies are on this object and are renamed too, in whatever
    // view they are. Pinned items keep their old key.
    Cursor q(m_store->Sql("UPDATE items SET name_key = ? WHERE object_id = ? AND pin_rev IS NULL"));
    q->Bind(1, core::FoldCase(name)).Bind(2, fresh.ObjectId);
    q->Step();
}

// Collects ids breadth first, so a folder comes before its contents; folderId itself is left out.
// Deleted items are never queued, which also hides whatever lies below them.
std::vector<int> Writer::LiveBelow(int folderId) {
    std::vector<int> ids;
    std::deque<int> queue{folderId};
    while (!queue.empty()) {
        int id = queue.front();
        queue.pop_front();
        Cursor q(
            m_store->Sql("SELECT id FROM items WHERE parent_id = ? AND deleted_time IS NULL ORDER BY id"));
        q->Bind(1, id);
        while (q->Step()) {
            ids.push_back(q->ColumnInt(0));
            queue.push_back(q->ColumnInt(0));
        }
    }
    return ids;
}

// Ignores case and passes over deleted labels, so the name of a deleted label counts as absent.
std::optional<LabelRow> Writer::LabelByName(int viewId, const std::string& name) {
    for (auto& label : m_store->Labels(viewId))
        if (!label.Deleted && core::EqualsIgnoreCase(label.Name, name))
            return label;
    return std::nullopt;
}

LabelRow Writer::LabelOrThrow(const ViewRow& view, const std::string& name) {
    auto label = LabelByName(view.Id, name);
    if (!label)
        throw BuildError("The view " + view.Name + " has no label '" + name + "'.");
    return *label;
}

} // namespace vantrel::starteam::detail
