/*
 * Folds a workspace's pending rows into one planned end state per touched item and then tests
 * whether those states form a valid tree. Apply runs first: it sorts the rows, loads or creates an
 * ItemState for each item, and gathers paths, deletions, change bits, local contents and merge and
 * branch records. CheckTree then compares the result with the store at m_latest and throws on a
 * clash or a missing parent. Both rely on m_states holding one entry per item, so that an item's
 * own change and its folder's change add up in one place.
 */
#include "platform/tfs/detail/CheckinPlan.h"

#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/PathRules.h"

#include "platform/core/detail/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::tfs::detail {

namespace {

// The path must equal from or lie below it. The + 1 skips the separator: "$/A/x/f.txt" moved from
// "$/A" to "$/B" keeps "x/f.txt" and becomes "$/B/x/f.txt".
std::string Relocate(const std::string& path, const std::string& from, const std::string& to) {
    if (core::ServerPathEquals(path, from))
        return to;
    return VersionControlPath::Combine(to, std::string_view(path).substr(from.size() + 1));
}

// Uses the same source path by which Apply finds a folder's subtree in the store, so the order
// follows the committed tree and not the new names.
int Depth(const PendingRow& row) {
    return VersionControlPath::GetFolderDepth(row.Change.SourceServerItem);
}

} // namespace

// Loads the item as of m_latest on first request and returns the same entry afterwards, so later
// rows see what earlier ones did. Apply holds one returned reference while it asks for further
// items, so insertions into m_states must leave references valid.
ItemState& CheckinPlan::Existing(int itemId) {
    auto found = m_states.find(itemId);
    if (found != m_states.end())
        return found->second;
    std::optional<Item> item;
    // An item already in m_known saves the query. It can be moved out because the next request for
    // this id is answered from m_states.
    if (auto known = m_known.find(itemId); known != m_known.end())
        item = std::move(known->second);
    else
        item = ItemQueries::ById(m_store, itemId, m_latest);
    if (!item)
        throw ItemNotFoundException("The item " + std::to_string(itemId) + " no longer exists.");
    ItemState state;
    state.ItemId = itemId;
    // Keeps the committed item beside the planned values; CheckTree needs it to tell a path that
    // was already held from a new one.
    state.Before = item;
    state.Path = item->ServerItem;
    state.Type = item->ItemType;
    state.DeletionId = item->DeletionId;
    state.Hash = item->HashValue;
    state.Length = item->ContentLength;
    state.Encoding = item->Encoding;
    m_order.push_back(itemId);
    return m_states.emplace(itemId, std::move(state)).first->second;
}

ItemState& CheckinPlan::New(ItemType type, const std::string& path) {
    // The count includes loaded items, so numbers may be skipped, but ids stay distinct as long as
    // no entry is removed: with two entries present the new id is -3.
    int id = -static_cast<int>(m_states.size() + 1);
    ItemState state;
    state.ItemId = id;
    state.Path = path;
    state.Type = type;
    state.Encoding = type == ItemType::Folder ? -3 : 65001;
    m_order.push_back(id);
    return m_states.emplace(id, std::move(state)).first->second;
}

void CheckinPlan::Mark(ItemState& state, ChangeType bits) {
    // HasBits separates an item with a recorded change from one that was merely loaded. The first
    // mark replaces whatever Bits held; later marks add to it, so Rename followed by Edit leaves
    // both.
    state.Bits = state.HasBits ? (state.Bits | bits) : bits;
    state.HasBits = true;
}

// Leaves the content in one of two places, the path in m_largeContents or the bytes in m_contents,
// and sets Length either way. Hash is not computed here.
void CheckinPlan::ReadLocal(ItemState& state, const PendingChange& c) {
    auto missing = [&] {
        return VersionControlException("The local file " + c.LocalItem + " for the pending change of " +
                                           c.ServerItem + " does not exist or cannot be read.",
                                       FailureCodes::LocalItemMissing, c.ServerItem);
    };
    if (c.LocalItem.empty())
        throw missing();
    // One descriptor for the size, the mode and the bytes: every file of every check-in comes
    // here. A link is read through, as before, but its mode is not the file's.
    core::detail::FileDescriptor file(::open(c.LocalItem.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // With O_NOFOLLOW, a symbolic link as the last path component fails with ELOOP. Only then is
    // the path opened again with links followed; a dangling link still ends in the exception
    // below.
    const bool link = !file.IsOpen() && errno == ELOOP;
    if (link)
        file = core::detail::FileDescriptor(::open(c.LocalItem.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0)
        throw missing();
    state.LocalMode.reset();
    // A repeated read of the same item gives back its earlier descriptor first, so that
    // m_keptFiles keeps matching the descriptors held.
    if (state.LocalFile.IsOpen()) {
        state.LocalFile.Close();
        --m_keptFiles;
    }
    if (!link && S_ISREG(info.st_mode))
        state.LocalMode = static_cast<unsigned>(info.st_mode);
    // A file of exactly InlineContentLimit bytes is still read into memory. Above that only the
    // path is recorded, and bytes from an earlier read are dropped so the item is not in both
    // maps.
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > Store::InlineContentLimit) {
        // Copied and hashed in blocks when the check-in writes it: never whole in memory.
        state.Length = static_cast<std::int64_t>(info.st_size);
        m_largeContents[state.ItemId] = c.LocalItem;
        m_contents.erase(state.ItemId);
        return;
    }
    // A regular file whose read ends short exactly at the size it had is whole: the read that
    // would only confirm the end is spared. Anything else is read until the end.
    const bool regular = S_ISREG(info.st_mode);
    const auto expected = regular ? static_cast<std::size_t>(info.st_size) : std::size_t(0);
    // The spare byte shows whether the file grew. A 10-byte file gets an 11-byte buffer: a read of
    // 10 ends the loop at once, while a read of 11 fills the buffer, which then grows until a read
    // returns 0.
    std::string bytes(expected + 1, '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() + 65536);
        ssize_t got = ::read(file.Get(), bytes.data() + have, bytes.size() - have);
        // A signal interrupted the call before any byte was transferred, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw missing();
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
        if (regular && have == expected && have < bytes.size())
            break;
    }
    bytes.resize(have);
    state.Length = static_cast<std::int64_t>(bytes.size());
    m_largeContents.erase(state.ItemId);
    m_contents[state.ItemId] = std::move(bytes);
    // LocalMode is set only for a regular file not reached through a link, so nothing else is kept
    // open. Past KeptFilesLimit the bytes are still taken but the descriptor is not held, which
    // bounds the open files of a large check-in.
    if (state.LocalMode && m_keptFiles < KeptFilesLimit) {
        state.LocalFile = std::move(file);
        ++m_keptFiles;
    }
}

// Each row takes one of four routes: move or undelete of an existing item, delete, new item, or
// change in place. The order of the rows matters, because a folder's row also rewrites the states
// of its children.
void CheckinPlan::Apply(const std::vector<PendingRow>& rows) {
    std::vector<const PendingRow*> ordered;
    for (const auto& row : rows)
        ordered.push_back(&row);
    // Renames come first, then undeletes (also those with a new name), deletes, and the rest, so a
    // child moved out of a folder has left before that folder is deleted. Within a rank shallower
    // items go first: a folder carries its children along before a child's own row sets its final
    // path. Ties keep the given order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const PendingRow* a, const PendingRow* b) {
        auto rank = [](const PendingRow* r) {
            const auto& c = r->Change;
            if (c.IsUndelete())
                return 1;
            if (c.IsRename() && c.ItemId != 0)
                return 0;
            if (c.IsDelete())
                return 2;
            return 3;
        };
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return Depth(*a) < Depth(*b);
    });

    for (const PendingRow* row : ordered) {
        const auto& c = row->Change;
        if (c.ItemId != 0 && (c.IsRename() || c.IsUndelete())) {
            auto& state = Existing(c.ItemId);
            // This is the planned path, which a parent folder's rename may already have changed;
            // children are compared with it and relocated from it.
            auto before = state.Path;
            int deletion = state.DeletionId;
            if (c.IsUndelete()) {
                // A child whose folder's undelete (in this check-in) brought it back already only
                // takes the rest of its own change (its new name).
                bool backWithFolder =
                    state.DeletionId == 0 && state.HasBits && HasFlag(state.Bits, ChangeType::Undelete);
                if (state.DeletionId == 0 && !backWithFolder)
                    throw ItemExistsException("The item " + c.ServerItem + " is not deleted.",
                                              FailureCodes::ItemExists, c.ServerItem);
                state.DeletionId = 0;
                Mark(state, ChangeType::Undelete);
            }
            state.Path = c.ServerItem;
            // The exact comparison makes a change of letter case alone count as a rename. An
            // undelete at the old path gets no Rename bit.
            if (!core::ServerPathEquals(before, c.ServerItem) || before != c.ServerItem)
                Mark(state, ChangeType::Rename);
            if (state.Type == ItemType::Folder) {
                for (const auto& child :
                     ItemQueries::Below(m_store, row->Change.SourceServerItem, m_latest, true, true, false)) {
                    // Only children that went with the folder come back with it: if the folder has
                    // deletion 12, a child deleted earlier under deletion 7 stays deleted.
                    if (c.IsUndelete() && child.DeletionId != deletion)
                        continue;
                    auto& cs = Existing(child.ItemId);
                    if (!core::IsServerPathAtOrBelow(cs.Path, before)) {
                        // A child that its own pending rename moved out comes back where it went.
                        if (c.IsUndelete()) {
                            cs.DeletionId = 0;
                            Mark(cs, ChangeType::Undelete);
                        }
                        continue;
                    }
                    cs.Path = Relocate(cs.Path, before, c.ServerItem);
                    if (c.IsUndelete()) {
                        cs.DeletionId = 0;
                        Mark(cs, ChangeType::Undelete);
                    } else if (cs.DeletionId == 0) {
                        // A child that is already deleted moves along with the folder, but no
                        // change is recorded for it.
                        Mark(cs, ChangeType::Rename);
                    }
                }
            }
            if (c.IsMerge()) {
                Mark(state, ChangeType::Merge);
                m_merges.push_back({c.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
                for (const auto& [source, from, to] : row->MoreMergeSources)
                    m_merges.push_back({c.ItemId, source, from, to});
            }
            if (c.IsEdit()) {
                Mark(state, ChangeType::Edit);
                ReadLocal(state, c);
            }
            state.LocalPath = c.LocalItem;
            continue;
        }
        if (c.IsDelete() && c.ItemId != 0) {
            auto& state = Existing(c.ItemId);
            auto path = state.Path;
            // The deletion takes the number after the latest changeset, 42 when m_latest is 41.
            // Children get the same number below, which is how an undelete of the folder later
            // recognises them.
            state.DeletionId = m_latest + 1;
            Mark(state, c.IsMerge() ? (ChangeType::Delete | ChangeType::Merge) : ChangeType::Delete);
            if (state.Type == ItemType::Folder)
                for (const auto& child : ItemQueries::Below(m_store, row->Change.SourceServerItem, m_latest,
                                                            true, false, false)) {
                    auto& cs = Existing(child.ItemId);
                    // Children deleted earlier keep their own deletion number. One renamed from
                    // "$/A/f" to "$/B/f" is still listed under "$/A" by the store, but its planned
                    // path is outside, so it survives the deletion of "$/A".
                    if (cs.DeletionId != 0 || !core::IsServerPathAtOrBelow(cs.Path, path))
                        continue;
                    cs.DeletionId = m_latest + 1;
                    Mark(cs, ChangeType::Delete);
                }
            if (c.IsMerge())
                m_merges.push_back({c.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
            continue;
        }
        if (c.ItemId == 0) {
            auto& state = New(c.ItemType, c.ServerItem);
            state.LocalPath = c.LocalItem;
            if (c.IsBranch()) {
                Mark(state, c.ChangeType);
                m_branches.push_back({state.ItemId, row->SourceItemId, c.Version});
                if (c.IsMerge())
                    m_merges.push_back(
                        {state.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
                if (c.ItemType == ItemType::File) {
                    // An edited or merged branch has content of its own on disk. A plain one
                    // reuses the source's hash and takes the length from the source at the
                    // branched version, so no local file is needed.
                    if (c.IsEdit() || c.IsMerge()) {
                        ReadLocal(state, c);
                    } else {
                        state.Hash = row->SourceHash;
                        auto source = ItemQueries::ById(m_store, row->SourceItemId, c.Version);
                        state.Length = source ? source->ContentLength : 0;
                    }
                }
            } else {
                Mark(state, ChangeType::Add);
                if (c.ItemType == ItemType::File)
                    ReadLocal(state, c);
            }
            continue;
        }
        // Edits and m_merges of items that stay where they are.
        auto& state = Existing(c.ItemId);
        // Deletes were applied before these rows, so this also refuses an edit of an item whose
        // folder is deleted in the same check-in.
        if (state.DeletionId != 0)
            throw ItemNotFoundException("The item " + c.ServerItem + " is deleted.",
                                        FailureCodes::ItemNotFound, c.ServerItem);
        state.Path = c.ServerItem.empty() ? state.Path : c.ServerItem;
        state.LocalPath = c.LocalItem;
        if (c.IsMerge()) {
            Mark(state, ChangeType::Merge);
            m_merges.push_back({c.ItemId, row->SourceItemId, c.MergeVersionFrom, c.MergeVersionTo});
            for (const auto& [source, from, to] : row->MoreMergeSources)
                m_merges.push_back({c.ItemId, source, from, to});
        }
        if (c.IsEdit()) {
            Mark(state, ChangeType::Edit);
            if (state.Type == ItemType::File)
                ReadLocal(state, c);
        }
        // A row that is neither edit nor merge still has to count as a change, unless a folder's
        // row has already marked the item.
        if (!state.HasBits)
            Mark(state, ChangeType::None);
    }
}

// Must run after Apply, since it judges the end state and not the single steps: names may be
// swapped or reused as long as the final paths are distinct and each has a live parent folder.
void CheckinPlan::CheckTree() {
    std::map<std::string, int> livePaths;
    std::set<int> staying; // live before at the very same path
    bool foldersChange = false;
    for (auto& [id, state] : m_states) {
        // Noted before deleted items are skipped, so a deleted folder counts too. The flag is
        // complete only after this loop, which is why parents are checked in a second one.
        foldersChange = foldersChange || state.Type == ItemType::Folder;
        if (state.DeletionId != 0)
            continue;
        // A path the item already had was checked when it got it.
        const bool samePath = state.Before && state.Before->ServerItem == state.Path;
        if (!samePath)
            PathRules::ValidateServerPath(state.Path, state.Type == ItemType::Folder);
        auto key = Store::Key(state.Path);
        if (samePath && state.Before->DeletionId == 0)
            staying.insert(id);
        // Two planned items ending at the same key clash here, before the store is asked about
        // items outside the plan.
        if (!livePaths.emplace(std::move(key), id).second)
            throw ItemExistsException("The item " + state.Path + " already exists.", FailureCodes::ItemExists,
                                      state.Path);
    }
    std::map<std::string, bool> committedFolders; // parent folders looked up once per check-in
    for (auto& [key, id] : livePaths) {
        auto& state = m_states.at(id);
        // An item that was live at this very path holds it already: a path has one live item.
        bool stays = staying.contains(id) || (state.Before && state.Before->DeletionId == 0 &&
                                              Store::Key(state.Before->ServerItem) == key);
        int holder = 0;
        // An answer in m_pathHolders replaces the query, and a holder of 0 means the path is free.
        if (auto told = m_pathHolders.find(key); !stays && told != m_pathHolders.end())
            holder = told->second;
        else if (auto other = stays ? std::nullopt : ItemQueries::AtPath(m_store, state.Path, m_latest))
            holder = other->ItemId;
        if (holder != 0 && holder != id) {
            auto moved = m_states.find(holder);
            // The present holder is no obstacle if this check-in deletes or moves it. When items 5
            // and 8 swap paths, each finds the other as holder, but the other's planned key
            // differs, so both pass. A holder without a planned state stays put and blocks the
            // path.
            bool away = moved != m_states.end() &&
                        (moved->second.DeletionId != 0 || Store::Key(moved->second.Path) != key);
            if (!away)
                throw ItemExistsException("The item " + state.Path + " already exists.",
                                          FailureCodes::ItemExists, state.Path);
        }
        auto parent = VersionControlPath::GetFolderName(state.Path);
        auto parentKey = Store::Key(parent);
        bool parentLive = false;
        // The plan is asked first, so a folder added or moved here in the same check-in can be the
        // parent. A file at that path cannot.
        if (auto p = livePaths.find(parentKey); p != livePaths.end()) {
            parentLive = m_states.at(p->second).Type == ItemType::Folder;
        } else if (staying.contains(id) && !foldersChange) {
            // Its parent held it at the latest changeset and no folder changes in this one.
            parentLive = true;
        } else if (auto known = committedFolders.find(parentKey); known != committedFolders.end()) {
            parentLive = known->second;
        } else {
            if (auto item = ItemQueries::AtPath(m_store, parent, m_latest); item && item->IsFolder()) {
                auto moved = m_states.find(item->ItemId);
                // The store knows only the committed tree, so a folder found there counts only if
                // the plan neither deletes it nor moves it away.
                parentLive = moved == m_states.end() ||
                             (moved->second.DeletionId == 0 && Store::Key(moved->second.Path) == parentKey);
            }
            committedFolders[parentKey] = parentLive;
        }
        if (!parentLive)
            throw ItemNotFoundException("The parent folder " + parent + " of " + state.Path +
                                            " does not exist.",
                                        FailureCodes::ItemNotFound, state.Path);
    }
}

} // namespace vantrel::tfs::detail
