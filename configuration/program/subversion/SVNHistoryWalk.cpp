// The history walk of the Subversion browser: every folder that was ever a direct child of a
// folder, read from the log in batches, newest first, following the folder back through copies.
#include "configuration/common/ResourceStrings.h"
#include "configuration/program/subversion/SVNRemoteCall.h"
#include "configuration/program/subversion/SVNRepositoryBrowser.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnRemoteSession.h"
#include "platform/svn/SvnUrl.h"

#include <algorithm>
#include <set>

namespace vantrel::setwright {

using configuration::ResourceStrings;

namespace {

// "/a/b" form: one leading '/', none trailing ("/" for the root).
std::string NormalPath(const std::string& path) {
    // The added '/' may double an existing one, so both ends are trimmed afterwards: "branches/"
    // becomes "/branches/" and then "/branches", while "//a" becomes "///a" and then "/a". The
    // size checks keep a lone "/" for the root.
    std::string normal = "/" + path;
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    while (normal.size() > 1 && normal[1] == '/') {
        normal.erase(0, 1);
    }
    return normal;
}

std::string PrefixOf(const std::string& path) {
    // The root already ends in '/'; adding another would give "//", which no changed path starts
    // with.
    return path == "/" ? path : path + "/";
}

bool IsBelowOrAt(const std::string& path, const std::string& folder) {
    // Comparing with the separator included keeps "/branches2" from counting as below "/branches".
    return path == folder || core::StartsWith(path, PrefixOf(folder));
}

} // namespace

std::optional<std::vector<std::string>>
SVNRepositoryBrowser::GetHistoricalChildrenFolders(const std::string& path, std::int64_t startRevision,
                                                   std::int64_t endRevision,
                                                   const SVNBrowserCallback& callback) {
    // Connect comes first because it may replace the stored URL by the repository root, and the
    // root read below must be that one.
    if (!Connect() || !SelectScope() || !OpenSession()) {
        return std::nullopt;
    }
    LoadBracket bracket(*this);
    ResetAbort();
    std::set<std::string> found;
    // Remembered apart from end, which moves down as the walk proceeds and so no longer tells
    // whether the caller set a limit.
    const bool endGiven = endRevision > 0;
    std::int64_t end = endRevision;
    std::string walkPath = NormalPath(path);
    const std::string root = RepositoryUrl();
    std::string url = svn::JoinUrl(root, walkPath);
    try {
        // Held for the whole walk: CallRemote uses m_session as its slot and empties it when
        // stopped, so no other load may touch it meanwhile.
        std::lock_guard session(m_sessionLock);
        OpenRemoteSession(root);
        if (endGiven) {
            // A limit above the newest revision is lowered to it, so the log is not asked for a
            // revision that does not exist: with a limit of 500 and a latest revision of 420 the
            // walk starts at 420.
            end = std::min<std::int64_t>(
                end, CallRemote<svn::RevisionNumber>(
                         m_session, *m_abort, m_running,
                         [](svn::SvnRemoteSession& session) { return session.GetLatestRevision(); }));
        }
        std::string prefix = PrefixOf(walkPath);
        // The prefixes the folder had before each copy was followed, that is, its later locations.
        std::vector<std::string> copyPrefixes;
        // An empty range, such as start 50 with end 40, asks the server nothing and returns an
        // empty list.
        bool done = endGiven && startRevision > end;
        while (!done && !CancelRequested()) {
            svn::LogOptions options;
            options.Limit = m_logBatchSize;
            options.ChangedPaths = true;
            options.RevisionProperties = {};
            // The range runs downwards, so entries arrive newest first. Head is used only for the
            // first batch of a walk without a limit; afterwards end holds a number. The lower
            // bound is at least 1 because revision 0 has no changes.
            const svn::RevisionRange range{end > 0 ? svn::Revision::Number(end) : svn::Revision::Head(),
                                           svn::Revision::Number(std::max<std::int64_t>(startRevision, 1))};
            // The request captures its values by copy: after a stop its thread may still be
            // running when this method has returned.
            const auto batch = CallRemote<std::vector<svn::LogEntry>>(
                m_session, *m_abort, m_running,
                [relative = svn::CanonicalRelativePath(walkPath), range, options](
                    svn::SvnRemoteSession& session) { return session.GetLog({relative}, range, options); });
            // Where the walk resumes after following a copy: the copy's source revision, since the
            // old path may be gone in the revisions between it and the copy.
            std::int64_t resumeAt = 0;
            for (const auto& entry : batch) {
                bool child = false;
                for (const auto& changed : entry.ChangedPaths) {
                    // With the prefix "/branches/" this accepts "/branches/b1" but not
                    // "/branches/b1/src", which has a further separator. The size check drops the
                    // folder's own path when the folder is the root.
                    if (changed.Path.size() > prefix.size() && core::StartsWith(changed.Path, prefix) &&
                        changed.Path.find('/', prefix.size()) == std::string::npos) {
                        child = true;
                        found.insert(changed.Path);
                        const std::string name = changed.Path.substr(prefix.size());
                        for (const auto& copyPrefix : copyPrefixes) {
                            // A name found at the copy's source is also recorded under the later
                            // locations: "/old/b1" adds "/branches/b1" when "/branches" was copied
                            // from "/old".
                            found.insert(copyPrefix + name);
                        }
                    }
                }
                if (child) {
                    continue;
                }
                for (const auto& changed : entry.ChangedPaths) {
                    // The folder (or one above it) came here by a copy: before it, its children
                    // lived below the copy's source.
                    if (changed.IsCopy() && changed.Action != svn::ChangeAction::Delete &&
                        IsBelowOrAt(walkPath, changed.Path)) {
                        copyPrefixes.push_back(prefix);
                        // Only the copied part of the path is exchanged: for "/proj/trunk", a copy
                        // of "/old" to "/proj" gives "/old/trunk". The prefix is saved before this
                        // and rebuilt after it, so the remaining entries are matched against the
                        // new location.
                        walkPath = NormalPath(changed.CopyFromPath + walkPath.substr(changed.Path.size()));
                        prefix = PrefixOf(walkPath);
                        url = svn::JoinUrl(root, walkPath);
                        resumeAt = changed.CopyFromRevision;
                        break;
                    }
                }
            }
            if (batch.empty()) {
                done = true;
            } else {
                const auto& last = batch.back();
                // The next batch starts just below the oldest entry read, so no revision is read
                // twice: after an oldest entry of 120 it starts at 119, or at 100 if a copy from
                // revision 100 was followed.
                end = last.Revision - 1;
                if (resumeAt > 0) {
                    end = std::min(end, resumeAt);
                }
                // The folder's history starts where it was added without a copy.
                done = std::any_of(last.ChangedPaths.begin(), last.ChangedPaths.end(),
                                   [&](const svn::ChangedPath& changed) {
                                       // Only the oldest entry of the batch is tested; a copied
                                       // folder does not end the walk, since its history goes on
                                       // at the source.
                                       return changed.Path == walkPath && !changed.IsCopy() &&
                                              (changed.Action == svn::ChangeAction::Add ||
                                               changed.Action == svn::ChangeAction::Replace);
                                   });
            }
            // The test for zero is needed even when startRevision is 0: an end of 0 would be taken
            // as head in the next round and start the walk again from the top.
            if (end < startRevision || end <= 0) {
                done = true;
            }
            if (callback) {
                // The callback runs with the session lock held and gets a sorted list of its own,
                // without duplicates.
                callback(end, std::vector<std::string>(found.begin(), found.end()));
            }
        }
    } catch (const svn::SvnCancelledException&) {
        // Stopped by the user: what was found so far is the answer.
    } catch (const svn::SvnNotFoundException&) {
        // end has moved with the walk, so the message names the revision reached, not necessarily
        // the one the caller gave.
        SetErrorMessage(core::RedactSecrets(
            endGiven ? ResourceStrings::Format(PathNotFoundAtMessage, {std::to_string(end)})
                     : ResourceStrings::Format(PathNotFoundMessage, {url})));
        return std::nullopt;
    } catch (const std::exception& error) {
        // A stop can also surface as another kind of error, for instance from a request that was
        // just failing; it still counts as a cancelled walk and keeps its result.
        if (CancelRequested()) {
            return std::vector<std::string>(found.begin(), found.end());
        }
        SetErrorMessage(core::RedactSecrets(ResourceStrings::Format(WalkFailedMessage, {url, error.what()})));
        return std::nullopt;
    }
    return std::vector<std::string>(found.begin(), found.end());
}

} // namespace vantrel::setwright
