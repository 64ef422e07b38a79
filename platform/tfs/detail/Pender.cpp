/*
 * Turns add, edit, delete, rename and undo requests into pending rows of the workspace and changes
 * the files on disk to match. Add, Edit, Delete and Rename run their work through Try, which turns
 * a version control exception into a reported failure that counts as zero changes. Their bodies
 * resolve the path, check it, write the rows and touch the disk last, apart from parent folders,
 * which EnsureParent may create on the way. Undo reverses rows it is handed and also serves Delete
 * when the target exists only as a pending change. An item id of 0 in a row marks such an item
 * throughout.
 */
#include "platform/tfs/detail/Pender.h"

#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/FailureMapping.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/LocalFiles.h"
#include "platform/tfs/detail/PathRules.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::tfs::detail {

namespace fs = std::filesystem;

namespace {

// `path` must equal `from` or lie below it; the extra 1 skips the separator. With from $/P/a and
// to $/P/b, $/P/a/x leaves "x" and becomes $/P/b/x.
std::string Rebased(const std::string& path, const std::string& from, const std::string& to) {
    if (core::ServerPathEquals(path, from))
        return to;
    return VersionControlPath::Combine(to, std::string_view(path).substr(from.size() + 1));
}

} // namespace

// Returns the body's count, or 0 once a failure has been reported, so callers can sum the results
// and go on with the next item. Exceptions of other types pass straight through.
int Pender::Try(RequestType request, const std::function<int()>& body) {
    try {
        return body();
    } catch (const VersionControlException& e) {
        // The handler may read the workspace through a request of its own. Outside the handler's
        // guard: rows that cannot be written fail the whole request, which then keeps nothing.
        m_ws.Flush();
        try {
            m_server.ReportFailure(ToFailure(e, request));
        } catch (...) {
            // The handler stops the request: what it pended before this item stays pended.
            m_ws.CommitSoFar();
            // Rethrows what the handler threw, not `e`, and so ends the loop over the remaining
            // targets in Add and Edit.
            throw;
        }
        return 0;
    }
}

// Looks in three places, cheapest first: the project that passed last in this object, the store's
// set of known projects, then the committed tree. The slash test keeps a remembered $/P from
// vouching for $/Pq/a. The prefix is compared exactly, so another spelling merely takes the slower
// way.
void Pender::CheckTeamProject(const std::string& path) {
    if (VersionControlPath::GetFolderDepth(path) <= 1)
        throw TeamProjectPendingChangeException(
            "The team project folder " + path + " cannot take a pending change; only the items below it can.",
            FailureCodes::TeamProjectPendingChange, path);
    // Team projects are never renamed or deleted through a workspace, so the committed tree answers,
    // and one found stays found. A request's paths mostly lie below one project, named alike.
    if (!m_project.empty() && path.size() > m_project.size() && path.starts_with(m_project) &&
        path[m_project.size()] == '/')
        return;
    auto project = VersionControlPath::GetTeamProject(path);
    auto key = Store::Key(project);
    auto& store = m_ws.GetStore();
    bool exists = store.IsKnownTeamProject(key);
    // Only a project that was found is remembered; a missing one is looked up again on the next
    // call.
    if (!exists) {
        auto item = ItemQueries::AtPath(store, project, m_ws.Latest());
        exists = item && item->IsFolder();
        if (exists)
            store.KnowTeamProject(key);
    }
    if (exists) {
        m_project = project;
        return;
    }
    throw ItemNotFoundException("The team project " + project + " does not exist.",
                                FailureCodes::ItemNotFound, path);
}

bool Pender::FolderShown(const std::string& path) {
    // A pending row at the path decides alone, whatever is committed there: a pending delete hides
    // a committed folder, and a pending folder add shows one that is not committed yet.
    if (auto pending = m_ws.PendingAt(path))
        return pending->Change.ItemType == ItemType::Folder && !pending->Change.IsDelete();
    auto item = m_ws.ItemAt(path);
    return item && item->IsFolder();
}

// Pends an add for each folder missing above `path` and returns how many it made. For $/P/a/b/f
// with only $/P present, it recurses up to $/P, which gives 0, then adds $/P/a and $/P/a/b and
// returns 2.
int Pender::EnsureParent(const std::string& path) {
    auto parent = VersionControlPath::GetFolderName(path);
    // The recursion stops at the team project, whose existence the callers have checked with
    // CheckTeamProject before coming here.
    if (VersionControlPath::GetFolderDepth(parent) <= 1)
        return 0;
    // An add request never hides a folder, so a parent it has seen shown stays shown for the rest
    // of it: the files of one folder cost one look-up of that folder, not one each.
    auto parentKey = m_adding ? Store::Key(parent) : std::string();
    if (m_adding && m_shownFolders.contains(parentKey))
        return 0;
    if (FolderShown(parent)) {
        if (m_adding)
            m_shownFolders.insert(parentKey);
        return 0;
    }
    // Something is at the path but not as a visible folder: a file, or a folder with a pending
    // delete. A folder add cannot be put on top of it.
    if (m_ws.ItemAt(parent) || m_ws.PendingAt(parent))
        throw ItemNotFoundException("The parent " + parent + " of " + path + " is not a folder.",
                                    FailureCodes::ItemNotFound, path);
    // The outer folders go first, so a folder's row is inserted after the row of its own parent.
    int count = EnsureParent(parent);
    auto local = m_ws.LocalPathOrThrow(parent);
    core::CreateDirectories(local);
    PendingRow row;
    row.Change.ChangeType = ChangeType::Add;
    row.Change.ItemType = ItemType::Folder;
    row.Change.ServerItem = parent;
    row.Change.SourceServerItem = parent;
    row.Change.LocalItem = local;
    m_ws.Insert(row);
    // Remembered only after the insert, so a folder whose add failed is not taken as shown for the
    // next file.
    if (m_adding)
        m_shownFolders.insert(parentKey);
    return count + 1;
}

// Throws unless the path can take the item. `itemId` is 0 for a new item and the committed id for
// an existing one; Rename passes -1 for an item that is only pending, which matches neither the
// own-item case nor the new-item cases, so any change pending at the path refuses it.
void Pender::CheckFree(const std::string& path, int itemId) {
    if (auto pending = m_ws.PendingAt(path)) {
        // The item may meet itself, as when a rename changes only the case. The test for 0 keeps
        // two different uncommitted items, which both have id 0, from passing as the same one.
        if (pending->Change.ItemId == itemId && itemId != 0)
            return;
        if (pending->Change.IsAdd() && itemId == 0)
            throw ChangeAlreadyPendingException("The item " + path + " already has a pending add.",
                                                FailureCodes::ChangeAlreadyPending, path);
        // A version-1 server takes a new item onto a path whose item is being deleted in the same
        // changeset (delete and re-add); a version-0 server wants the delete checked in first.
        if (pending->Change.IsDelete() && itemId == 0 && m_server.ServerVersion() >= 1)
            return;
        if (pending->Change.IsDelete())
            throw PendingDeleteConflictException(
                "The item " + path +
                    " has a pending delete; the path is not free until it is "
                    "checked in or undone.",
                FailureCodes::PendingDeleteConflict, path);
        throw ItemExistsException("The item " + path + " already exists (a change is pending there).",
                                  FailureCodes::ItemExists, path);
    }
    if (auto item = m_ws.ItemAt(path); item && item->ItemId != itemId)
        throw ItemExistsException("The item " + path + " already exists.", FailureCodes::ItemExists, path);
}

// Gives the rows below a renamed folder their new server and local paths. SourceServerItem is left
// alone because it names the committed path. Only rows change here; the caller moves the folder on
// disk. `exceptId` is the folder's own row, which the caller handles itself.
void Pender::RebasePending(const std::string& from, const std::string& to, int exceptId) {
    for (auto& row : m_ws.PendingBelow(from, false)) {
        if (row.Change.PendingChangeId == exceptId)
            continue;
        row.Change.ServerItem = Rebased(row.Change.ServerItem, from, to);
        // A row without a local path, such as a delete, stays without one. If the new server path
        // has no local path, the old one is kept.
        if (!row.Change.LocalItem.empty())
            if (auto local = m_ws.LocalPathFor(row.Change.ServerItem))
                row.Change.LocalItem = *local;
        m_ws.Update(row);
    }
}

// Works in two passes: the first lists the targets, the second pends each in a Try of its own, so
// one refused file does not cost the others.
int Pender::Add(const std::string& path, bool recursive) {
    // Lets EnsureParent remember shown folders, which holds only as long as nothing hides a
    // folder.
    m_adding = true;
    std::vector<std::pair<std::string, std::string>> targets; // server, local
    int count = Try(RequestType::Add, [&] {
        auto server = m_ws.ToServerPath(path);
        auto local = m_ws.LocalPathOrThrow(server);
        targets.emplace_back(server, local);
        if (recursive && LocalFiles::IsDirectory(local)) {
            std::vector<std::string> below;
            for (const auto& entry : fs::recursive_directory_iterator(local))
                below.push_back(entry.path().string());
            // Sorting puts a folder before its contents, since a prefix sorts first. Were $/P/a/x
            // handled before $/P/a, EnsureParent would pend the folder, and the folder's own turn
            // would then fail with an add already pending.
            std::sort(below.begin(), below.end());
            // The part cut from the local path still starts with its separator: /w/a/x under /w/a
            // leaves "/x", which is then joined to the server folder.
            for (const auto& l : below)
                targets.emplace_back(VersionControlPath::Normalize(VersionControlPath::Combine(
                                         server, std::string_view(l).substr(local.size()))),
                                     l);
        }
        return 0;
    });
    for (const auto& [server, local] : targets) {
        count += Try(RequestType::Add, [&, server = server, local = local] {
            // Links are not followed, so a link to a folder is neither Folder nor Missing: it is
            // pended as a file and measured against the file limit.
            auto kind = LocalFiles::Kind(local);
            bool isFolder = kind == LocalFiles::Type::Folder;
            PathRules::ValidateServerPath(server, isFolder);
            CheckTeamProject(server);
            if (kind == LocalFiles::Type::Missing)
                throw ItemNotFoundException("The local item " + local + " for " + server + " does not exist.",
                                            FailureCodes::ItemNotFound, server);
            CheckFree(server, 0);
            // Comes after the checks, so a refused item does not leave parent folders pended for
            // nothing. The folders it adds count in the result.
            int added = EnsureParent(server);
            PendingRow row;
            row.Change.ChangeType = ChangeType::Add;
            row.Change.ItemType = isFolder ? ItemType::Folder : ItemType::File;
            row.Change.ServerItem = server;
            row.Change.SourceServerItem = server;
            row.Change.LocalItem = local;
            m_ws.Insert(row);
            return added + 1;
        });
    }
    return count;
}

// Resolves the path to a list of files, then pends an edit on each in its own Try. A folder yields
// its committed files only, and none at all without recursion; files below it that are merely
// pending adds are not listed.
int Pender::Edit(const std::string& path, RecursionType recursion) {
    std::vector<std::string> targets;
    // A file named itself (the usual edit) is looked up once: what the first look-up found.
    std::optional<Item> fileItem;
    std::optional<PendingRow> filePending;
    int count = Try(RequestType::Edit, [&] {
        auto server = m_ws.ToServerPath(path);
        std::optional<PendingRow> own;
        auto item = m_ws.ItemAt(server, &own);
        auto pending = item ? std::nullopt : m_ws.PendingAt(server);
        if (!item && !pending)
            throw ItemNotFoundException("The item " + server + " does not exist.", FailureCodes::ItemNotFound,
                                        server);
        bool folder = item ? item->IsFolder() : pending->Change.ItemType == ItemType::Folder;
        if (!folder) {
            targets.push_back(server);
            fileItem = std::move(item);
            // With a committed item, `own` holds the pending row that the first look-up returned
            // with it; otherwise the row found by path is the only evidence of the file.
            filePending = fileItem ? std::move(own) : std::move(pending);
        } else if (recursion != RecursionType::None && item) {
            // The committed tree knows only committed paths, so the query runs there and each
            // result is mapped back. If $/P/a is pending as $/P/b, the query finds $/P/a/x and the
            // target is $/P/b/x.
            auto committed = m_ws.CommittedPath(server);
            for (const auto& child :
                 ItemQueries::Below(m_ws.GetStore(), committed, m_ws.Latest(), true, false, false))
                if (!child.IsFolder() && (recursion == RecursionType::Full ||
                                          VersionControlPath::GetFolderDepth(child.ServerItem) ==
                                              VersionControlPath::GetFolderDepth(committed) + 1))
                    targets.push_back(m_ws.WorkspacePath(child.ServerItem));
        }
        return 0;
    });
    // True only for a file named directly, when there is exactly one target, so the moves in the
    // loop take each value once.
    const bool known = fileItem || filePending;
    for (const auto& server : targets) {
        count += Try(RequestType::Edit, [&, server = server] {
            std::optional<Item> item;
            std::optional<PendingRow> pending;
            if (known) {
                item = std::move(fileItem);
                pending = std::move(filePending);
            } else {
                item = m_ws.ItemAt(server, &pending);
                if (!item)
                    pending = m_ws.PendingAt(server);
            }
            if (!item && !pending)
                throw ItemNotFoundException("The item " + server + " does not exist.",
                                            FailureCodes::ItemNotFound, server);
            CheckTeamProject(server);
            // Resolved before a row is written, so a file with no local path fails without leaving
            // an edit pended.
            auto local = m_ws.LocalPathOrThrow(server);
            if (pending) {
                auto& c = pending->Change;
                if (c.IsEdit() || c.IsAdd())
                    throw ChangeAlreadyPendingException("The item " + server + " already has a pending " +
                                                            (c.IsAdd() ? "add." : "edit."),
                                                        FailureCodes::ChangeAlreadyPending, server);
                if (c.IsDelete())
                    throw ChangeAlreadyPendingException("The item " + server + " has a pending delete.",
                                                        FailureCodes::ChangeAlreadyPending, server);
                // The edit joins the existing row: a pending rename becomes a rename with an edit,
                // still under one pending change id.
                c.ChangeType |= ChangeType::Edit;
                m_ws.Update(*pending);
            } else {
                PendingRow row;
                row.Change.ChangeType = ChangeType::Edit;
                row.Change.ItemType = ItemType::File;
                row.Change.ServerItem = server;
                // Differs from ServerItem when a folder above has a pending rename.
                row.Change.SourceServerItem = m_ws.CommittedPath(server);
                row.Change.ItemId = item->ItemId;
                row.Change.Version = item->ChangesetId;
                row.Change.LocalItem = local;
                m_ws.Insert(row);
            }
            // Last, so a file whose edit was refused stays read-only on disk.
            LocalFiles::MakeWritable(local);
            return 1;
        });
    }
    return count;
}

// Takes back a change that is only pending, or pends a single delete row for a committed item. The
// recursion argument is not used: a folder's one row stands for everything below it.
int Pender::Delete(const std::string& path, RecursionType) {
    return Try(RequestType::Delete, [&] {
        auto server = m_ws.ToServerPath(path);
        if (auto pending = m_ws.PendingAt(server); pending && pending->Change.ItemId == 0) {
            // Deleting what is only pending (an add or a branch) takes it back; the delete of the
            // item that was there before stays.
            std::vector<PendingRow> rows;
            // After a delete and re-add, two rows share this path. The one with an item id is the
            // earlier delete and is left out, so undoing the new item does not bring the old one
            // back.
            for (auto& row : m_ws.PendingBelow(server, true))
                if (!(row.Change.IsDelete() && row.Change.ItemId != 0 &&
                      core::ServerPathEquals(row.Change.ServerItem, server)))
                    rows.push_back(std::move(row));
            return Undo(rows);
        }
        std::optional<PendingRow> pending;
        auto item = m_ws.ItemAt(server, &pending);
        if (!item)
            throw ItemNotFoundException("The item " + server + " does not exist.", FailureCodes::ItemNotFound,
                                        server);
        CheckTeamProject(server);
        if (pending) {
            auto& c = pending->Change;
            if (c.IsDelete())
                throw ChangeAlreadyPendingException("The item " + server + " already has a pending delete.",
                                                    FailureCodes::ChangeAlreadyPending, server);
            // A pending edit is not in this list: its row is reused below and its type
            // overwritten, so the edit gives way to the delete.
            if (c.IsRename() || c.IsUndelete() || c.IsBranch())
                throw ChangeAlreadyPendingException("The item " + server + " has a pending " +
                                                        ToString(c.ChangeType) +
                                                        " that a delete cannot join.",
                                                    FailureCodes::ChangeAlreadyPending, server);
        }
        if (item->IsFolder()) {
            // One full pass looks for blockers before the next removes anything, so a refusal
            // leaves the rows below untouched. Only deletes get past it; they are dropped because
            // the folder's delete covers them.
            for (const auto& below : m_ws.PendingBelow(server, false))
                if (!below.Change.IsDelete())
                    throw PendingChildException("The folder " + server +
                                                    " cannot be deleted: " + below.Change.ServerItem +
                                                    " below it has a pending change.",
                                                FailureCodes::PendingChild, server);
            for (const auto& below : m_ws.PendingBelow(server, false))
                m_ws.Remove(below.Change.PendingChangeId);
        }
        // Copying the existing row keeps its pending change id, which the update needs to replace
        // that row.
        PendingRow row = pending ? *pending : PendingRow{};
        row.Change.ChangeType = ChangeType::Delete;
        row.Change.ItemType = item->ItemType;
        row.Change.ServerItem = server;
        row.Change.SourceServerItem = m_ws.CommittedPath(server);
        row.Change.ItemId = item->ItemId;
        row.Change.Version = item->ChangesetId;
        // An empty local path also tells RebasePending that there is no path to rewrite for this
        // row.
        row.Change.LocalItem.clear();
        if (pending)
            m_ws.Update(row);
        else
            m_ws.Insert(row);
        if (!item->IsFolder())
            if (auto local = m_ws.LocalPathFor(server))
                LocalFiles::RemoveFile(*local);
        return 1;
    });
}

// Moves an item, committed or only pending, and returns 1 plus the parent folders it had to add.
// An existing row is changed in place; otherwise a new rename row is inserted. For a folder the
// rows below follow, and the disk move comes last.
int Pender::Rename(const std::string& oldPath, const std::string& newPath) {
    return Try(RequestType::Rename, [&] {
        auto from = m_ws.ToServerPath(oldPath);
        auto to = m_ws.ToServerPath(newPath);
        // Compared exactly, so a change of case alone still goes on as a rename.
        if (from == to)
            return 0;
        auto item = m_ws.ItemAt(from);
        // A committed item's row is found by its id; an item without one can only be found by its
        // path.
        auto pending = item ? m_ws.PendingForItem(item->ItemId) : m_ws.PendingAt(from);
        if (!item && !pending)
            throw ItemNotFoundException("The item " + from + " does not exist.", FailureCodes::ItemNotFound,
                                        from);
        bool folder = item ? item->IsFolder() : pending->Change.ItemType == ItemType::Folder;
        CheckTeamProject(from);
        CheckTeamProject(to);
        PathRules::ValidateServerPath(to, folder);
        if (pending && pending->Change.IsDelete())
            throw ItemNotFoundException("The item " + from + " has a pending delete.",
                                        FailureCodes::ItemNotFound, from);
        // Equal paths are let through for renames that change only the spelling.
        if (core::IsServerPathAtOrBelow(to, from) && !core::ServerPathEquals(to, from))
            throw InvalidPathException("The item " + from + " cannot be moved below itself (" + to + ").",
                                       FailureCodes::InvalidPathSegment, from);
        // Passes -1 because 0 would mean a new item and bring in the add rules of CheckFree.
        CheckFree(to, item ? item->ItemId : -1);
        if (folder && item) {
            // The items below move too: none may end up over the limit.
            auto committed = m_ws.CommittedPath(from);
            for (const auto& child :
                 ItemQueries::Below(m_ws.GetStore(), committed, m_ws.Latest(), true, false, false)) {
                // Checks each committed item at the path it would get, folders against the lower
                // limit. This runs before any row is written, so one path that is too long stops
                // the whole rename.
                auto moved = Rebased(child.ServerItem, committed, to);
                try {
                    PathRules::ValidateServerPath(moved, child.IsFolder());
                } catch (const PathTooLongException& e) {
                    // Thrown again so that the failure names the item being renamed as well as the
                    // one below it that is too long.
                    throw PathTooLongException(
                        "The rename of " + from + " to " + to +
                            " would move an item below it past the path limit: " + e.what(),
                        FailureCodes::PathTooLong, from);
                }
            }
        }
        int count = EnsureParent(to);
        auto oldLocal = m_ws.LocalPathFor(from);
        auto newLocal = m_ws.LocalPathOrThrow(to);
        if (pending) {
            auto& c = pending->Change;
            // An item that is only pending keeps its type: a renamed add is simply an add at the
            // new path.
            if (c.ItemId != 0)
                c.ChangeType |= ChangeType::Rename;
            c.ServerItem = to;
            c.LocalItem = c.LocalItem.empty() ? std::string() : newLocal;
            // Renamed back to where it came from: the rename part of the change is gone.
            if (c.ItemId != 0 && core::ServerPathEquals(c.SourceServerItem, to) && c.SourceServerItem == to) {
                c.ChangeType = WithoutBits(c.ChangeType, ChangeType::Rename);
            }
            // A pure rename has no bits left and its row goes; a rename with an edit stays as an
            // edit.
            if (c.ItemId != 0 && static_cast<int>(c.ChangeType) == 0)
                m_ws.Remove(c.PendingChangeId);
            else
                m_ws.Update(*pending);
        } else {
            PendingRow row;
            row.Change.ChangeType = ChangeType::Rename;
            row.Change.ItemType = item->ItemType;
            row.Change.ServerItem = to;
            row.Change.SourceServerItem = m_ws.CommittedPath(from);
            row.Change.ItemId = item->ItemId;
            row.Change.Version = item->ChangesetId;
            row.Change.LocalItem = newLocal;
            pending = row;
            // The new id is needed below, where RebasePending must skip the folder's own row.
            pending->Change.PendingChangeId = m_ws.Insert(row);
        }
        if (folder)
            RebasePending(from, to, pending->Change.PendingChangeId);
        // Moving a folder carries its files along, which is why RebasePending rewrites only rows.
        // If the old path has no local path, nothing is moved.
        if (oldLocal)
            LocalFiles::Move(*oldLocal, newLocal);
        return count + 1;
    });
}

// Removes the given rows and puts the disk back to the committed state, returning the number of
// rows removed. It has no Try of its own, so an exception goes to the caller; within Delete, that
// is Delete's Try.
int Pender::Undo(const std::vector<PendingRow>& rows) {
    int count = 0;
    auto& store = m_ws.GetStore();
    for (const auto& row : rows) {
        const auto& c = row.Change;
        // Removed first, so the path look-ups further down work on the workspace without this
        // change.
        m_ws.Remove(c.PendingChangeId);
        ++count;
        // The reverse of Rename: changes still pending below the folder go back under its
        // committed path.
        if (c.ItemType == ItemType::Folder && c.IsRename())
            RebasePending(c.ServerItem, c.SourceServerItem, c.PendingChangeId);
        // Nothing is committed to restore. The file of a branch is removed, while the file of an
        // add is the user's own and stays on disk.
        if (c.ItemId == 0) {
            if (c.IsBranch() && !c.LocalItem.empty())
                LocalFiles::RemoveFile(c.LocalItem);
            continue;
        }
        // The item is still deleted in the committed tree, so its file goes and no content is put
        // back.
        if (c.IsUndelete()) {
            if (!c.LocalItem.empty())
                LocalFiles::RemoveFile(c.LocalItem);
            continue;
        }
        // Back to the committed version on disk, at the committed path.
        auto item = ItemQueries::ById(store, c.ItemId, m_ws.Latest());
        // An item that is gone or deleted at the latest changeset has no content to restore; its
        // row is already removed.
        if (!item || item->IsDeleted())
            continue;
        // A folder above may still have a pending rename, so the file belongs at the path the
        // workspace shows, which can differ from the committed one.
        auto local = m_ws.LocalPathFor(m_ws.WorkspacePath(item->ServerItem));
        if (!local)
            continue;
        // Before the write below, so that the file is overwritten in its old place instead of
        // leaving a second copy under the new name.
        if (c.IsRename() && !c.LocalItem.empty())
            LocalFiles::Move(c.LocalItem, *local);
        if (!item->IsFolder()) {
            // Overwrites whatever the file holds, so the content of an undone edit is lost, and
            // leaves it read-only again.
            LocalFiles::Write(*local, item->DownloadContent(), true);
            // Records the changeset of the content just written, which can be newer than the
            // version stored in the undone row.
            m_ws.SetLocalItem(item->ItemId, *local, item->ChangesetId);
        }
    }
    return count;
}

} // namespace vantrel::tfs::detail
