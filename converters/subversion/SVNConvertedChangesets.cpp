// The table of the changesets of recently converted revisions, bounded, lowest revision out first.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNProvider.h"
#include "platform/toolkit/MigrationException.h"

namespace vantrel::converters::subversion {

using toolkit::MigrationException;

void SVNAnalysisEngine::StoreConverted(int revision, const ChangesetPtr& changeset,
                                       const std::vector<ChangesetPtr>& tags) {
    // A large tag creation is not worth keeping: it would crowd out the revisions around it.
    if (changeset->ReadOnlyFiles().empty()) {
        for (const ChangesetPtr& tag : tags) {
            // A tag of exactly 1000 files is still kept, and the limit applies only when the
            // revision changeset has no files of its own.
            if (tag->ReadOnlyFiles().size() > 1000) {
                return;
            }
        }
    }
    m_converted[revision] = ChangesetLink{changeset, tags};
    // The entry just stored can be the one to go: with room for 3 and revisions 10, 11 and 12
    // held, storing 5 drops 5 again.
    while (static_cast<int>(m_converted.size()) > m_convertedCacheSize) {
        m_converted.erase(m_converted.begin());
    }
}

// Fetches the missing revisions in one log request that spans the outermost two, including stored
// ones between them: with 5, 7 and 9 stored out of 5 to 9, it asks for 8 down to 6. When nothing
// is missing, no request is made.
std::vector<svn::LogEntry> SVNAnalysisEngine::MissingConvertedEntries(int first, int last) {
    int oldest = -1;
    int youngest = -1;
    for (int revision = first; revision <= last; ++revision) {
        if (!m_converted.count(revision)) {
            oldest = oldest < 0 ? revision : oldest;
            youngest = revision;
        }
    }
    std::vector<svn::LogEntry> entries;
    if (oldest < 0) {
        return entries;
    }
    svn::LogOptions options;
    options.Peg = svn::Revision::Number(youngest);
    options.Ranges = {{svn::Revision::Number(youngest), svn::Revision::Number(oldest)}};
    options.ChangedPaths = true;
    SvnGetLog("/", options, entries);
    return entries;
}

ChangesetLink SVNAnalysisEngine::ConvertedChangeset(int revision, const std::vector<svn::LogEntry>* entries) {
    if (const auto found = m_converted.find(revision); found != m_converted.end()) {
        ++m_statistics.ConvertedHits;
        return found->second;
    }
    ++m_statistics.ConvertedMisses;
    std::optional<svn::LogEntry> entry;
    // Entries handed in are the sole source: a revision they lack throws below and is not fetched
    // from the log.
    if (entries) {
        for (const svn::LogEntry& candidate : *entries) {
            if (candidate.Revision == revision) {
                entry = candidate;
            }
        }
    } else {
        svn::LogOptions options;
        options.Peg = svn::Revision::Number(revision);
        options.Ranges = {{svn::Revision::Number(revision), svn::Revision::Number(revision)}};
        options.ChangedPaths = true;
        std::vector<svn::LogEntry> fetched;
        SvnGetLog("/", options, fetched);
        if (fetched.size() == 1) {
            entry = std::move(fetched.front());
        }
    }
    if (!entry) {
        throw MigrationException("The changes of revision " + std::to_string(revision) + " of " +
                                 m_provider.Server() + " cannot be built again: the log does not return it.");
    }
    std::vector<ChangesetPtr> tags;
    // What building a revision again reports was reported when it was analysed.
    ++m_rebuilding;
    ChangesetPtr changeset;
    try {
        changeset = BuildChangesets(*entry, tags);
    } catch (...) {
        // Lowered on failure as well as on success. It is a count and not a flag, since building
        // one revision can rebuild an older one inside it.
        --m_rebuilding;
        throw;
    }
    --m_rebuilding;
    // BuildChangesets has usually stored the result by now. It is absent when StoreConverted
    // declined a large tag or dropped the revision as the lowest, and then the changesets just
    // built are returned directly.
    if (const auto found = m_converted.find(revision); found != m_converted.end()) {
        return found->second;
    }
    return ChangesetLink{changeset, tags};
}

} // namespace vantrel::converters::subversion
