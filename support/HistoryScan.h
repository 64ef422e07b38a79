#pragma once

#include "platform/core/DateTime.h"
#include "platform/tfs/ChangeType.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::tfs {
class VersionControlServer;
struct Changeset;
} // namespace vantrel::tfs

namespace vantrel::support {

// One file change of a changeset.
struct HistoryEntry {
    std::string ServerPath;
    int ItemId = 0;
    int ChangesetId = 0;
    std::string Comment;
    core::DateTime Created;
    tfs::ChangeType ChangeType = tfs::ChangeType::None; // as the server gave it
    bool Empty = false;                                 // the version's ContentLength is 0
};

// A list a worker fills while the window reads it: every change and every read takes the lock,
// and readers get copies, so none sees a list in the middle of a change.
class HistoryList {
public:
    void Clear();
    void Add(HistoryEntry entry);
    void Reverse();
    std::size_t Size() const;
    std::vector<HistoryEntry> Snapshot() const;
    // The entries from `index` on (the new tail since the last look).
    std::vector<HistoryEntry> From(std::size_t index) const;

private:
    mutable std::mutex m_mutex;
    std::vector<HistoryEntry> m_entries;
};

// Each item's whole history by its server path (ordered as the server orders paths), under one lock.
class ItemHistories {
public:
    void Clear();
    void Set(const std::string& path, std::vector<HistoryEntry> entries);
    std::vector<std::pair<std::string, std::vector<HistoryEntry>>> Snapshot() const;

private:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<HistoryEntry>, Less> m_histories;
};

// Reads TFS history in pages, newest first, with the upper bound moved below the oldest changeset
// seen; never below changeset 1.
class HistoryReader {
public:
    static constexpr int PageSize = 512;
    // Progress state on the last report: finished, or cancelled.
    static constexpr int Finished = 0;
    static constexpr int Cancelled = -1;

    using IsCancelled = std::function<bool()>;
    // (percent, state): 1 with the oldest changeset still to read, at most about once a second;
    // 100 with Finished or Cancelled at the end.
    using Progress = std::function<void(int percent, int state)>;

    // The change type without Lock, None and Encoding, and without Edit when Add is set.
    static tfs::ChangeType Normalised(tfs::ChangeType type);

    // The zero-length file versions below the root, oldest first. A root the server does not know
    // gives an empty list.
    static void ReadEmptyVersions(tfs::VersionControlServer& server, const std::string& root,
                                  HistoryList& list, const IsCancelled& cancelled, const Progress& progress);
    // Every file change of the item found at the path at that changeset, newest first.
    static std::vector<HistoryEntry> ReadItemHistory(tfs::VersionControlServer& server,
                                                     const std::string& path, int changeset,
                                                     const IsCancelled& cancelled);
    // The item-history run: one query per item (the last listed version of each item id, in
    // ascending id); once cancelled, the items not yet read get empty histories.
    static void ReadItemHistories(tfs::VersionControlServer& server, const std::vector<HistoryEntry>& entries,
                                  ItemHistories& histories, const IsCancelled& cancelled);
};

} // namespace vantrel::support
