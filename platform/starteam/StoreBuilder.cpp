/*
 * Turns each change to a server store into SQL rows through the Writer behind m_impl, which also
 * supplies ids, times and the default user. Most changing methods hand a lambda to Run; inside it
 * they resolve the view and path, check for clashes, take time and user from the Change, and only
 * then write. A change that is refused throws BuildError. Labels, promotion states and views build
 * on each other: a view label stores the revisions a snapshot shows, a promotion state points to a
 * label, and a new view copies its parent's snapshot at a label, at a time or as it stands.
 */
#include "platform/starteam/StoreBuilder.h"

#include "platform/core/Text.h"
#include "platform/starteam/detail/Model.h"
#include "platform/starteam/detail/Names.h"
#include "platform/starteam/detail/Password.h"
#include "platform/starteam/detail/Store.h"
#include "platform/starteam/detail/Writer.h"

#include <algorithm>
#include <deque>
#include <map>

namespace vantrel::starteam {

using namespace detail;

namespace {

// Times are handled as Unix milliseconds here, so the time of a configuration and the time of a
// change compare as plain numbers.
Millis ToMillis(const core::DateTime& time) {
    return time.ToUnixMilliseconds();
}

std::string Iso(Millis time) {
    return core::DateTime::FromUnixMilliseconds(time).ToIsoString();
}

} // namespace

StoreBuilder::StoreBuilder(std::unique_ptr<detail::Writer> impl) : m_impl(std::move(impl)) {}
// Defaulted here and not in the header, because the header only declares Writer and unique_ptr
// needs the full type to delete it.
StoreBuilder::~StoreBuilder() = default;
// The Writer moves along with the unique_ptr, so a moved-from builder holds null and can only be
// destroyed or assigned to; its other methods would dereference that null.
StoreBuilder::StoreBuilder(StoreBuilder&&) noexcept = default;
StoreBuilder& StoreBuilder::operator=(StoreBuilder&&) noexcept = default;

// Create and Open differ only in the Store factory they call; either way the new builder is the
// sole owner of the Writer.
StoreBuilder StoreBuilder::Create(const std::string& folder) {
    auto impl = std::make_unique<detail::Writer>(Store::Create(folder));
    return StoreBuilder(std::move(impl));
}

StoreBuilder StoreBuilder::Open(const std::string& folder) {
    auto impl = std::make_unique<detail::Writer>(Store::Open(folder));
    return StoreBuilder(std::move(impl));
}

const std::string& StoreBuilder::Folder() const {
    return m_impl->Db().Folder();
}
void StoreBuilder::Begin() {
    m_impl->Begin();
}
void StoreBuilder::Commit() {
    m_impl->Commit();
}
void StoreBuilder::Rollback() {
    m_impl->Rollback();
}
// With a step of 1000, two changes in a row that give no time lie one second apart.
void StoreBuilder::SetStep(std::int64_t milliseconds) {
    m_impl->SetStep(milliseconds);
}

void StoreBuilder::SetServerBuild(const std::string& build) {
    m_impl->Run([&] { m_impl->Db().SetMeta("server_build", build); });
}

void StoreBuilder::SetDescription(const std::string& description) {
    m_impl->Run([&] { m_impl->Db().SetMeta("server_description", description); });
}

void StoreBuilder::SetFeature(const std::string& name, FeatureState state) {
    // Checked ahead of Run, so a bad argument is refused before any work on the store starts.
    if (name.empty())
        throw BuildError("A feature needs a name.");
    m_impl->Run([&] {
        // The upsert keeps one row for a name: setting a feature On and later Failing leaves a
        // single row with state 2.
        Cursor q(m_impl->Db().Sql("INSERT INTO features(name, state) VALUES(?, ?) "
                                  "ON CONFLICT(name) DO UPDATE SET state = excluded.state"));
        // The stored numbers are written out and not cast from the enum, so reordering
        // FeatureState would not change what existing stores mean. Off is 0, On is 1 and what
        // remains, Failing, is 2.
        q->Bind(1, name).Bind(2, static_cast<int>(state == FeatureState::Off  ? 0
                                                  : state == FeatureState::On ? 1
                                                                              : 2));
        q->Step();
    });
}

int StoreBuilder::AddUser(const UserSpec& user) {
    // A user without an account may leave the log-on name empty.
    if (user.Account && user.LogOnName.empty())
        throw BuildError("A user with an account needs a log-on name.");
    return m_impl->Run([&] {
        // Only users with an account are held to a free log-on name; one without an account is
        // added with no such check.
        if (user.Account && m_impl->Db().UserByLogOn(user.LogOnName))
            throw BuildError("The log-on name '" + user.LogOnName + "' is taken.");
        int id = m_impl->NextId("users");
        // The salt is drawn anew for this user and stored beside the hash, because the hash can
        // only be worked out again from the password with the same salt.
        auto salt = NewSalt();
        Cursor q(
            m_impl->Db().Sql("INSERT INTO users(id, logon_name, logon_key, name, salt, hash, admin, account, "
                             "disabled) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q->Bind(1, id).Bind(2, user.LogOnName).Bind(3, core::FoldCase(user.LogOnName));
        // A user given no name of its own is shown under the log-on name, so the name is empty
        // only if both are.
        q->Bind(4, user.Name.empty() ? user.LogOnName : user.Name);
        q->BindBlob(5, salt).BindBlob(6, HashPassword(user.Password, salt));
        q->Bind(7, user.Admin ? 1 : 0).Bind(8, user.Account ? 1 : 0).Bind(9, user.Disabled ? 1 : 0);
        q->Step();
        // Zero stands for no default user yet. Once one is set, further users leave it as it is.
        // The id goes both into the store's meta data and into the running Writer, so the two
        // agree.
        if (m_impl->DefaultUser() == 0) {
            // Changes of this same builder that name no user are the first user's.
            m_impl->Db().SetMeta("default_user", std::to_string(id));
            m_impl->TakeFirstUserAsDefault(id);
        }
        return id;
    });
}

void StoreBuilder::SetDefaultUser(int userId) {
    m_impl->SetDefaultUser(userId);
}

// Tries the log-on name first and only then the display names, ignoring case. A user who logs on
// as "ann" is therefore found before another whose display name is "Ann". Among equal display
// names the first in the order of Users() wins, and no match gives nullopt.
std::optional<int> StoreBuilder::FindUser(const std::string& logOnName) {
    auto user = m_impl->Db().UserByLogOn(logOnName);
    if (!user)
        for (const auto& candidate : m_impl->Db().Users())
            if (core::EqualsIgnoreCase(candidate.Name, logOnName))
                return candidate.Id;
    return user ? std::optional<int>(user->Id) : std::nullopt;
}

int StoreBuilder::AddProject(const std::string& name, const Change& change) {
    CheckNameOrThrow(name);
    return m_impl->Run([&] {
        auto& db = m_impl->Db();
        // Case does not tell projects apart: with "Tools" present, "tools" is refused.
        for (const auto& project : db.Projects())
            if (core::EqualsIgnoreCase(project.Name, name))
                throw BuildError("A project named '" + name + "' exists already.");
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        int projectId = m_impl->NextId("projects");
        {
            Cursor q(db.Sql("INSERT INTO projects(id, name, name_key) VALUES(?, ?, ?)"));
            q->Bind(1, projectId).Bind(2, name).Bind(3, core::FoldCase(name));
            q->Step();
        }
        // View and root folder refer to each other: the folder's item carries the view id, and the
        // view's row carries the folder id. So the view id is drawn first, the folder is made from
        // a ViewRow that exists only in memory, and the view's row is written last.
        int viewId = m_impl->NextId("views");
        ViewRow view;
        view.Id = viewId;
        view.Name = name;
        view.Kind = ViewKind::Root;
        // The 0 says that the root folder lies in no other folder, and the null pointer that a
        // folder has no bytes.
        auto root = m_impl->CreateItem(view, ItemKind::Folder, 0, name, nullptr, time, user, change.Comment);
        Cursor q(db.Sql(
            "INSERT INTO views(id, project_id, parent_id, name, name_key, description, kind, created_time, "
            "created_by, config_kind, root_folder) VALUES(?, ?, NULL, ?, ?, ?, 0, ?, ?, 0, ?)"));
        // The comment of the change serves twice: as the comment of the root folder's creation and
        // as the description of the view.
        q->Bind(1, viewId)
            .Bind(2, projectId)
            .Bind(3, name)
            .Bind(4, core::FoldCase(name))
            .Bind(5, change.Comment);
        q->Bind(6, time).Bind(7, user).Bind(8, root.Id);
        q->Step();
        return viewId;
    });
}

int StoreBuilder::AddView(const ViewSpec& spec, const Change& change) {
    CheckNameOrThrow(spec.Name);
    return m_impl->Run([&] {
        auto& db = m_impl->Db();
        auto parent = m_impl->ViewOf(spec.ParentViewId);
        // Names must differ only among the children of one parent. Views under different parents
        // may share a name, which is why FindViewByName has to reckon with several matches.
        for (const auto& sibling : m_impl->ChildViews(parent.Id))
            if (core::EqualsIgnoreCase(sibling.Name, spec.Name))
                throw BuildError("The view " + parent.Name + " has a child view named '" + spec.Name +
                                 "' already.");
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        // Two things are worked out side by side: point says which state of the parent is copied
        // below, while the config variables say what the new view's row records about it.
        ViewPoint point = ViewPoint::Current();
        ConfigKind config = ConfigKind::Floating;
        std::optional<Millis> configTime;
        int configLabel = 0;
        std::string configState;
        switch (spec.Config.ConfigKind) {
        case ConfigSpec::Kind::Floating:
            break;
        case ConfigSpec::Kind::Time:
            config = ConfigKind::Time;
            configTime = ToMillis(spec.Config.Time);
            // The parent cannot be copied from a moment after the view's own creation. Equal times
            // pass: for a view created at 5000, a configuration time of 5000 is accepted and 5001
            // is refused.
            if (*configTime > time)
                throw BuildError("The configuration time " + Iso(*configTime) + " of the view " + spec.Name +
                                 " lies after its creation.");
            point = ViewPoint::AtTime(*configTime);
            break;
        case ConfigSpec::Kind::Label: {
            config = ConfigKind::Label;
            // The label is looked up in the parent view, since the new view has no labels yet.
            configLabel = m_impl->LabelOrThrow(parent, spec.Config.Name).Id;
            point = ViewPoint::AtLabel(configLabel);
            break;
        }
        case ConfigSpec::Kind::PromotionState: {
            config = ConfigKind::PromotionState;
            // The state is followed to its label now, and the row keeps both. If AddPromotionState
            // later points the state to another label, this view's config_label stays what it was.
            auto state = db.PromotionState(parent.Id, spec.Config.Name);
            if (!state)
                throw BuildError("The view " + parent.Name + " has no promotion state '" + spec.Config.Name +
                                 "'.");
            configState = state->first;
            configLabel = state->second;
            point = ViewPoint::AtLabel(configLabel);
            break;
        }
        }
        // A blank view copies nothing, so whatever configuration was given is dropped and the view
        // is stored as floating. The checks above have run by then, so an unknown label or state
        // is an error for a blank view too.
        if (spec.Type == ViewType::Blank)
            config = ConfigKind::Floating, configTime.reset(), configLabel = 0, configState.clear();
        ViewRow view;
        view.Id = m_impl->NextId("views");
        view.ProjectId = parent.ProjectId;
        view.ParentId = parent.Id;
        view.Name = spec.Name;
        view.Kind = spec.Type == ViewType::BranchAll       ? ViewKind::BranchAll
                    : spec.Type == ViewType::BranchOnShare ? ViewKind::BranchOnShare
                    : spec.Type == ViewType::Reference     ? ViewKind::Reference
                                                           : ViewKind::Blank;
        int rootId = 0;
        // A blank view starts with a new root folder named like the view; the other kinds get
        // theirs as a copy of the parent's root folder.
        if (view.Kind == ViewKind::Blank) {
            rootId =
                m_impl->CreateItem(view, ItemKind::Folder, 0, spec.Name, nullptr, time, user, change.Comment)
                    .Id;
        } else {
            // Copies in tree order, so the root folder's copy takes the first id.
            auto& model = m_impl->Models();
            auto snapshot = model.Build(parent, point);
            // A view at a time, label or promotion state is pinned: its copies are fixed to the
            // revisions the snapshot shows. A floating view passes on the pin that the parent's
            // item already has.
            bool pinned = point.PointKind != ViewPoint::Kind::Current;
            std::optional<Millis> upTo;
            // The time up to which the parent counts: the configured time itself, or the time of
            // the label. A promotion state has become a label by now, and a floating view has no
            // such bound.
            if (point.PointKind == ViewPoint::Kind::Time)
                upTo = point.Time;
            if (point.PointKind == ViewPoint::Kind::Label)
                upTo = db.Label(point.LabelId)->Time;
            // Maps each item id of the parent view to the id of its copy. The queue takes a folder
            // before what lies in it, so the copy of the folder is known when its children need
            // it. With root 10, folder 11 in it and file 12 in 11, the order is 10, 11, 12, and 12
            // finds its folder under copies.at(11).
            std::map<int, int> copies;
            std::deque<int> queue{snapshot.RootId};
            while (!queue.empty()) {
                int id = queue.front();
                queue.pop_front();
                auto& entry = snapshot.Entries.at(id);
                const auto& revision = entry.ItemHistory.At(entry.RevisionIndex);
                // A negative folder id marks an item that lies in no folder, which becomes 0 for
                // the copy. For the rest, at() would throw if a child came before its folder.
                int folder = entry.FolderId < 0 ? 0 : copies.at(entry.FolderId);
                // The copy refers to the object of its source and gets no new one. Its name key
                // comes from the revision the snapshot shows, so a view at an old label looks the
                // item up by the name it had then, not by a later one.
                auto copy = m_impl->Derive(entry.Item, view, folder, entry.ItemHistory.ObjectId,
                                           pinned ? revision.Id : entry.ItemHistory.PinRev,
                                           core::FoldCase(revision.Name), time, user, upTo,
                                           pinned ? std::optional<Millis>(revision.Time) : std::nullopt);
                copies[id] = copy.Id;
                if (id == snapshot.RootId)
                    rootId = copy.Id;
                // Items with nothing below them may have no entry in Children, hence find and not
                // at.
                auto children = snapshot.Children.find(id);
                if (children != snapshot.Children.end())
                    queue.insert(queue.end(), children->second.begin(), children->second.end());
            }
        }
        Cursor q(db.Sql(
            "INSERT INTO views(id, project_id, parent_id, name, name_key, description, kind, created_time, "
            "created_by, config_kind, config_time, config_label, config_state, root_folder) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q->Bind(1, view.Id).Bind(2, view.ProjectId).Bind(3, parent.Id).Bind(4, view.Name);
        q->Bind(5, core::FoldCase(view.Name)).Bind(6, spec.Description).Bind(7, static_cast<int>(view.Kind));
        q->Bind(8, time).Bind(9, user).Bind(10, static_cast<int>(config));
        // Time, label and state are NULL where the configuration does not use them, so neither 0
        // nor an empty text is stored in their place. A view at a promotion state fills both label
        // and state.
        if (configTime)
            q->Bind(11, *configTime);
        else
            q->Bind(11, nullptr);
        if (configLabel)
            q->Bind(12, configLabel);
        else
            q->Bind(12, nullptr);
        if (configState.empty())
            q->Bind(13, nullptr);
        else
            q->Bind(13, configState);
        q->Bind(14, rootId);
        q->Step();
        return view.Id;
    });
}

void StoreBuilder::AddPromotionState(int viewId, const std::string& name, const std::string& labelName) {
    CheckNameOrThrow(name);
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        // The label must belong to the same view as the promotion state.
        auto label = m_impl->LabelOrThrow(view, labelName);
        // Adding a state again under the same name, in whatever case, only points it to the new
        // label. "Release" followed by "RELEASE" leaves one row, still spelled "Release".
        Cursor q(m_impl->Db().Sql(
            "INSERT INTO promotion_states(view_id, name, name_key, label_id) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(view_id, name_key) DO UPDATE SET label_id = excluded.label_id"));
        q->Bind(1, viewId).Bind(2, name).Bind(3, core::FoldCase(name)).Bind(4, label.Id);
        q->Step();
    });
}

int StoreBuilder::Mkdir(int viewId, const std::string& path, const Change& change) {
    return m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        // PlaceFor splits the path into the folder that takes the new item and the name the item
        // gets there.
        auto [folder, name] = m_impl->PlaceFor(view, path);
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        auto item =
            m_impl->CreateItem(view, ItemKind::Folder, folder.Id, name, nullptr, time, user, change.Comment);
        // Comes after CreateItem because it needs the finished item, and it gets the same time and
        // user, so that both steps count as one change.
        m_impl->Propagate(item, time, user);
        return item.Id;
    });
}

int StoreBuilder::Add(int viewId, const std::string& path, const std::string& bytes, const Change& change) {
    return m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto [folder, name] = m_impl->PlaceFor(view, path);
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        // The pointer to bytes is set even when the text is empty, so an empty file still differs
        // from a folder, which passes null.
        auto item =
            m_impl->CreateItem(view, ItemKind::File, folder.Id, name, &bytes, time, user, change.Comment);
        m_impl->Propagate(item, time, user);
        return item.Id;
    });
}

void StoreBuilder::Edit(int viewId, const std::string& path, const std::string& bytes, const Change& change) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto item = m_impl->ItemAt(view, path);
        if (item.Kind != ItemKind::File)
            throw BuildError("'" + path + "' in the view " + view.Name +
                             " is a folder; only files are edited.");
        Millis time = m_impl->TimeOf(change);
        // Revise takes a name and bytes together. An edit therefore repeats the name of the latest
        // revision and brings new bytes, while Rename passes a new name and null for the bytes.
        auto tip = m_impl->Tip(item);
        m_impl->Revise(view, item, tip.Name, &bytes, time, m_impl->UserOf(change), change.Comment);
    });
}

void StoreBuilder::Rename(int viewId, const std::string& path, const std::string& newName,
                          const Change& change) {
    CheckNameOrThrow(newName);
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto item = m_impl->ItemAt(view, path);
        // The root folder has no siblings, so there is nothing its new name could clash with.
        auto other =
            item.Id == view.RootFolder ? std::nullopt : m_impl->Child(view.Id, item.ParentId, newName);
        // Finding the item itself under the new name is no clash; it lets a rename change only the
        // case, such as "readme" to "README". Another item under that name is left to CheckFree.
        if (other && *other != item.Id)
            m_impl->CheckFree(view, item.ParentId, newName);
        Millis time = m_impl->TimeOf(change);
        m_impl->Revise(view, item, newName, nullptr, time, m_impl->UserOf(change), change.Comment);
    });
}

void StoreBuilder::Move(int viewId, const std::string& path, const std::string& folderPath,
                        const Change& change) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto item = m_impl->ItemAt(view, path);
        if (item.Id == view.RootFolder)
            throw BuildError("The root folder of " + view.Name + " cannot be moved.");
        auto folder = m_impl->FolderAt(view, folderPath);
        if (folder.Id == item.ParentId)
            throw BuildError("'" + path + "' lies in '" + folderPath + "' already.");
        // LiveBelow does not list the item itself, so this case needs a test of its own beside the
        // loop that follows.
        if (folder.Id == item.Id)
            throw BuildError("A folder cannot be moved into itself.");
        // Keeps the tree free of cycles. With b inside a, moving a into b would leave both hanging
        // on each other and cut off from the root.
        for (int below : m_impl->LiveBelow(item.Id))
            if (below == folder.Id)
                throw BuildError("A folder cannot be moved below itself.");
        // The name must be free in the target folder, and the name that counts is that of the
        // latest revision.
        m_impl->CheckFree(view, folder.Id, m_impl->Tip(item).Name);
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        // A move writes no revision. The item's row holds only the present folder, and the
        // location row added below records when, by whom and to which folder it went.
        Cursor q(m_impl->Db().Sql("UPDATE items SET parent_id = ? WHERE id = ?"));
        q->Bind(1, folder.Id).Bind(2, item.Id);
        q->Step();
        m_impl->AddLocation(item.Id, LocationRow{time, user, folder.Id, view.Id, 0, 0, std::nullopt});
    });
}

int StoreBuilder::Share(int viewId, const std::string& path, int toViewId, const std::string& folderPath,
                        bool branchOnChange, const Change& change) {
    return m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto target = m_impl->ViewOf(toViewId);
        auto item = m_impl->ItemAt(view, path);
        if (item.Id == view.RootFolder)
            throw BuildError("The root folder of " + view.Name + " cannot be shared.");
        auto folder = m_impl->FolderAt(target, folderPath);
        auto tip = m_impl->Tip(item);
        m_impl->CheckFree(target, folder.Id, tip.Name);
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        // The share is an item of its own in the target view, with its own id, folder and creation
        // data, and it forms a family of its own. It takes over the object id and pin of the
        // source, so no bytes are copied and no revision is written here.
        ItemRow row;
        row.Id = m_impl->NextId("items");
        row.ViewId = target.Id;
        row.Kind = item.Kind;
        row.Created = time;
        row.CreatedBy = user;
        row.Origin = ItemOrigin::Share;
        row.Family = row.Id;
        row.BranchOnChange = branchOnChange;
        row.ObjectId = item.ObjectId;
        row.PinRev = item.PinRev;
        row.ParentId = folder.Id;
        row.NameKey = item.NameKey;
        // The item's row goes in first, because the binding and the location refer to its id.
        m_impl->InsertItem(row);
        m_impl->AddBinding(row.Id, time, row.ObjectId, row.PinRev);
        m_impl->AddLocation(row.Id, LocationRow{time, user, folder.Id, target.Id, 0, 0, std::nullopt});
        m_impl->Propagate(row, time, user);
        return row.Id;
    });
}

void StoreBuilder::Delete(int viewId, const std::string& path, const Change& change) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto item = m_impl->ItemAt(view, path);
        if (item.Id == view.RootFolder)
            throw BuildError("The root folder of " + view.Name + " cannot be deleted.");
        Millis time = m_impl->TimeOf(change);
        int user = m_impl->UserOf(change);
        // LiveBelow leaves out the item itself, so it is put in front. The item and all that lies
        // below it get the same time and user.
        auto ids = m_impl->LiveBelow(item.Id);
        ids.insert(ids.begin(), item.Id);
        for (int id : ids) {
            // Deleting only stamps the row; the item, its bindings and its locations stay in the
            // store.
            Cursor q(m_impl->Db().Sql("UPDATE items SET deleted_time = ?, deleted_by = ? WHERE id = ?"));
            q->Bind(1, time).Bind(2, user).Bind(3, id);
            q->Step();
        }
    });
}

int StoreBuilder::AddLabel(int viewId, const LabelSpec& spec, const Change& change) {
    if (spec.Name.empty())
        throw BuildError("A label needs a name.");
    return m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        if (m_impl->LabelByName(viewId, spec.Name))
            throw BuildError("The view " + view.Name + " has a label '" + spec.Name + "' already.");
        Millis now = m_impl->TimeOf(change);
        // The label's own time wins over that of the change. A label added at 9000 with a time of
        // 5000 holds the view as it was at 5000.
        Millis time = spec.Time ? ToMillis(*spec.Time) : now;
        int id = m_impl->NextId("labels");
        auto& db = m_impl->Db();
        Cursor q(
            db.Sql("INSERT INTO labels(id, view_id, name, name_key, description, time, revision_time, kind, "
                   "build, locked, deleted, modified) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"));
        q->Bind(1, id)
            .Bind(2, viewId)
            .Bind(3, spec.Name)
            .Bind(4, core::FoldCase(spec.Name))
            .Bind(5, spec.Description);
        q->Bind(6, time);
        // Only a revision label fills revision_time; for a view label it stays NULL.
        if (spec.Revision)
            q->Bind(7, time);
        else
            q->Bind(7, nullptr);
        q->Bind(8, spec.Revision ? 1 : 0).Bind(9, spec.Build ? 1 : 0).Bind(10, spec.Locked ? 1 : 0);
        q->Step();
        // A view label is filled at once with the revision each item shows at the label's time. A
        // revision label starts empty and gets its items through Attach.
        if (!spec.Revision) {
            auto snapshot = m_impl->Models().Build(view, ViewPoint::AtTime(time));
            Cursor insert(db.Sql("INSERT INTO label_items(label_id, item_id, rev_id) VALUES(?, ?, ?)"));
            std::vector<int> ids;
            for (const auto& [itemId, entry] : snapshot.Entries)
                ids.push_back(itemId);
            // Sorted so that the rows are written in order of item id, whatever order Entries has.
            std::sort(ids.begin(), ids.end());
            for (int itemId : ids) {
                const auto& entry = snapshot.Entries.at(itemId);
                insert->Bind(1, id).Bind(2, itemId).Bind(3, entry.ItemHistory.At(entry.RevisionIndex).Id);
                insert->Step();
                // One prepared statement serves all rows, and it has to be reset before the next
                // round can bind new values.
                insert->Reset();
            }
        }
        return id;
    });
}

void StoreBuilder::Attach(int viewId, const std::string& labelName, const std::string& path,
                          std::optional<int> viewVersion) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto label = m_impl->LabelOrThrow(view, labelName);
        auto item = m_impl->ItemAt(view, path);
        auto history = m_impl->Models().ItemHistory(item);
        // Without a version the latest revision is attached.
        std::size_t index = history.Count - 1;
        if (viewVersion) {
            // Versions count from 1 and indexes from 0: of three revisions, version 3 is index 2,
            // and both 0 and 4 are refused. The test for less than 1 is what catches 0, whose
            // index would wrap round to a huge number.
            if (*viewVersion < 1 || static_cast<std::size_t>(*viewVersion) > history.Count)
                throw BuildError("'" + path + "' in the view " + view.Name + " has no version " +
                                 std::to_string(*viewVersion) + ".");
            index = static_cast<std::size_t>(*viewVersion) - 1;
        }
        auto& db = m_impl->Db();
        // A label holds at most one revision of an item, so attaching the item again moves the
        // label to the newly chosen revision.
        Cursor q(db.Sql("INSERT INTO label_items(label_id, item_id, rev_id) VALUES(?, ?, ?) "
                        "ON CONFLICT(label_id, item_id) DO UPDATE SET rev_id = excluded.rev_id"));
        q->Bind(1, label.Id).Bind(2, item.Id).Bind(3, history.At(index).Id);
        q->Step();
        // AddLabel stores 0 here, so 1 tells that the label's content was changed by Attach or
        // Detach after it was created.
        Cursor m(db.Sql("UPDATE labels SET modified = 1 WHERE id = ?"));
        m->Bind(1, label.Id);
        m->Step();
    });
}

void StoreBuilder::Detach(int viewId, const std::string& labelName, const std::string& path) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto label = m_impl->LabelOrThrow(view, labelName);
        auto item = m_impl->ItemAt(view, path);
        auto& db = m_impl->Db();
        Cursor q(db.Sql("DELETE FROM label_items WHERE label_id = ? AND item_id = ?"));
        q->Bind(1, label.Id).Bind(2, item.Id);
        q->Step();
        // Has to be asked before the next statement runs, since that would replace the count. No
        // row deleted means the label did not hold the item, and the label is then not marked as
        // modified.
        if (db.Db().Changes() == 0)
            throw BuildError("The label '" + labelName + "' holds nothing of '" + path + "'.");
        Cursor m(db.Sql("UPDATE labels SET modified = 1 WHERE id = ?"));
        m->Bind(1, label.Id);
        m->Step();
    });
}

void StoreBuilder::DeleteLabel(int viewId, const std::string& labelName) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto label = m_impl->LabelOrThrow(view, labelName);
        // Sets a flag only. The label's items stay, and so do the promotion states and views that
        // refer to its id.
        Cursor q(m_impl->Db().Sql("UPDATE labels SET deleted = 1 WHERE id = ?"));
        q->Bind(1, label.Id);
        q->Step();
    });
}

void StoreBuilder::Fail(const std::string& call, int itemId, int count) {
    static const char* const Calls[] = {"check-out", "history",  "populate", "recycle-bin",
                                        "labels",    "accounts", "log-on"};
    bool known = false;
    // The name must match exactly, including case. Otherwise a misspelled call would be stored and
    // the test would wait for a failure that never comes.
    for (const char* c : Calls)
        known = known || call == c;
    if (!known)
        throw BuildError(
            "'" + call +
            "' is no call that can fail (check-out, history, populate, recycle-bin, labels, accounts, "
            "log-on).");
    m_impl->Run([&] {
        Cursor q(m_impl->Db().Sql("INSERT INTO failures(call, item_id, count) VALUES(?, ?, ?)"));
        q->Bind(1, call).Bind(2, itemId).Bind(3, count);
        q->Step();
    });
}

// Finds the revision by its version in the given view, counted from 1 as in Attach. The flag is
// set on the revision's row, not on the item, so it also concerns shares and copies in other views
// that refer to the same revision.
void StoreBuilder::PurgeRevision(int viewId, const std::string& path, int viewVersion) {
    m_impl->Run([&] {
        auto view = m_impl->ViewOf(viewId);
        auto item = m_impl->ItemAt(view, path);
        auto history = m_impl->Models().ItemHistory(item);
        if (viewVersion < 1 || static_cast<std::size_t>(viewVersion) > history.Count)
            throw BuildError("'" + path + "' in the view " + view.Name + " has no version " +
                             std::to_string(viewVersion) + ".");
        Cursor q(m_impl->Db().Sql("UPDATE revisions SET purged = 1 WHERE id = ?"));
        q->Bind(1, history.At(static_cast<std::size_t>(viewVersion) - 1).Id);
        q->Step();
    });
}

void StoreBuilder::DropProperty(const std::string& typeName, const std::string& propertyName) {
    m_impl->Run([&] {
        // Dropping the same property twice is no error. The names are stored as given and are not
        // checked against the known types.
        Cursor q(m_impl->Db().Sql("INSERT OR IGNORE INTO dropped_properties(type, name) VALUES(?, ?)"));
        q->Bind(1, typeName).Bind(2, propertyName);
        q->Step();
    });
}

// Matches both names without regard to case and returns the first view that fits. An unknown
// project and an unknown view end in the same error.
int StoreBuilder::FindView(const std::string& projectName, const std::string& viewName) {
    for (const auto& project : m_impl->Db().Projects()) {
        if (!core::EqualsIgnoreCase(project.Name, projectName))
            continue;
        for (const auto& view : m_impl->Db().Views(project.Id))
            if (core::EqualsIgnoreCase(view.Name, viewName))
                return view.Id;
    }
    throw BuildError("There is no view '" + viewName + "' in the project '" + projectName + "'.");
}

int StoreBuilder::FindViewByName(const std::string& viewName) {
    // Collects the matches of all projects before deciding, so that an ambiguous name is reported
    // and not settled by whichever view comes first.
    std::vector<int> found;
    for (const auto& project : m_impl->Db().Projects())
        for (const auto& view : m_impl->Db().Views(project.Id))
            if (core::EqualsIgnoreCase(view.Name, viewName))
                found.push_back(view.Id);
    if (found.empty())
        throw BuildError("There is no view named '" + viewName + "'.");
    if (found.size() > 1)
        throw BuildError("Several views are named '" + viewName + "'; name one by its id (#ID).");
    return found.front();
}

int StoreBuilder::ItemAt(int viewId, const std::string& path) {
    auto view = m_impl->ViewOf(viewId);
    return m_impl->ItemAt(view, path).Id;
}

} // namespace vantrel::starteam
