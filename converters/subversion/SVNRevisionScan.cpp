// The revision scan: which revisions to analyse, cut into ranges, and their log entries in turn.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "converters/subversion/detail/RepositoryPaths.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::subversion {

using toolkit::MigrationException;
using toolkit::TraceManager;

namespace {

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string SVNAnalysisEngine::UrlOf(const std::string& path) const {
    return m_provider.BuildItemUri(path.empty() || path == "/" ? std::string() : path);
}

int SVNAnalysisEngine::HeadRevision() {
    return static_cast<int>(m_provider.Client()->GetHeadRevision(UrlOf("/")));
}

void SVNAnalysisEngine::CollectRevisions(int first, int end) {
    m_readAhead.reset();
    m_firstRequested = first;
    m_lines.clear();
    m_entries.clear();
    m_externalsAhead.clear();
    m_scanLines.clear();
    m_setCount = m_setFirst = m_setLast = 0;
    m_nextPage = 1;
    m_lastRevision = 0;
    m_readRoot = false;
    const int head = HeadRevision();
    if (first > head) {
        const int mark = first - 1;
        // A configured start above the head waits for its revisions; a stored mark above the head
        // means another repository, or one restored from an older dump: analysing nothing and
        // reporting success would hide it.
        if (mark > head && mark > m_startingChangeset - 1) {
            throw MigrationException("The session has analysed up to revision " + std::to_string(mark) +
                                     ", but the head revision of " + m_provider.Server() + " is " +
                                     std::to_string(head) +
                                     ": the repository is not the one migrated before, or it was restored "
                                     "from an older copy.");
        }
        return;
    }
    if (end > head || end == 0) {
        end = head;
    }
    first = std::max(first, 1);
    if (first > end) {
        return;
    }
    m_nextPage = first;
    m_lastRevision = end;
    if (!m_optimizeFolderScan) {
        TracePath("/", first, end);
        return;
    }
    std::vector<std::string> paths = ScanPaths();
    ConfirmScanPaths(paths, end);
    for (const std::string& path : paths) {
        TracePath(path, first, end);
    }
}

std::vector<std::string> SVNAnalysisEngine::ScanPaths() const {
    std::vector<std::string> candidates;
    for (const auto& mapping : Session()->Mappings()) {
        if (!mapping.Cloak && !mapping.Source.empty()) {
            candidates.push_back(WithoutTrailingSeparator(mapping.Source));
        }
    }
    for (const std::string& folder : m_tagFolders) {
        candidates.push_back(WithoutTrailingSeparator(folder));
    }
    std::vector<std::string> paths;
    for (const std::string& path : candidates) {
        const bool nested = std::any_of(candidates.begin(), candidates.end(), [&](const std::string& other) {
            return other != path && (other == "/" || m_matcher.IsBelow(path, other));
        });
        if (!nested && std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(path);
        }
    }
    return paths;
}

void SVNAnalysisEngine::ConfirmScanPaths(std::vector<std::string>& paths, int end) {
    std::set<std::string> confirmed;
    for (bool again = true; again;) {
        again = false;
        for (const std::string& path : paths) {
            if (confirmed.count(path)) {
                continue;
            }
            svn::LogOptions options;
            options.Limit = 1;
            options.RevisionProperties = {};
            if (end != 0) {
                options.Peg = svn::Revision::Number(end);
            }
            std::vector<svn::LogEntry> entries;
            try {
                SvnGetLog(path, options, entries);
                confirmed.insert(path);
            } catch (const svn::SvnNotFoundException& failure) {
                if (path == "/") {
                    // The root has no parent to fall back on.
                    throw MigrationException("The Subversion repository " + m_provider.Server() +
                                                 " has no root folder to scan: " + failure.what(),
                                             std::current_exception());
                }
                const std::string parent = detail::ParentOf(path);
                TraceManager::TraceInformation("The mapped path " + path +
                                               " does not exist at the end revision; " + parent +
                                               " is scanned instead.");
                const auto covered = [&](const std::string& other) {
                    return other == parent || parent == "/" || m_matcher.IsBelow(other, parent);
                };
                paths.erase(std::remove_if(paths.begin(), paths.end(), covered), paths.end());
                for (auto it = confirmed.begin(); it != confirmed.end();) {
                    it = covered(*it) ? confirmed.erase(it) : std::next(it);
                }
                paths.push_back(parent);
                again = true;
                break;
            }
        }
    }
}

void SVNAnalysisEngine::TracePath(const std::string& path, int first, int end) {
    if (path == "/") {
        // Every revision changes the root.
        m_lines.push_back({path, first, end, true, false});
        m_scanLines.emplace_back(path, first);
        return;
    }
    // The set holds every revision from `reached` on that changes the path or what lies below it.
    int reached = end;
    for (int peg = end; peg >= first;) {
        int start = 0;
        try {
            // The youngest segment lies at the path and starts where its node line does: the
            // path's add, or the copy that made it (itself or a folder above it).
            const auto segments = m_provider.Client()->GetLocationSegments(UrlOf(path), peg, 0);
            start = segments.empty() ? peg : static_cast<int>(segments.front().RangeStart);
        } catch (const svn::SvnNotFoundException& failure) {
            TraceManager::TraceWarning("The history of " + path + " ends: " + failure.what());
            return;
        }
        // Resumed inside the line, its first revision is one like any other.
        m_lines.push_back({path, std::max(start, first), peg, false, start >= first});
        reached = std::max(start, first);
        if (start <= first) {
            break;
        }
        // A copy of the same path (a restore of its own older revision) carries the history on,
        // and so does a replace.
        svn::LogOptions one;
        one.Peg = svn::Revision::Number(start);
        one.Ranges = {{svn::Revision::Number(start), svn::Revision::Number(start)}};
        one.Limit = 1;
        one.ChangedPaths = true;
        one.RevisionProperties = {};
        std::vector<svn::LogEntry> entries;
        SvnGetLog("/", one, entries);
        // The record of the path itself, or of the deepest folder above it, in that revision.
        const svn::ChangedPath* record = nullptr;
        for (const svn::LogEntry& entry : entries) {
            for (const svn::ChangedPath& change : entry.ChangedPaths) {
                if ((change.Path == path || m_matcher.IsBelow(path, change.Path) || change.Path == "/") &&
                    (!record || change.Path.size() > record->Path.size())) {
                    record = &change;
                }
            }
        }
        if (!record ||
            (record->Action != svn::ChangeAction::Add && record->Action != svn::ChangeAction::Replace)) {
            break;
        }
        const std::string source =
            record->IsCopy()
                ? record->CopyFromPath + path.substr(record->Path == "/" ? 0 : record->Path.size())
                : "";
        if (record->IsCopy() && source == path && record->CopyFromRevision > 0) {
            const int copied = static_cast<int>(record->CopyFromRevision);
            // The revisions in between (the deletion among them) belong to the path too, but
            // never those below the first: they were analysed already, or lie before the start.
            m_lines.push_back({path, std::max(copied + 1, first), start, true, false});
            reached = std::max(copied + 1, first);
            peg = copied;
        } else if (record->Action == svn::ChangeAction::Replace && start > 1) {
            // Replaced (itself or with a folder above it): the node before had this path too.
            peg = start - 1;
        } else {
            break;
        }
        if (peg < first) {
            reached = first;
        }
    }
    m_scanLines.emplace_back(path, reached);
}

bool SVNAnalysisEngine::IsRelevant(const svn::LogEntry& entry) {
    std::string tag, rest;
    for (const svn::ChangedPath& change : EffectiveChangedPaths(entry)) {
        if (IsMapped(change.Path) || SplitBranchPath(change.Path, tag, rest)) {
            return true;
        }
    }
    return false;
}

} // namespace vantrel::converters::subversion
