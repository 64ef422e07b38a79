// The analysis's repository reads: each passes the endpoint's throttle, is counted and timed.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNProvider.h"

#include <map>

namespace vantrel::converters::subversion {

namespace {

// Adds the time of a read to its counter however the read ends.
class Timed {
public:
    // The call is counted before the read starts, so a read that throws counts too. Both arguments
    // are held or changed by reference, and the time counter must outlive this object.
    Timed(std::int64_t& calls, std::chrono::steady_clock::duration& time)
        : m_time(time), m_start(std::chrono::steady_clock::now()) {
        ++calls;
    }
    ~Timed() { m_time += std::chrono::steady_clock::now() - m_start; }

private:
    std::chrono::steady_clock::duration& m_time;
    std::chrono::steady_clock::time_point m_start;
};

// Any negative number means the head; 0 is passed on as revision 0, not as the head.
svn::Revision At(int revision) {
    return revision < 0 ? svn::Revision::Head() : svn::Revision::Number(revision);
}

} // namespace

// A failure leaves as the client's exception, not as false: ConfirmScanPaths relies on catching
// the not-found one. `entries` is assigned only after the read succeeds, so a throw leaves its
// former contents.
bool SVNAnalysisEngine::SvnGetLog(const std::string& path, const svn::LogOptions& options,
                                  std::vector<svn::LogEntry>& entries) {
    // Comes before the timer is made, so a wait in the throttle is not counted as log time.
    m_provider.ThrottleRequest();
    Timed timed(m_statistics.LogCalls, m_statistics.LogTime);
    entries = m_provider.Client()->GetLog(UrlOf(path), options);
    return true;
}

bool SVNAnalysisEngine::SvnGetList(const std::string& path, int revision, svn::Depth depth,
                                   std::vector<ListEntry>& entries, bool createdRevisions) {
    m_provider.ThrottleRequest();
    Timed timed(m_statistics.ListCalls, m_statistics.ListTime);
    svn::ListOptions options;
    options.ListDepth = depth;
    options.AllFields = false;
    options.CreatedRevisions = createdRevisions;
    // The listing arrives entry by entry, so the list is emptied first; if the read throws midway,
    // it holds the entries received up to then.
    entries.clear();
    m_provider.Client()->List(UrlOf(path), At(revision), options, [&](svn::ListEntry&& entry) {
        entries.push_back(ListEntry::From(std::move(entry)));
        return true;
    });
    return true;
}

bool SVNAnalysisEngine::SvnGetInfo(const std::string& path, int revision, svn::InfoEntry& info) {
    m_provider.ThrottleRequest();
    Timed timed(m_statistics.InfoCalls, m_statistics.InfoTime);
    info = m_provider.Client()->GetInfo(UrlOf(path), At(revision));
    return true;
}

bool SVNAnalysisEngine::SvnGetDiffSummary(const std::string& pathA, int revisionA, const std::string& pathB,
                                          int revisionB, std::vector<svn::DiffSummaryEntry>& entries,
                                          bool ignoreAncestry) {
    m_provider.ThrottleRequest();
    // Lives until the method returns, so the sorting out of folder entries below counts as diff
    // time as well.
    Timed timed(m_statistics.DiffCalls, m_statistics.DiffTime);
    svn::DiffSummaryOptions options;
    options.IgnoreAncestry = ignoreAncestry;
    std::vector<svn::DiffSummaryEntry> raw = m_provider.Client()->GetDiffSummary(
        UrlOf(pathA), At(revisionA), UrlOf(pathB), At(revisionB), options);
    // A folder can be reported twice, deleted and added (another ancestry) or changed besides:
    // one of the pair stands for what happened to it.
    std::map<std::string, std::vector<std::size_t>> folders;
    // Only folders are grouped, by exact path; file entries are never marked and pass through as
    // reported.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].Kind == svn::NodeKind::Directory) {
            folders[raw[i].Path].push_back(i);
        }
    }
    // Entries are marked here rather than erased at once, because the grouped indexes refer to
    // positions in `raw` and erasing would shift them.
    std::vector<bool> dropped(raw.size(), false);
    for (const auto& [path, indexes] : folders) {
        if (indexes.size() < 2) {
            continue;
        }
        const auto has = [&](svn::DiffKind kind) {
            for (std::size_t i : indexes) {
                if (raw[i].Change == kind) {
                    return true;
                }
            }
            return false;
        };
        const auto drop = [&](svn::DiffKind kind) {
            for (std::size_t i : indexes) {
                if (raw[i].Change == kind) {
                    dropped[i] = true;
                }
            }
        };
        if (has(svn::DiffKind::Added) && has(svn::DiffKind::Deleted)) {
            drop(svn::DiffKind::Added);
            drop(svn::DiffKind::Deleted);
        } else if (has(svn::DiffKind::Modified)) {
            // With Modified at index 2 and Added at index 5 for one folder, 5 is marked and 2
            // stays to speak for it.
            drop(svn::DiffKind::Added);
            drop(svn::DiffKind::Deleted);
        }
    }
    entries.clear();
    // What is left keeps the order in which the client reported it.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!dropped[i]) {
            entries.push_back(std::move(raw[i]));
        }
    }
    return true;
}

// Here the result is the answer itself, while the other reads return true whenever they return. It
// shares the counter and time of SvnGetInfo, so those figures cover both.
bool SVNAnalysisEngine::NodeExists(const std::string& path, int revision) {
    m_provider.ThrottleRequest();
    Timed timed(m_statistics.InfoCalls, m_statistics.InfoTime);
    return m_provider.Client()->Exists(UrlOf(path), At(revision));
}

bool SVNAnalysisEngine::SvnGetProperty(const std::string& path, int revision, const std::string& name,
                                       svn::Depth depth, std::vector<svn::PropertyValue>& values) {
    m_provider.ThrottleRequest();
    Timed timed(m_statistics.PropertyCalls, m_statistics.PropertyTime);
    // Replaces whatever `values` held, so results of several calls do not add up in one list.
    values = m_provider.Client()->GetProperty(UrlOf(path), At(revision), name, depth);
    return true;
}

} // namespace vantrel::converters::subversion
