#pragma once

#include <cstddef>
#include <map>

namespace vantrel::converters::tfs {

// A map sorted by key that holds at most `capacity` entries: when full, adding drops the entry
// with the smallest key first. A capacity below 1 is taken as 1, so an add never has to evict
// from an empty map.
template <class TKey, class TValue> class BoundedSortedCache {
public:
    explicit BoundedSortedCache(int capacity)
        : m_capacity(capacity < 1 ? 1 : static_cast<std::size_t>(capacity)) {}

    std::size_t Capacity() const { return m_capacity; }
    std::size_t Count() const { return m_entries.size(); }

    void Add(const TKey& key, TValue value) {
        if (m_entries.find(key) == m_entries.end() && m_entries.size() >= m_capacity) {
            m_entries.erase(m_entries.begin());
        }
        m_entries.insert_or_assign(key, std::move(value));
    }

    bool TryGet(const TKey& key, TValue& value) const {
        const auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            return false;
        }
        value = found->second;
        return true;
    }

private:
    std::size_t m_capacity;
    std::map<TKey, TValue> m_entries;
};

} // namespace vantrel::converters::tfs
