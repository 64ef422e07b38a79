// The paged pass: the log entries of the revision set, read once, a page at a time, oldest first.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNExternalsFile.h"
#include "converters/subversion/SVNProvider.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <map>

namespace vantrel::converters::subversion {

using toolkit::MigrationException;

namespace {

// The character after the folder has to be a slash, so "/trunk" takes in "/trunk/a" but not
// "/trunk2/a". The root needs its own case: its slash is already its last character, and in "/a"
// the next one is a letter.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) &&
           (path.size() == folder.size() || folder == "/" || path[folder.size()] == '/');
}

std::string RangeText(int youngest, int oldest) {
    return std::to_string(youngest) + "-" + std::to_string(oldest);
}

} // namespace

// Hands out the entries one by one from m_entries and refills that queue from the page reader when
// it runs dry. The loop goes on after a page without entries, since a page can hold no revision of
// the set, and ends when the reader has no more pages.
std::optional<svn::LogEntry> SVNAnalysisEngine::NextLogEntry() {
    // ReadPage moves m_nextPage when it reads a page, not when the page is taken here. A last page
    // may therefore still be waiting when m_nextPage is past the end, so an existing reader is
    // asked first.
    while (m_entries.empty() && (m_readAhead || m_nextPage <= m_lastRevision)) {
        if (!m_readAhead) {
            const std::string session = Session()->Id();
            m_readAhead = std::make_unique<detail::ReadAhead<Page>>(
                [this, session](Page& page) {
                    const toolkit::TraceManager::SessionScope scope(session);
                    return ReadPage(page);
                },
                1, [this] { m_provider.ReleaseClient(); });
        }
        const auto fetching = std::chrono::steady_clock::now();
        std::optional<Page> page;
        try {
            page = m_readAhead->Take();
        } catch (...) {
            // A failed page ends the pass: with the reader gone and m_nextPage past the end, a
            // later call returns nothing instead of going on behind the gap.
            m_readAhead.reset();
            m_nextPage = m_lastRevision + 1;
            throw;
        }
        m_statistics.FetchTime += std::chrono::steady_clock::now() - fetching;
        if (!page) {
            m_readAhead.reset();
            break;
        }
        // The reading code counts into the page it fills, and the totals are brought up to date
        // here, when the page is taken. FetchTime is the wait in Take, LogTime the time spent in
        // the log calls themselves.
        m_statistics.LogCalls += page->LogCalls;
        m_statistics.LogTime += page->LogTime;
        m_statistics.PropertyCalls += page->PropertyCalls;
        m_statistics.PropertyTime += page->PropertyTime;
        for (auto& [key, definition] : page->Externals) {
            m_externalsAhead.insert_or_assign(std::move(key), std::move(definition));
        }
        for (svn::LogEntry& entry : page->Entries) {
            const int revision = static_cast<int>(entry.Revision);
            // The first entry of the whole pass sets m_setFirst and each later one moves
            // m_setLast, which gives the right bounds because the entries of a page are in
            // ascending order.
            m_setFirst = m_setCount == 0 ? revision : m_setFirst;
            m_setLast = revision;
            ++m_setCount;
            m_entries.push_back(std::move(entry));
        }
    }
    if (m_entries.empty()) {
        return std::nullopt;
    }
    svn::LogEntry entry = std::move(m_entries.front());
    m_entries.pop_front();
    // What this revision may still ask for: its own and the one before.
    for (auto it = m_externalsAhead.begin(); it != m_externalsAhead.end();) {
        // Handing out revision 40 drops the definitions at 38 and below and keeps those at 39, 40
        // and above. This relies on the entries coming oldest first: an older one handed out later
        // would find its definitions gone.
        it = it->first.second < entry.Revision - 1 ? m_externalsAhead.erase(it) : std::next(it);
    }
    PrefetchItemTypes(entry);
    return entry;
}

// The throttle comes before the clock starts, so its wait is not part of LogTime. A call that
// fails is still counted and timed before the exception goes on.
void SVNAnalysisEngine::ReadLog(const std::string& path, const svn::LogOptions& options,
                                std::vector<svn::LogEntry>& entries, Page& page) {
    m_provider.ThrottleRequest();
    ++page.LogCalls;
    const auto started = std::chrono::steady_clock::now();
    try {
        entries = m_provider.Client()->GetLog(UrlOf(path), options);
    } catch (...) {
        page.LogTime += std::chrono::steady_clock::now() - started;
        throw;
    }
    page.LogTime += std::chrono::steady_clock::now() - started;
}

// Picks the set's revisions out of a root log. For a line over 10 to 20 with the path "/trunk",
// revision 15 belongs if it changed "/trunk/a", but not if it changed only "/trunk2/a". With
// Starts set, revision 10 belongs whatever it changed.
bool SVNAnalysisEngine::InRevisionSet(const svn::LogEntry& entry) const {
    const int revision = static_cast<int>(entry.Revision);
    for (const HistoryLine& line : m_lines) {
        if (revision < line.From || revision > line.To) {
            continue;
        }
        if (line.Every || (line.Starts && revision == line.From)) {
            return true;
        }
        for (const svn::ChangedPath& change : entry.ChangedPaths) {
            if (AtOrBelow(change.Path, line.Path)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<svn::LogEntry> SVNAnalysisEngine::ReadRootLog(int oldest, int youngest, Page& page) {
    if (m_pageObserver) {
        m_pageObserver({{"/"}, youngest, oldest});
    }
    svn::LogOptions options;
    options.Peg = svn::Revision::Number(youngest);
    options.Ranges = {{svn::Revision::Number(oldest), svn::Revision::Number(youngest)}};
    options.ChangedPaths = true;
    std::vector<svn::LogEntry> entries;
    ReadLog("/", options, entries, page);
    if (entries.empty()) {
        throw MigrationException("The log of the revisions " + RangeText(youngest, oldest) + " of " +
                                 m_provider.Server() + " came back empty.");
    }
    // The check below walks upwards from the oldest revision, so it needs ascending order whatever
    // order the entries came in.
    std::sort(entries.begin(), entries.end(),
              [](const svn::LogEntry& a, const svn::LogEntry& b) { return a.Revision < b.Revision; });
    // The root's log holds every revision: one missing would be missing from the target.
    int expected = oldest;
    for (const svn::LogEntry& entry : entries) {
        // For 11 to 20 with 14 missing, entry 15 meets an expected 14 and the error names 14. A
        // revision returned twice fails here too, as the second one is below the expected number.
        if (entry.Revision != expected) {
            throw MigrationException("The log of the revisions " + RangeText(youngest, oldest) + " of " +
                                     m_provider.Server() + " did not return revision " +
                                     std::to_string(expected) + ".");
        }
        ++expected;
    }
    // Catches a gap at the end, which the loop can't see: if 11 to 20 stops at 18, expected is 19
    // and not 21.
    if (expected != youngest + 1) {
        throw MigrationException("The log of the revisions " + RangeText(youngest, oldest) + " of " +
                                 m_provider.Server() + " did not return revision " +
                                 std::to_string(expected) + ".");
    }
    return entries;
}

// Reads the next page into the given object and returns false once no line reaches m_nextPage or
// beyond. Its entries end up in ascending order without duplicates, which NextLogEntry depends on.
bool SVNAnalysisEngine::ReadPage(Page& page) {
    // A page begins where a line does: revisions no line holds are never read.
    int oldest = m_lastRevision + 1;
    for (const HistoryLine& line : m_lines) {
        // With lines over 5 to 10 and 40 to 60 and m_nextPage at 11, the first is passed over and
        // the page begins at 40.
        if (line.To >= m_nextPage) {
            oldest = std::min(oldest, std::max(line.From, m_nextPage));
        }
    }
    if (oldest > m_lastRevision) {
        m_nextPage = oldest;
        return false;
    }
    // With a page size of 100 and a last revision of 130, a page from 40 ends at 130, not 139.
    const int youngest = std::min(m_lastRevision, oldest + m_prefetchSize - 1);
    m_nextPage = youngest + 1;

    // The parts of the lines in the page, the scan paths of equal parts read together.
    std::map<std::pair<int, int>, std::vector<std::string>> parts;
    bool onlyEvery = true;
    for (const HistoryLine& line : m_lines) {
        // Clipping to the page can make ranges equal: in a page from 40 to 139, lines over 30 to
        // 80 and 40 to 80 both become 40 to 80 and share one log call.
        const int from = std::max(line.From, oldest);
        const int to = std::min(line.To, youngest);
        if (from > to) {
            continue;
        }
        if (line.Every) {
            parts[{from, to}].push_back("/");
        } else {
            onlyEvery = false;
            parts[{from, to}].push_back(line.Path);
        }
    }
    std::vector<svn::LogEntry>& entries = page.Entries;
    // m_readRoot was decided by the page before. The root's log also brings revisions between the
    // lines and changes elsewhere, so its entries have to pass InRevisionSet.
    if (m_readRoot || onlyEvery) {
        for (svn::LogEntry& entry : ReadRootLog(oldest, youngest, page)) {
            if (InRevisionSet(entry)) {
                entries.push_back(std::move(entry));
            }
        }
    } else {
        for (const auto& [range, paths] : parts) {
            const auto [from, to] = range;
            // The root takes in the other paths of the same range, so one root log replaces them.
            // No filter is needed, because the line behind the "/" holds every revision of the
            // range.
            if (std::find(paths.begin(), paths.end(), "/") != paths.end()) {
                for (svn::LogEntry& entry : ReadRootLog(from, to, page)) {
                    entries.push_back(std::move(entry));
                }
                continue;
            }
            if (m_pageObserver) {
                m_pageObserver({paths, to, from});
            }
            svn::LogOptions options;
            options.Peg = svn::Revision::Number(to);
            options.Ranges = {{svn::Revision::Number(from), svn::Revision::Number(to)}};
            options.ChangedPaths = true;
            // Keeps the log from following a path back across the copy that created it, into the
            // history of the copy's source.
            options.StrictNodeHistory = true;
            for (const std::string& path : paths) {
                // The paths are relative to the root URL the log is asked for, so "/trunk" is
                // passed as "trunk".
                options.Paths.push_back(path.substr(1));
            }
            std::vector<svn::LogEntry> read;
            ReadLog("/", options, read, page);
            for (svn::LogEntry& entry : read) {
                if (entry.Revision < from || entry.Revision > to) {
                    throw MigrationException("The log of " + paths.front() + " over the revisions " +
                                             RangeText(to, from) + " of " + m_provider.Server() +
                                             " returned revision " + std::to_string(entry.Revision) + ".");
                }
                entries.push_back(std::move(entry));
            }
        }
        // Overlapping ranges can return one revision twice, such as 70 from both 40 to 80 and 60
        // to 139. Sorting has to come first, since std::unique drops equal neighbours only.
        std::sort(entries.begin(), entries.end(),
                  [](const svn::LogEntry& a, const svn::LogEntry& b) { return a.Revision < b.Revision; });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const svn::LogEntry& a, const svn::LogEntry& b) {
                                      return a.Revision == b.Revision;
                                  }),
                      entries.end());
    }
    // The root's log reads every revision's changes; a path's own reads only its revisions' but
    // walks the path's history besides, about half as much again: the root's pays for the next
    // page where two of three revisions of this one belonged to the set.
    m_readRoot = 3 * static_cast<long>(entries.size()) >= 2L * (youngest - oldest + 1);
    ReadExternalsAhead(page);
    return true;
}

// Fetches the externals definitions of modified folders along with the page, keyed by path and
// revision. Runs after the entries are filtered, so no property is read for a revision outside the
// set.
void SVNAnalysisEngine::ReadExternalsAhead(Page& page) {
    if (!SVNExternalsFile::IsFileMode(m_externalsHandler)) {
        return;
    }
    for (const svn::LogEntry& entry : page.Entries) {
        for (const svn::ChangedPath& change : entry.ChangedPaths) {
            if (change.Kind != svn::NodeKind::Directory || change.Action != svn::ChangeAction::Modify ||
                change.PropertiesModified == false) {
                continue;
            }
            // Both sides of the change are read, the revision and the one before it, which are the
            // two that NextLogEntry keeps for an entry. For revision 1 the earlier side would be 0
            // and is skipped.
            for (const int revision :
                 {static_cast<int>(entry.Revision), static_cast<int>(entry.Revision) - 1}) {
                if (revision < 1) {
                    continue;
                }
                std::vector<svn::PropertyValue> values;
                ++page.PropertyCalls;
                const auto started = std::chrono::steady_clock::now();
                try {
                    m_provider.ThrottleRequest();
                    values =
                        m_provider.Client()->GetProperty(UrlOf(change.Path), svn::Revision::Number(revision),
                                                         SVNExternalsFile::PropertyName, svn::Depth::Empty);
                    // An empty definition is stored as well, so the key records that this revision
                    // was read and had no single value.
                    page.Externals.push_back(
                        {{change.Path, revision},
                         values.size() == 1 ? std::optional(values.front().Value) : std::nullopt});
                } catch (const svn::SvnNotFoundException&) {
                    // Not there at that revision: no definition.
                    page.Externals.push_back({{change.Path, revision}, std::nullopt});
                } catch (...) {
                    // Any other failure is the classification's own read to meet, in its turn.
                    page.PropertyTime += std::chrono::steady_clock::now() - started;
                    // Gives up the rest of the page's definitions but keeps those already read;
                    // ReadPage still delivers the page.
                    return;
                }
                page.PropertyTime += std::chrono::steady_clock::now() - started;
            }
        }
    }
}

} // namespace vantrel::converters::subversion
