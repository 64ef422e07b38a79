#pragma once

#include "framework/CommonItemType.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion::detail {

// Whether a repository path is a file or a folder, as the log and the listings last said. Each kind
// is kept with the revisions it is known for, and answers only there: the path may have been of
// the other kind before or after, so any other revision is asked of the repository. The log, read
// forwards, tells a kind from the path's add or replace on; a listing tells it at its revision
// only (a later replace of a path outside the log's reach is never seen), and never replaces a
// kind known for later revisions.
// Bounded so that it does not grow with the repository: once a revision ends with more paths than
// the capacity, those least recently set or asked for go, so that half the capacity stays. A path
// that went is listed again when it is asked for, which answers as the cache did.
class ItemTypeCache {
public:
    static constexpr std::size_t DefaultCapacity = 65536;

    explicit ItemTypeCache(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    // The kind at `revision`, when it is known there.
    std::optional<framework::CommonItemType> Find(const std::string& path, int revision);
    // The kind from `revision` on, as the log tells it. The same kind as known from an older
    // revision on keeps the older start; a kind known from a later revision stays.
    void Set(const std::string& path, framework::CommonItemType type, int revision);
    // The kind at `revision` only, as a listing tells it.
    void SetListed(const std::string& path, framework::CommonItemType type, int revision);
    // Sets the type only where none is known.
    void Add(const std::string& path, framework::CommonItemType type, int revision);
    void Erase(const std::string& path);
    // Drops the paths below `folder` that `keep` refuses.
    void EraseBelow(const std::string& folder, const std::function<bool(const std::string&)>& keep);
    // Called between revisions, never inside one: what a revision learned stays while it is analysed.
    void EndRevision();

    std::size_t Size() const { return m_types.size(); }
    std::size_t Capacity() const { return m_capacity; }
    void SetCapacity(std::size_t capacity) { m_capacity = capacity < 1 ? 1 : capacity; }

private:
    struct Entry {
        framework::CommonItemType Type;
        int From;
        int Until; // Open: as long as the log tells no other
        std::uint64_t Touched;
    };
    static constexpr int Open = std::numeric_limits<int>::max();
    void Evict();

    // In byte order, which is cheap to compare and keeps the paths below a folder in one range.
    std::map<std::string, Entry, std::less<>> m_types;
    std::uint64_t m_revisions = 0;
    std::size_t m_capacity;
};

} // namespace vantrel::converters::subversion::detail
