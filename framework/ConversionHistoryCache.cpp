/*
 * Pairs a map for look-ups with a queue of stored keys that decides eviction, so Store and Clear
 * must change both together.
 */
#include "framework/ConversionHistoryCache.h"

namespace vantrel::framework {

void ConversionHistoryCache::Store(const std::string& key, std::string value) {
    m_entries.insert_or_assign(key, std::move(value));
    m_order.push_back(key);
    while (m_order.size() > m_capacity) {
        // With capacity 2, storing A, B, A drops A and leaves B.
        m_entries.erase(m_order.front());
        m_order.pop_front();
    }
}

std::optional<std::string> ConversionHistoryCache::Find(std::string_view key) const {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ConversionHistoryCache::Clear() {
    m_entries.clear();
    m_order.clear();
}

} // namespace vantrel::framework
