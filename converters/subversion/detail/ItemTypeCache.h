#pragma once

#include "framework/CommonItemType.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion::detail {

// Whether a repository path is a file or a folder, as the log and the listings last said. Bounded
// so that it does not grow with the repository: once a revision ends with more paths than the
// capacity, those least recently set or asked for go, so that half the capacity stays. A path that
// went is listed again when it is asked for, which answers as the cache did.
class ItemTypeCache {
public:
    static constexpr std::size_t DefaultCapacity = 65536;

    explicit ItemTypeCache(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    std::optional<framework::CommonItemType> Find(const std::string& path);
    void Set(const std::string& path, framework::CommonItemType type);
    // Sets the type only where none is known.
    void Add(const std::string& path, framework::CommonItemType type);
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
        std::uint64_t Touched;
    };
    void Evict();

    // In byte order, which is cheap to compare and keeps the paths below a folder in one range.
    std::map<std::string, Entry, std::less<>> m_types;
    std::uint64_t m_revisions = 0;
    std::size_t m_capacity;
};

} // namespace vantrel::converters::subversion::detail
