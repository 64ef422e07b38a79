// The item-type cache: whether a repository path is a file or a folder.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/detail/RepositoryPaths.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::subversion {

using framework::CommonItemType;
using toolkit::MigrationException;
using toolkit::TraceManager;

void SVNAnalysisEngine::PrefetchItemTypes(const svn::LogEntry& entry) {
    // The log tells each changed path's kind (a deleted one's as it was): plain adds and edits
    // cost no call of their own. A path the server does not describe is looked up when needed.
    const int revision = static_cast<int>(entry.Revision);
    for (const svn::ChangedPath& change : entry.ChangedPaths) {
        if (const auto type = detail::ItemTypeOf(change.Kind)) {
            // A deleted path's kind is the one it had the revision before.
            const bool deleted = change.Action == svn::ChangeAction::Delete;
            // A deletion in revision 148 is recorded at 147, the last revision at which the path
            // existed.
            m_itemTypes.Set(change.Path, *type, deleted ? revision - 1 : revision);
        } else if (change.Action != svn::ChangeAction::Modify) {
            // An add, replace or delete of unknown kind may have changed what the path is, so the
            // cached type must go. A modification cannot turn a file into a folder, so its cached
            // type stays.
            m_itemTypes.Erase(change.Path);
        }
    }
}

// Caches the type of everything the listing returns and answers with the type of the wanted path,
// or nothing when it is not among the entries. A not-found failure passes through to GetItemType,
// which decides on the next step.
std::optional<CommonItemType> SVNAnalysisEngine::ListIntoCache(const std::string& path, int revision,
                                                               svn::Depth depth, const std::string& wanted) {
    std::optional<CommonItemType> answer;
    std::vector<ListEntry> entries;
    SvnGetList(path, revision, depth, entries);
    for (const ListEntry& entry : entries) {
        std::string full = entry.Entry.RepositoryPath;
        if (full.empty()) {
            // An empty relative path stands for the listed item itself. Entry "b" below "/a"
            // becomes "/a/b", and below the root "/b" rather than "//b".
            full = entry.Path.empty() ? path : (path == "/" ? "/" : path + "/") + entry.Path;
        }
        // A trailing slash would make the cache key differ from the wanted path; the root keeps
        // its single one.
        while (full.size() > 1 && full.back() == '/') {
            full.pop_back();
        }
        const auto type = detail::ItemTypeOf(entry.Entry.Kind);
        if (!type) {
            throw MigrationException("The repository lists " + full + " at revision " +
                                     std::to_string(revision) + " as neither a file nor a folder.");
        }
        // Each entry is stored, not just the wanted one, so listing a folder also records the
        // siblings of the path asked for.
        m_itemTypes.SetListed(full, *type, revision);
        if (full == wanted) {
            answer = type;
        }
    }
    return answer;
}

// Tries the cache, then a listing of the path itself, then a listing of its parent folder. It
// returns a definite type or throws; a caller never gets a guess.
CommonItemType SVNAnalysisEngine::GetItemType(const std::string& path, int revision) {
    if (const auto found = m_itemTypes.Find(path, revision)) {
        ++m_statistics.TypeCacheHits;
        return *found;
    }
    try {
        if (const auto found = ListIntoCache(path, revision, svn::Depth::Empty, path)) {
            return *found;
        }
        // A listing that succeeds but does not hold the path fails at once. The detour through the
        // parent is kept for a path reported as not found.
        throw MigrationException("The type of " + path + " at revision " + std::to_string(revision) +
                                 " cannot be determined: the repository lists nothing there.");
    } catch (const svn::SvnNotFoundException& failure) {
        TraceManager::TraceError("Listing " + path + " at revision " + std::to_string(revision) +
                                 " failed: " + failure.what() + "; its folder is listed instead.");
    }
    const std::string parent = detail::ParentOf(path);
    std::optional<CommonItemType> found;
    try {
        // Depth Immediates covers the folder's direct children, which is enough to include the
        // path without reading the tree below.
        found = ListIntoCache(parent, revision, svn::Depth::Immediates, path);
    } catch (const svn::SvnNotFoundException& failure) {
        throw MigrationException("The type of " + path + " at revision " + std::to_string(revision) +
                                     " cannot be determined: " + failure.what(),
                                 std::current_exception());
    }
    if (found) {
        return *found;
    }
    throw MigrationException("The type of " + path + " at revision " + std::to_string(revision) +
                             " cannot be determined: its folder does not list it.");
}

// Handles every configured tag folder first, then ends the revision in the cache once for all of
// them.
void SVNAnalysisEngine::PruneItemTypes() {
    for (const std::string& folder : m_tagFolders) {
        // A tag folder is a folder at every revision, as it is configured.
        m_itemTypes.Add(folder, CommonItemType::Folder, 0);
        m_itemTypes.EraseBelow(folder, [this](const std::string& path) { return IsMapped(path); });
    }
    m_itemTypes.EndRevision();
}

} // namespace vantrel::converters::subversion
