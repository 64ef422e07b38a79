#pragma once

#include <cstddef>
#include <map>
#include <utility>

namespace vantrel::converters::tfs {

// A map sorted by key that holds at most `capacity` entries and, when given a weight budget, at
// most that much weight (each entry's weight is given when it is added): adding drops entries with
// the smallest keys first until both bounds hold, but never the entry just added. A capacity
// below 1 is taken as 1, so an add never has to evict from an empty map.
template <class TKey, class TValue> class BoundedSortedCache {
public:
    explicit BoundedSortedCache(int capacity, std::size_t weightBudget = 0)
        : m_capacity(capacity < 1 ? 1 : static_cast<std::size_t>(capacity)), m_weightBudget(weightBudget) {}

    std::size_t Capacity() const { return m_capacity; }
    std::size_t Count() const { return m_entries.size(); }
    std::size_t Weight() const { return m_weight; }

    void Add(const TKey& key, TValue value, std::size_t weight = 1) {
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            m_weight -= found->second.second;
            m_entries.erase(found);
        }
        m_entries.insert_or_assign(key, std::make_pair(std::move(value), weight));
        m_weight += weight;
        while (m_entries.size() > 1 &&
               (m_entries.size() > m_capacity || (m_weightBudget > 0 && m_weight > m_weightBudget))) {
            auto victim = m_entries.begin();
            if (victim->first == key) {
                ++victim;
            }
            m_weight -= victim->second.second;
            m_entries.erase(victim);
        }
    }

    bool TryGet(const TKey& key, TValue& value) const {
        const auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            return false;
        }
        value = found->second.first;
        return true;
    }

private:
    std::size_t m_capacity;
    std::size_t m_weightBudget;
    std::size_t m_weight = 0;
    std::map<TKey, std::pair<TValue, std::size_t>> m_entries;
};

} // namespace vantrel::converters::tfs
