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
    m_firstRequested = first;
    m_revisions.clear();
    m_ranges.clear();
    m_entries.clear();
    m_scanLines.clear();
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
    if (end > head) {
        end = head;
    }
    first = std::max(first, 1);
    if (!m_optimizeFolderScan) {
        for (int revision = first; revision <= (end == 0 ? head : end); ++revision) {
            m_revisions.push_back(revision);
        }
        m_scanLines.emplace_back("/", first);
        CutIntoRanges();
        return;
    }
    if (end != 0 && first > end) {
        return;
    }
    std::vector<std::string> paths = ScanPaths();
    ConfirmScanPaths(paths, end);
    for (const std::string& path : paths) {
        ScanPath(path, first, end == 0 ? head : end);
    }
    // Kept for the whole run: a sorted array costs a tenth of a tree's nodes per revision.
    std::sort(m_revisions.begin(), m_revisions.end());
    m_revisions.erase(std::unique(m_revisions.begin(), m_revisions.end()), m_revisions.end());
    m_revisions.shrink_to_fit();
    CutIntoRanges();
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

void SVNAnalysisEngine::ScanPath(const std::string& path, int first, int end) {
    const int oldest = std::max(first, 1);
    int youngest = end;
    svn::Revision peg = svn::Revision::Number(end);
    bool readPage = false;
    // The set holds every revision from `reached` on that changes the path or what lies below it.
    int reached = end + 1;
    struct Line {
        ~Line() {
            if (Known) {
                Lines.emplace_back(Path, Reached);
            }
        }
        std::vector<std::pair<std::string, int>>& Lines;
        const std::string& Path;
        const int& Reached;
        bool Known = true;
    } line{m_scanLines, path, reached};
    while (youngest >= oldest) {
        svn::LogOptions options;
        options.Peg = peg;
        options.Ranges = {{svn::Revision::Number(youngest), svn::Revision::Number(oldest)}};
        options.Limit = m_prefetchSize;
        options.StrictNodeHistory = true;
        options.RevisionProperties = {};
        std::vector<svn::LogEntry> page;
        try {
            SvnGetLog(path, options, page);
        } catch (const svn::SvnNotFoundException& failure) {
            const std::string text = "The history of " + path + " ends: " + failure.what();
            TraceManager::TraceWarning(text);
            line.Known = false;
            return;
        } catch (const svn::SvnUnrelatedResourcesException&) {
            if (readPage) {
                return; // the node's line ended in the pages read before
            }
            throw;
        }
        if (page.empty()) {
            return;
        }
        readPage = true;
        int lowest = youngest;
        for (const svn::LogEntry& entry : page) {
            const int revision = static_cast<int>(entry.Revision);
            lowest = std::min(lowest, revision);
            reached = std::max(std::min(reached, revision), oldest);
            if (revision >= first) {
                m_revisions.push_back(revision);
            }
        }
        if (static_cast<int>(page.size()) >= m_prefetchSize) {
            youngest = lowest - 1;
            continue;
        }
        // The path's history ends in this page: a copy of the same path (a restore of its own
        // older revision) carries it on.
        svn::LogOptions one;
        one.Peg = svn::Revision::Number(lowest);
        one.Ranges = {{svn::Revision::Number(lowest), svn::Revision::Number(lowest)}};
        one.Limit = 1;
        one.ChangedPaths = true;
        one.RevisionProperties = {};
        std::vector<svn::LogEntry> start;
        SvnGetLog(path, one, start);
        // The record of the path itself, or of the deepest folder above it, in that revision.
        const svn::ChangedPath* record = nullptr;
        for (const svn::LogEntry& entry : start) {
            for (const svn::ChangedPath& change : entry.ChangedPaths) {
                if ((change.Path == path || m_matcher.IsBelow(path, change.Path) || change.Path == "/") &&
                    (!record || change.Path.size() > record->Path.size())) {
                    record = &change;
                }
            }
        }
        if (!record ||
            (record->Action != svn::ChangeAction::Add && record->Action != svn::ChangeAction::Replace)) {
            return;
        }
        const std::string source =
            record->IsCopy()
                ? record->CopyFromPath + path.substr(record->Path == "/" ? 0 : record->Path.size())
                : "";
        if (record->IsCopy() && source == path && record->CopyFromRevision > 0) {
            const int copied = static_cast<int>(record->CopyFromRevision);
            // The revisions in between (the deletion among them) belong to the path too, but
            // never those below the first: they were analysed already, or lie before the start.
            for (int revision = lowest; revision > copied; --revision) {
                if (revision >= first) {
                    m_revisions.push_back(revision);
                }
            }
            reached = std::max(copied + 1, oldest);
            youngest = copied;
            peg = svn::Revision::Number(copied);
        } else if (record->Action == svn::ChangeAction::Replace && lowest > 1) {
            // Replaced (itself or with a folder above it): the node before had this path too.
            youngest = lowest - 1;
            peg = svn::Revision::Number(lowest - 1);
        } else {
            return;
        }
        readPage = false;
    }
    // Every page was full down to the oldest revision asked for.
    reached = oldest;
}

void SVNAnalysisEngine::CutIntoRanges() {
    int start = -1;
    int last = -1;
    for (const int revision : m_revisions) {
        if (start >= 0 && revision == last + 1 && revision - start + 1 <= m_prefetchSize) {
            last = revision;
            continue;
        }
        if (start >= 0) {
            m_ranges.emplace_back(last, start);
        }
        start = last = revision;
    }
    if (start >= 0) {
        m_ranges.emplace_back(last, start);
    }
}

std::optional<svn::LogEntry> SVNAnalysisEngine::NextLogEntry() {
    if (m_entries.empty() && !m_ranges.empty()) {
        const auto fetching = std::chrono::steady_clock::now();
        const auto [youngest, oldest] = m_ranges.front();
        m_ranges.pop_front();
        svn::LogOptions options;
        options.Peg = svn::Revision::Number(youngest);
        options.Ranges = {{svn::Revision::Number(oldest), svn::Revision::Number(youngest)}};
        options.ChangedPaths = true;
        std::vector<svn::LogEntry> entries;
        SvnGetLog("/", options, entries);
        const std::string range = std::to_string(youngest) + "-" + std::to_string(oldest);
        if (entries.empty()) {
            throw MigrationException("The log of the revisions " + range + " of " + m_provider.Server() +
                                     " came back empty.");
        }
        std::set<int> returned;
        for (const svn::LogEntry& entry : entries) {
            returned.insert(static_cast<int>(entry.Revision));
        }
        for (auto it = std::lower_bound(m_revisions.begin(), m_revisions.end(), oldest);
             it != m_revisions.end() && *it <= youngest; ++it) {
            if (!returned.count(*it)) {
                // Never pass over a revision: its changes would be missing from the target.
                throw MigrationException("The log of the revisions " + range + " of " + m_provider.Server() +
                                         " did not return revision " + std::to_string(*it) + ".");
            }
        }
        std::sort(entries.begin(), entries.end(),
                  [](const svn::LogEntry& a, const svn::LogEntry& b) { return a.Revision < b.Revision; });
        for (svn::LogEntry& entry : entries) {
            if (std::binary_search(m_revisions.begin(), m_revisions.end(),
                                   static_cast<int>(entry.Revision))) {
                m_entries.push_back(std::move(entry));
            }
        }
        m_statistics.FetchTime += std::chrono::steady_clock::now() - fetching;
    }
    if (m_entries.empty()) {
        return std::nullopt;
    }
    svn::LogEntry entry = std::move(m_entries.front());
    m_entries.pop_front();
    PrefetchItemTypes(entry);
    return entry;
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
