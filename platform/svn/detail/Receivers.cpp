/*
 * Receives list, info and diff-summary records from libsvn and turns them into value types. Both
 * list callbacks first settle the paths, then share Deliver, which completes the entry and calls
 * the receiver straight away. Info and summary records are gathered in the vector their baton
 * refers to. Each callback catches every exception and reports it through the baton's Failure,
 * since libsvn's C frames cannot unwind.
 */
#include "platform/svn/detail/Receivers.h"

#include "platform/svn/detail/Conversions.h"

#include <svn_dirent_uri.h>
#include <svn_path.h>

#include <algorithm>

namespace vantrel::svn::detail {

namespace {

// path: relative to the baton's target ("" for the target itself).
svn_error_t* Deliver(ListBaton& state, std::string path, const svn_dirent_t* dirent) {
    if (state.Cancel)
        SVN_ERR(state.Cancel(state.CancelBaton));
    // Frees what the previous entry's URL took, so a long listing needs no more of this pool than
    // a single entry does.
    state.IterationPool.Clear();
    ListEntry entry;
    entry.Path = std::move(path);
    const std::string& base = state.RepositoryPath;
    // With base "/trunk" and path "src/a.c" this gives "/trunk/src/a.c" and the name "a.c". Base
    // "/" adds no second slash, and the repository root itself gets an empty name.
    entry.RepositoryPath = entry.Path.empty() ? base : (base == "/" ? "/" : base + "/") + entry.Path;
    entry.Name = entry.RepositoryPath.substr(entry.RepositoryPath.find_last_of('/') + 1);
    // The join URI-encodes the path it adds: "a b.txt" ends the URL as "a%20b.txt".
    entry.Url = entry.Path.empty()
                    ? state.Url
                    : svn_path_url_add_component2(state.Url.c_str(), entry.Path.c_str(), state.IterationPool);
    if (dirent) {
        entry.Kind = FromSvnNodeKind(dirent->kind);
        entry.Size = dirent->kind == svn_node_file ? dirent->size : -1;
        entry.CreatedRevision = dirent->created_rev;
        entry.Time = FromAprTime(dirent->time);
        entry.LastAuthor = CopyString(dirent->last_author);
        entry.HasProperties = dirent->has_props;
    }
    if (!state.Receiver(std::move(entry)))
        return state.Failure.Stop();
    return SVN_NO_ERROR;
}

DiffKind FromSummaryKind(svn_client_diff_summarize_kind_t kind) {
    switch (kind) {
    case svn_client_diff_summarize_kind_added:
        return DiffKind::Added;
    case svn_client_diff_summarize_kind_modified:
        return DiffKind::Modified;
    case svn_client_diff_summarize_kind_deleted:
        return DiffKind::Deleted;
    case svn_client_diff_summarize_kind_normal:
        break;
    }
    return DiffKind::Normal;
}

} // namespace

svn_error_t* ClientListCallback(void* baton, const char* path, const svn_dirent_t* dirent, const svn_lock_t*,
                                const char* absPath, const char*, const char*, apr_pool_t*) {
    auto* state = static_cast<ListBaton*>(baton);
    try {
        // Must be stored before Deliver, which builds the entry's repository path on it; the value
        // stays for later calls that bring none.
        if (absPath)
            state->RepositoryPath = absPath;
        return Deliver(*state, path, dirent);
    } catch (...) {
        return state->Failure.Capture();
    }
}

svn_error_t* RaListCallback(const char* relPath, svn_dirent_t* dirent, void* baton, apr_pool_t*) {
    auto* state = static_cast<ListBaton*>(baton);
    try {
        // Servers answer with each entry's repository path; make it relative to the session.
        std::string path = relPath;
        // A path without a leading slash is taken as relative already. With base "/trunk",
        // "/trunk/src/a.c" loses seven characters, the base and its slash, and becomes "src/a.c".
        // The cut goes by length alone, so it relies on the path lying at or below the base.
        if (!path.empty() && path.front() == '/') {
            const std::string& base = state->RepositoryPath;
            if (path == base)
                path.clear();
            else if (base == "/")
                path.erase(0, 1);
            else
                path.erase(0, std::min(path.size(), base.size() + 1));
        }
        return Deliver(*state, std::move(path), dirent);
    } catch (...) {
        return state->Failure.Capture();
    }
}

svn_error_t* InfoCallback(void* baton, const char* url, const svn_client_info2_t* info, apr_pool_t* scratch) {
    auto* state = static_cast<InfoBaton*>(baton);
    try {
        InfoEntry entry;
        entry.Url = info->URL ? info->URL : url;
        entry.RepositoryRoot = CopyString(info->repos_root_URL);
        entry.RepositoryUuid = CopyString(info->repos_UUID);
        // A URL equal to the root gives an empty relative path and so "/"; one outside the root
        // gives null and leaves RepositoryPath unset.
        if (info->repos_root_URL)
            if (const char* relative =
                    svn_uri_skip_ancestor(info->repos_root_URL, entry.Url.c_str(), scratch))
                entry.RepositoryPath = "/" + std::string(relative);
        entry.Revision = info->rev;
        entry.Kind = FromSvnNodeKind(info->kind);
        entry.Size = info->size == SVN_INVALID_FILESIZE ? -1 : info->size;
        entry.LastChangedRevision = info->last_changed_rev;
        entry.LastChangedDate = FromAprTime(info->last_changed_date);
        entry.LastChangedAuthor = CopyString(info->last_changed_author);
        state->Entries.push_back(std::move(entry));
        return SVN_NO_ERROR;
    } catch (...) {
        return state->Failure.Capture();
    }
}

svn_error_t* SummaryCallback(const svn_client_diff_summarize_t* diff, void* baton, apr_pool_t* scratch) {
    auto* state = static_cast<SummaryBaton*>(baton);
    try {
        DiffSummaryEntry entry;
        entry.Path = CopyString(diff->path);
        entry.Change = FromSummaryKind(diff->summarize_kind);
        entry.Kind = FromSvnNodeKind(diff->node_kind);
        entry.PropertiesChanged = diff->prop_changed;
        // Places the entry's path below either side's URL. An added or deleted entry gets both
        // URLs too, though it exists on one side only.
        auto below = [&](const std::string& base) {
            return entry.Path.empty()
                       ? base
                       : std::string(svn_path_url_add_component2(base.c_str(), diff->path, scratch));
        };
        entry.FromUrl = below(state->FromUrl);
        entry.ToUrl = below(state->ToUrl);
        state->Entries.push_back(std::move(entry));
        return SVN_NO_ERROR;
    } catch (...) {
        return state->Failure.Capture();
    }
}

} // namespace vantrel::svn::detail
