/*
 * Reads TFS history page by page from the newest changeset down and collects file versions into
 * lists that one thread can fill while another copies from them. One page loop serves both the
 * scan for zero-length versions below a root and the full history of a single item; each caller
 * supplies the query and what to do with a changeset. The list methods lock a mutex and hand out
 * copies, so no reference to the content leaves the lock. The scan reverses its list at the end,
 * so indexes taken while it ran no longer fit afterwards.
 */
#include "support/HistoryScan.h"

#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

namespace vantrel::support {

void HistoryList::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void HistoryList::Add(HistoryEntry entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
}

void HistoryList::Reverse() {
    std::lock_guard lock(m_mutex);
    std::reverse(m_entries.begin(), m_entries.end());
}

std::size_t HistoryList::Size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::vector<HistoryEntry> HistoryList::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

// An index at or past the end gives an empty result, such as 5 for a list of five entries, so a
// caller that has seen everything may ask again.
std::vector<HistoryEntry> HistoryList::From(std::size_t index) const {
    std::lock_guard lock(m_mutex);
    if (index >= m_entries.size()) {
        return {};
    }
    return {m_entries.begin() + static_cast<std::ptrdiff_t>(index), m_entries.end()};
}

// Paths that the server path comparison takes as equal are one key, so Set replaces the history of
// the one with that of the other.
bool ItemHistories::Less::operator()(const std::string& a, const std::string& b) const {
    return tfs::VersionControlPath::Compare(a, b) < 0;
}

void ItemHistories::Clear() {
    std::lock_guard lock(m_mutex);
    m_histories.clear();
}

void ItemHistories::Set(const std::string& path, std::vector<HistoryEntry> entries) {
    std::lock_guard lock(m_mutex);
    m_histories[path] = std::move(entries);
}

std::vector<std::pair<std::string, std::vector<HistoryEntry>>> ItemHistories::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return {m_histories.begin(), m_histories.end()};
}

// Edit is dropped only beside Add: Add with Edit and Encoding becomes Add, while Edit with
// Encoding becomes Edit. With the side bits gone, callers can use == to test for a lone flag.
tfs::ChangeType HistoryReader::Normalised(tfs::ChangeType type) {
    using tfs::ChangeType;
    type = tfs::WithoutBits(type, ChangeType::Lock | ChangeType::None | ChangeType::Encoding);
    if (tfs::HasFlag(type, ChangeType::Add)) {
        type = tfs::WithoutBits(type, ChangeType::Edit);
    }
    return type;
}

namespace {

using Clock = std::chrono::steady_clock;

// Adds the file changes of one changeset; with the filter only zero-length versions below the
// root that are not deletions, pure undeletes or pure renames.
void AddChangeset(const tfs::Changeset& changeset, const std::string& root, bool filter,
                  const std::function<void(HistoryEntry)>& add) {
    using tfs::ChangeType;
    for (const auto& change : changeset.Changes) {
        // Tested in normalised form, a rename that also carries a lock or encoding bit still
        // counts as pure. A rename with Edit is kept, since it may have new content.
        const ChangeType type = HistoryReader::Normalised(change.ChangeType);
        // The old path's half of a rename (SourceRename) is no version of its own either.
        if (filter && (tfs::HasFlag(type, ChangeType::Delete) || type == ChangeType::Undelete ||
                       type == ChangeType::Rename || tfs::HasFlag(type, ChangeType::SourceRename))) {
            continue;
        }
        if (change.Item.IsFolder()) {
            continue;
        }
        // The second test drops the root itself, so only items below it remain.
        if (filter && (!tfs::VersionControlPath::IsSubItem(change.Item.ServerItem, root) ||
                       tfs::VersionControlPath::Equals(change.Item.ServerItem, root))) {
            continue;
        }
        if (filter && change.Item.ContentLength != 0) {
            continue;
        }
        HistoryEntry entry;
        entry.ServerPath = change.Item.ServerItem;
        entry.ItemId = change.Item.ItemId;
        entry.ChangesetId = changeset.ChangesetId;
        entry.Comment = changeset.Comment;
        entry.Created = changeset.CreationDate;
        // The type is stored as the server gave it; the export normalises it when writing.
        entry.ChangeType = change.ChangeType;
        // Always true in the filtered read; in an item's history it tells the empty versions from
        // the others.
        entry.Empty = change.Item.ContentLength == 0;
        add(std::move(entry));
    }
}

// The page loop shared by both reads. `query(upper)` gives one page below the bound (none at first).
bool ReadPages(const std::function<std::vector<tfs::Changeset>(const std::optional<int>& upper)>& query,
               const std::function<void(const tfs::Changeset&)>& take,
               const HistoryReader::IsCancelled& cancelled, const HistoryReader::Progress& progress) {
    std::optional<int> upper;
    // Starts above any changeset number, so the first one read replaces it.
    int oldest = INT_MAX;
    auto lastReport = Clock::now();
    while (true) {
        // Made anew in each round, so it is empty after a path that was not found, and the test
        // for an empty page then ends the loop.
        std::vector<tfs::Changeset> page;
        try {
            page = query(upper);
        } catch (const tfs::ItemNotFoundException&) {
            // A path the server does not know (at that version) ends the reading without a message.
        }
        for (const auto& changeset : page) {
            // This leaves only the inner loop. The check after it gives the false result, so
            // cancelled() has to go on answering true.
            if (cancelled()) {
                break;
            }
            take(changeset);
            oldest = std::min(oldest, changeset.ChangesetId);
            if (progress && Clock::now() - lastReport > std::chrono::seconds(1)) {
                lastReport = Clock::now();
                progress(1, oldest - 1);
            }
        }
        if (cancelled()) {
            return false;
        }
        // Changeset 1 is the oldest there is: never ask below it (an upper bound of 0).
        if (page.empty() || oldest <= 1) {
            return true;
        }
        // The bound is inclusive, hence the 1: after a page that ends at changeset 120, the next
        // query goes up to 119 and reads nothing twice.
        upper = oldest - 1;
    }
}

} // namespace

void HistoryReader::ReadEmptyVersions(tfs::VersionControlServer& server, const std::string& root,
                                      HistoryList& list, const IsCancelled& cancelled,
                                      const Progress& progress) {
    list.Clear();
    const bool finished = ReadPages(
        [&](const std::optional<int>& upper) {
            std::optional<tfs::VersionSpec> to;
            if (upper) {
                to = tfs::VersionSpec::Changeset(*upper);
            }
            return server.QueryHistory(root, tfs::VersionSpec::Latest(), 0, tfs::RecursionType::Full, "",
                                       std::nullopt, to, PageSize, true, false);
        },
        [&](const tfs::Changeset& changeset) {
            AddChangeset(changeset, root, true, [&list](HistoryEntry entry) { list.Add(std::move(entry)); });
        },
        cancelled, progress);
    if (progress) {
        // Reported before the list is reversed. With 100, the second value is the end state and no
        // changeset number.
        progress(100, finished ? Finished : Cancelled);
    }
    // Pages arrive newest first, so this puts the oldest entry in front, after a cancellation too.
    // ReadItemHistories relies on that order.
    list.Reverse();
}

// Collects each file version of the item, empty or not, newest first. A cancellation returns what
// was read until then.
std::vector<HistoryEntry> HistoryReader::ReadItemHistory(tfs::VersionControlServer& server,
                                                         const std::string& path, int changeset,
                                                         const IsCancelled& cancelled) {
    std::vector<HistoryEntry> entries;
    ReadPages(
        [&](const std::optional<int>& upper) {
            std::optional<tfs::VersionSpec> to;
            if (upper) {
                to = tfs::VersionSpec::Changeset(*upper);
            }
            // The path is taken as of the given changeset, because the item may have another name
            // in other versions.
            return server.QueryHistory(path, tfs::VersionSpec::Changeset(changeset), 0,
                                       tfs::RecursionType::None, "", tfs::VersionSpec::Changeset(1), to,
                                       PageSize, true, false);
        },
        [&](const tfs::Changeset& found) {
            AddChangeset(found, path, false,
                         [&entries](HistoryEntry entry) { entries.push_back(std::move(entry)); });
        },
        cancelled, {});
    return entries;
}

void HistoryReader::ReadItemHistories(tfs::VersionControlServer& server,
                                      const std::vector<HistoryEntry>& entries, ItemHistories& histories,
                                      const IsCancelled& cancelled) {
    histories.Clear();
    std::map<int, HistoryEntry> last; // a later entry of the same item replaces an earlier one
    for (const auto& entry : entries) {
        // The scanned list runs from oldest to newest, so the entry left for an item is its latest
        // one, with the path it had then. Entries of changesets 10 and 25 for one item leave 25.
        last[entry.ItemId] = entry;
    }
    for (const auto& [id, entry] : last) {
        if (cancelled()) {
            // After a cancellation the items still to come get an empty history, so they are
            // listed all the same.
            histories.Set(entry.ServerPath, {});
            continue;
        }
        histories.Set(entry.ServerPath,
                      ReadItemHistory(server, entry.ServerPath, entry.ChangesetId, cancelled));
    }
}

} // namespace vantrel::support
