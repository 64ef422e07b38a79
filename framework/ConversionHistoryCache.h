#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::framework {

// The migration engine's memory of the conversion history: source change id to TFS changeset
// (as decimal text), so that branches, merges and labels naming a source version need no query.
// Bounded: once more than Capacity keys were stored, the oldest stored key goes first. A key
// stored again is queued again, and its older place still evicts it when it comes out, so the
// bound holds without searching the queue. Used by one thread (the migration thread).
class ConversionHistoryCache {
public:
    static constexpr std::size_t DefaultCapacity = 100000;

    explicit ConversionHistoryCache(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    void Store(const std::string& key, std::string value);
    std::optional<std::string> Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }
    std::size_t Size() const { return m_entries.size(); }
    std::size_t Capacity() const { return m_capacity; }
    void Clear();

private:
    std::size_t m_capacity;
    std::map<std::string, std::string, std::less<>> m_entries;
    std::deque<std::string> m_order;
};

} // namespace vantrel::framework
