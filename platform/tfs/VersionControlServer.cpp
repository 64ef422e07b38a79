/*
 * Answers questions about items, projects, workspaces and permissions from the collection's store,
 * and makes the changes that need no check-in from a workspace. The usual path is to normalize the
 * server path, take the store's mutex, turn the version into a changeset number and pass it to
 * ItemQueries; a label version goes to its own query instead. Writes that touch several tables
 * share one transaction. The acting user is read from the collection when needed, so a switch of
 * identity shows in later calls.
 */
#include "platform/tfs/VersionControlServer.h"

#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/detail/FailureMapping.h"
#include "platform/tfs/detail/Identities.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/OperationScope.h"
#include "platform/tfs/detail/PathRules.h"
#include "platform/tfs/detail/Store.h"
#include "platform/tfs/detail/StoreTransaction.h"

#include <algorithm>
#include <mutex>

namespace vantrel::tfs {

using detail::Cursor;
using detail::ItemQueries;

// The collection is kept by reference and is still under construction at this point, so nothing
// may be called on it here. The collection owns this server.
VersionControlServer::VersionControlServer(std::shared_ptr<detail::Store> store,
                                           TfsTeamProjectCollection& collection)
    : m_store(std::move(store)), m_collection(collection) {}

VersionControlServer::~VersionControlServer() = default;

int VersionControlServer::ServerVersion() const {
    std::lock_guard lock(m_store->Mutex());
    return m_store->ServerVersion();
}

int VersionControlServer::WebServiceLevel() const {
    return ServerVersion() >= 1 ? 2 : 1;
}

std::string VersionControlServer::AuthorizedUser() const {
    return m_collection.AuthorizedIdentity().UniqueName;
}

// With a handler attached, a failure of whatever severity is raised to it and the method returns
// normally, so a caller must be ready to go on after an error. With no handler, warnings are
// dropped and other failures become exceptions.
void VersionControlServer::ReportFailure(const Failure& failure) const {
    if (NonFatalError.HasHandlers()) {
        ExceptionEventArgs args;
        args.Failure = failure;
        NonFatalError.Raise(args);
        return;
    }
    if (failure.Severity == SeverityType::Warning)
        return;
    detail::ThrowFailure(failure);
}

// Writes a changeset of its own, holding a new folder right below the root, and returns its id.
// The mutex stays held from reading the latest changeset to the commit, so both the existence
// check and the number latest + 1 still hold when the rows go in.
int VersionControlServer::CreateTeamProject(const std::string& name, const std::string& comment) {
    auto path = VersionControlPath::Normalize("$/" + name);
    // The depth test refuses names that are no single segment: "A/B" has depth 2, and an empty
    // name normalizes to "$/" with depth 0.
    if (VersionControlPath::GetFolderDepth(path) != 1)
        throw InvalidPathException("'" + name + "' is not a team project name.",
                                   FailureCodes::InvalidPathCharacter, path);
    detail::PathRules::ValidateServerPath(path, true);
    std::lock_guard lock(m_store->Mutex());
    int latest = m_store->LatestChangeset();
    if (ItemQueries::AtPath(*m_store, path, latest))
        throw ItemExistsException("The team project " + path + " already exists.", FailureCodes::ItemExists,
                                  path);
    detail::StoreTransaction transaction(*m_store, true);
    std::int64_t last = 0;
    {
        // Create writes changeset 1 into each new store, so there is a row to read.
        Cursor q(
            m_store->Sql("SELECT creation_date FROM changesets WHERE id = (SELECT MAX(id) FROM changesets)"));
        q->Step();
        last = q->ColumnInt64(0);
    }
    auto now = core::DateTime::UtcNow().Ticks();
    int id = latest + 1;
    {
        Cursor q(m_store->Sql("INSERT INTO changesets(id, owner, committer, comment, creation_date, token) "
                              "VALUES(?, ?, ?, ?, ?, NULL)"));
        q->Bind(1, id).Bind(2, AuthorizedUser()).Bind(3, AuthorizedUser());
        q->Bind(4, comment.empty() ? "Created team project " + path : comment);
        // Keeps the new date later than that of the previous changeset. If the clock is level with
        // or behind the last date, the new one is set a millisecond after it.
        q->Bind(5, now > last ? now : last + core::DateTime::TicksPerMillisecond);
        q->Step();
    }
    Cursor item(m_store->Sql("INSERT INTO items(item_type) VALUES(1)"));
    item->Step();
    // Read directly after the insert, because a later insert on this connection could replace the
    // value.
    int itemId = static_cast<int>(m_store->Db().LastInsertRowId());
    {
        // The version begins at the new changeset and has an open end. The path is stored twice:
        // as written, and as the key that Store::Key derives from it.
        Cursor q(
            m_store->Sql("INSERT INTO versions(item_id, version_from, version_to, path, path_key, item_type, "
                         "deletion_id, hash, length, encoding) VALUES(?, ?, ?, ?, ?, 1, 0, NULL, 0, -3)"));
        q->Bind(1, itemId)
            .Bind(2, id)
            .Bind(3, detail::Store::OpenVersion)
            .Bind(4, path)
            .Bind(5, detail::Store::Key(path));
        q->Step();
    }
    {
        // Lists the folder among the changes of the new changeset; without this row the changeset
        // would have a version but no change to show for it.
        Cursor q(m_store->Sql(
            "INSERT INTO changes(changeset_id, item_id, change_type, path_key) VALUES(?, ?, 2, ?)"));
        q->Bind(1, id).Bind(2, itemId).Bind(3, detail::Store::Key(path));
        q->Step();
    }
    transaction.Commit();
    return id;
}

std::vector<std::string> VersionControlServer::GetTeamProjects() const {
    std::lock_guard lock(m_store->Mutex());
    std::vector<std::string> projects;
    // Reads the live items below the root as of the latest changeset, then keeps the folders at
    // depth 1. The depth test also rules out "$/" itself, which has depth 0.
    for (const auto& item :
         ItemQueries::Below(*m_store, "$/", m_store->LatestChangeset(), true, false, false))
        if (item.IsFolder() && VersionControlPath::GetFolderDepth(item.ServerItem) == 1)
            projects.push_back(item.ServerItem);
    return projects;
}

bool VersionControlServer::SupportsCheckinDates() const {
    std::lock_guard lock(m_store->Mutex());
    return m_store->SupportsCheckinDates();
}

// Pulls back the dates that lie after the given one and leaves earlier ones alone: with changesets
// at 10:00, 11:00 and 12:00, a reset to 10:30 gives 10:00, 10:30 and 10:30. The feature check
// comes first because SupportsCheckinDates takes the mutex itself.
void VersionControlServer::ResetCheckinDates(core::DateTime date) {
    if (!SupportsCheckinDates())
        throw FeatureNotSupportedException(
            "The collection does not accept check-in dates, so they cannot be reset.",
            FailureCodes::FeatureNotSupported);
    // Creation dates are stored as UTC ticks, so a date of another kind has to be converted before
    // its ticks can be compared with them.
    auto utc = date.Kind() == core::DateTimeKind::Utc ? date : date.ToUtc();
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction transaction(*m_store, true);
    Cursor q(m_store->Sql("UPDATE changesets SET creation_date = ? WHERE creation_date > ?"));
    q->Bind(1, utc.Ticks()).Bind(2, utc.Ticks());
    q->Step();
    transaction.Commit();
}

// An empty owner means the acting user; a given one must be a known identity and is stored under
// its UniqueName. The workspace row goes in first, and the mappings then follow one at a time in
// the order given.
std::shared_ptr<Workspace> VersionControlServer::CreateWorkspace(const std::string& name,
                                                                 const std::string& owner,
                                                                 const std::string& comment,
                                                                 const std::vector<WorkingFolder>& folders) {
    {
        std::lock_guard lock(m_store->Mutex());
        auto ownerName = owner.empty()
                             ? AuthorizedUser()
                             : detail::Identities::Require(*m_store, owner, "workspace owner").UniqueName;
        // The search uses the key, not the name as typed, so two names with the same key cannot
        // both exist. The typed spelling is kept for display.
        Cursor exists(m_store->Sql("SELECT 1 FROM workspaces WHERE name_key = ?"));
        exists->Bind(1, detail::Store::Key(name));
        if (exists->Step())
            throw WorkspaceException("The workspace " + name + " already exists.",
                                     FailureCodes::WorkspaceExists);
        Cursor q(m_store->Sql("INSERT INTO workspaces(name_key, name, owner, comment) VALUES(?, ?, ?, ?)"));
        q->Bind(1, detail::Store::Key(name)).Bind(2, name).Bind(3, ownerName).Bind(4, comment);
        q->Step();
    }
    // The mutex was released at the end of the block above, so the mappings are made without this
    // method holding it.
    auto workspace = std::make_shared<Workspace>(*this, name);
    for (const auto& folder : folders)
        workspace->CreateMapping(folder);
    return workspace;
}

std::shared_ptr<Workspace> VersionControlServer::TryGetWorkspace(const std::string& name) {
    std::lock_guard lock(m_store->Mutex());
    Cursor q(m_store->Sql("SELECT name FROM workspaces WHERE name_key = ?"));
    q->Bind(1, detail::Store::Key(name));
    if (!q->Step())
        return nullptr;
    // Passes on the spelling held in the store, which may differ from the one the caller typed.
    return std::make_shared<Workspace>(*this, q->ColumnText(0));
}

// Turns the null that TryGetWorkspace returns for a missing workspace into an exception, so the
// result here is not null.
std::shared_ptr<Workspace> VersionControlServer::GetWorkspace(const std::string& name) {
    auto workspace = TryGetWorkspace(name);
    if (!workspace)
        throw WorkspaceException("The workspace " + name + " does not exist.",
                                 FailureCodes::WorkspaceNotFound);
    return workspace;
}

std::vector<std::string> VersionControlServer::QueryWorkspaces() const {
    std::lock_guard lock(m_store->Mutex());
    std::vector<std::string> names;
    Cursor q(m_store->Sql("SELECT name FROM workspaces ORDER BY name_key"));
    while (q->Step())
        names.push_back(q->ColumnText(0));
    return names;
}

void VersionControlServer::DeleteWorkspace(const std::string& name) {
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction transaction(*m_store, true);
    {
        // These rows name a pending change, not a workspace, and are found through the pending
        // table. They must go while the workspace's pending rows can still be looked up.
        Cursor merges(m_store->Sql("DELETE FROM pending_merges WHERE pending_id IN "
                                   "(SELECT id FROM pending WHERE workspace_key = ?)"));
        merges->Bind(1, detail::Store::Key(name));
        merges->Step();
    }
    Cursor q(m_store->Sql("DELETE FROM workspaces WHERE name_key = ?"));
    q->Bind(1, detail::Store::Key(name));
    q->Step();
    // The count belongs to the statement just run, so no other write may come between. Zero means
    // no workspace had this key, and the exception leaves before the commit.
    if (m_store->Db().Changes() == 0)
        throw WorkspaceException("The workspace " + name + " does not exist.",
                                 FailureCodes::WorkspaceNotFound);
    transaction.Commit();
}

int VersionControlServer::GetLatestChangesetId() const {
    std::lock_guard lock(m_store->Mutex());
    return m_store->LatestChangeset();
}

// A label version is looked up among the label's own items, and the first match is taken;
// deletionId plays no part there. Other versions resolve to a changeset number, at which the path
// is searched. The unnamed flag has no effect on the result.
Item VersionControlServer::GetItem(const std::string& path, const VersionSpec& version, int deletionId,
                                   bool) const {
    detail::OperationScope operation(*this, OperationType::QueryItems);
    auto normal = VersionControlPath::Normalize(path);
    std::lock_guard lock(m_store->Mutex());
    std::optional<Item> item;
    if (version.GetKind() == VersionSpec::Kind::Label) {
        auto items = ItemQueries::InLabel(*m_store, version, normal, false);
        if (!items.empty())
            item = items.front();
    } else {
        item = ItemQueries::AtPath(*m_store, normal, m_store->ResolveChangeset(version), deletionId);
    }
    if (!item)
        throw ItemNotFoundException(
            "The item " + normal + " does not exist at version " + version.ToString() +
                (deletionId ? " with deletion id " + std::to_string(deletionId) : "") + ".",
            FailureCodes::ItemNotFound, normal);
    return *item;
}

// Takes the changeset number as it is, with no version to resolve, and finds the item whatever its
// path was at that time.
Item VersionControlServer::GetItem(int itemId, int changesetId, bool) const {
    detail::OperationScope operation(*this, OperationType::QueryItems);
    std::lock_guard lock(m_store->Mutex());
    auto item = ItemQueries::ById(*m_store, itemId, changesetId);
    if (!item)
        throw ItemNotFoundException("The item with id " + std::to_string(itemId) +
                                        " does not exist at changeset " + std::to_string(changesetId) + ".",
                                    FailureCodes::ItemNotFound);
    return *item;
}

// Built on GetItems and not on GetItem, so an absent item is an empty list and not an exception. A
// malformed path still throws, from Normalize.
bool VersionControlServer::ServerItemExists(const std::string& path, const VersionSpec& version,
                                            DeletedState deletedState, ItemType itemType) const {
    auto items = GetItems(path, version, RecursionType::None, deletedState, itemType);
    return !items.empty();
}

// Collects candidates by the cheapest query that covers the request, then removes what does not
// fit in one filter at the end. No match gives an empty list. Version lookup and item queries run
// inside one transaction.
std::vector<Item> VersionControlServer::GetItems(const std::string& path, const VersionSpec& version,
                                                 RecursionType recursion, DeletedState deletedState,
                                                 ItemType itemType, bool) const {
    detail::OperationScope operation(*this, OperationType::QueryItems);
    auto normal = VersionControlPath::Normalize(path);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    // NonDeleted gives live alone, Deleted gives deleted alone, and another state sets both.
    bool live = deletedState != DeletedState::Deleted;
    bool deleted = deletedState != DeletedState::NonDeleted;
    std::vector<Item> items;
    if (version.GetKind() == VersionSpec::Kind::Label) {
        items = ItemQueries::InLabel(*m_store, version, normal, recursion != RecursionType::None);
    } else {
        int changeset = m_store->ResolveChangeset(version);
        if (recursion == RecursionType::None) {
            if (live)
                if (auto item = ItemQueries::AtPath(*m_store, normal, changeset))
                    items.push_back(*item);
            // One path can have held several items that were since deleted, so this may add more
            // than one. Children returns a wider set, which the comparison narrows to the path
            // itself.
            if (deleted)
                for (auto& item : ItemQueries::Children(*m_store, normal, changeset, false, true))
                    if (core::ServerPathEquals(item.ServerItem, normal))
                        items.push_back(item);
        } else if (recursion == RecursionType::OneLevel) {
            items = ItemQueries::Children(*m_store, normal, changeset, live, deleted);
        } else {
            items = ItemQueries::Below(*m_store, normal, changeset, live, deleted);
        }
    }
    int depth = VersionControlPath::GetFolderDepth(normal);
    // The label query above knows neither deleted state nor item type, and for OneLevel it is
    // asked for the whole subtree, so the limits are applied here for all branches alike.
    std::erase_if(items, [&](const Item& item) {
        if (itemType != ItemType::Any && item.ItemType != itemType)
            return true;
        if ((item.DeletionId == 0 && !live) || (item.DeletionId != 0 && !deleted))
            return true;
        // For "$/Proj", at depth 1, this keeps "$/Proj/a" at depth 2 and removes "$/Proj/a/b" at
        // depth 3.
        return recursion == RecursionType::OneLevel &&
               VersionControlPath::GetFolderDepth(item.ServerItem) > depth + 1;
    });
    return items;
}

std::string VersionControlServer::GetFileContent(const std::string& path, const VersionSpec& version,
                                                 int deletionId) const {
    // GetItem returns a copy and has released its lock by the time the content is read. A missing
    // item throws there, while a folder gives the empty text.
    auto item = GetItem(path, version, deletionId, true);
    return item.DownloadContent();
}

std::vector<std::string> VersionControlServer::GetEffectivePermissions(const std::string& identity,
                                                                       const std::string& path) const {
    std::lock_guard lock(m_store->Mutex());
    // Reduces the given name to its UniqueName. DenyPermission does the same and also normalizes
    // the path, so a denial is found again under whichever accepted spelling the query uses.
    auto canonical = detail::Identities::Require(*m_store, identity, "permission query").UniqueName;
    return detail::Identities::EffectivePermissions(*m_store, canonical, VersionControlPath::Normalize(path));
}

void VersionControlServer::DenyPermission(const std::string& identity, const std::string& path,
                                          const std::string& permission) {
    // Both lookup and write happen under one lock, and an unknown identity throws before anything
    // is stored.
    std::lock_guard lock(m_store->Mutex());
    auto canonical = detail::Identities::Require(*m_store, identity, "permission").UniqueName;
    detail::Identities::Deny(*m_store, canonical, VersionControlPath::Normalize(path), permission);
}

} // namespace vantrel::tfs
