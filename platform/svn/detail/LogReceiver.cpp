/*
 * Turns the log entries libsvn reports into LogEntry values and hands them to the baton's
 * receiver. LogCallback runs once per entry: it drops end markers, asks for cancellation, has
 * CopyLogEntry make the copy and passes it on. A receiver that returns false, or an exception,
 * goes back to libsvn through the baton's Failure, so the log run ends there.
 */
#include "platform/svn/detail/LogReceiver.h"

#include "platform/svn/detail/Conversions.h"

#include <svn_props.h>

#include <apr_hash.h>

#include <algorithm>
#include <cstring>

namespace vantrel::svn::detail {

LogEntry CopyLogEntry(const svn_log_entry_t* entry, apr_pool_t* scratch) {
    LogEntry result;
    result.Revision = entry->revision;
    result.HasChildren = entry->has_children;
    if (entry->revprops) {
        for (apr_hash_index_t* hi = apr_hash_first(scratch, entry->revprops); hi; hi = apr_hash_next(hi)) {
            const char* name = static_cast<const char*>(apr_hash_this_key(hi));
            const auto* value = static_cast<const svn_string_t*>(apr_hash_this_val(hi));
            // Author, date and message get fields of their own and stay out of RevisionProperties,
            // so that map holds just the remaining properties. A date property without a value
            // leaves Date empty.
            if (std::strcmp(name, SVN_PROP_REVISION_AUTHOR) == 0)
                result.Author = CopyString(value);
            else if (std::strcmp(name, SVN_PROP_REVISION_DATE) == 0)
                result.Date = value ? ParseSvnDate(value->data, scratch) : std::nullopt;
            else if (std::strcmp(name, SVN_PROP_REVISION_LOG) == 0)
                result.Message = CopyString(value);
            else
                result.RevisionProperties.emplace(name, CopyString(value));
        }
    }
    if (entry->changed_paths2) {
        result.ChangedPaths.reserve(apr_hash_count(entry->changed_paths2));
        for (apr_hash_index_t* hi = apr_hash_first(scratch, entry->changed_paths2); hi;
             hi = apr_hash_next(hi)) {
            const char* path = static_cast<const char*>(apr_hash_this_key(hi));
            const auto* change = static_cast<const svn_log_changed_path2_t*>(apr_hash_this_val(hi));
            ChangedPath& changed = result.ChangedPaths.emplace_back();
            changed.Path = path;
            changed.Action = FromSvnAction(change->action);
            changed.CopyFromPath = CopyString(change->copyfrom_path);
            // The copy-from revision counts only together with a copy-from path; without one it
            // becomes InvalidRevision, whatever libsvn left in the field.
            changed.CopyFromRevision = change->copyfrom_path ? change->copyfrom_rev : InvalidRevision;
            changed.Kind = FromSvnNodeKind(change->node_kind);
            // Unknown is not turned into false here: PropertiesModified then keeps its initial
            // value.
            if (change->props_modified != svn_tristate_unknown)
                changed.PropertiesModified = change->props_modified == svn_tristate_true;
        }
        // libsvn hands the paths in hash order; callers rely on a folder preceding its children.
        std::sort(
            result.ChangedPaths.begin(), result.ChangedPaths.end(),
            [](const ChangedPath& a, const ChangedPath& b) { return RepositoryPathLess(a.Path, b.Path); });
    }
    return result;
}

svn_error_t* LogCallback(void* baton, svn_log_entry_t* entry, apr_pool_t* pool) {
    auto* state = static_cast<LogBaton*>(baton);
    try {
        // The end of a run of merged revisions carries no revision; it is not an entry.
        if (!SVN_IS_VALID_REVNUM(entry->revision))
            return SVN_NO_ERROR;
        // Comes before the copy, so a cancelled run does no work on this entry; SVN_ERR returns
        // the cancel error to libsvn at once.
        if (state->Cancel)
            SVN_ERR(state->Cancel(state->CancelBaton));
        if (!state->Receiver(CopyLogEntry(entry, pool)))
            return state->Failure.Stop();
        return SVN_NO_ERROR;
    } catch (...) {
        return state->Failure.Capture();
    }
}

} // namespace vantrel::svn::detail
