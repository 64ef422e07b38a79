/*
 * Keeps one entry per path: a type, the revision range it holds for, and a stamp of its last use.
 * Set and Add open a range without an end, SetListed makes a range of one revision, and Find
 * answers only inside the range. The stamp is m_revisions, which counts EndRevision calls and is
 * not a repository revision. EndRevision raises it and then lets Evict drop the paths with the
 * oldest stamps.
 */
#include "converters/subversion/detail/ItemTypeCache.h"

#include <algorithm>
#include <vector>

namespace vantrel::converters::subversion::detail {

std::optional<framework::CommonItemType> ItemTypeCache::Find(const std::string& path, int revision) {
    const auto found = m_types.find(path);
    if (found == m_types.end() || revision < found->second.From || revision > found->second.Until)
        return std::nullopt;
    found->second.Touched = m_revisions;
    return found->second.Type;
}

void ItemTypeCache::Set(const std::string& path, framework::CommonItemType type, int revision) {
    const auto [at, added] = m_types.try_emplace(path, Entry{type, revision, Open, m_revisions});
    Entry& entry = at->second;
    entry.Touched = m_revisions;
    // With File open from 5, Set(File, 8) keeps the start at 5, while Set(Folder, 8) starts over
    // at 8. A File listed at 5 only becomes File from 8 on.
    if (added || entry.From > revision || (entry.Type == type && entry.Until == Open))
        return;
    entry = Entry{type, revision, Open, m_revisions};
}

void ItemTypeCache::SetListed(const std::string& path, framework::CommonItemType type, int revision) {
    const auto [at, added] = m_types.try_emplace(path, Entry{type, revision, revision, m_revisions});
    Entry& entry = at->second;
    entry.Touched = m_revisions;
    // With File open from 5, a listing of File at 8 changes nothing, but one of Folder at 8 leaves
    // Folder known at 8 alone.
    const bool agrees = entry.Type == type && entry.From <= revision && revision <= entry.Until;
    if (added || agrees || entry.From > revision)
        return;
    entry = Entry{type, revision, revision, m_revisions};
}

void ItemTypeCache::Add(const std::string& path, framework::CommonItemType type, int revision) {
    const auto [at, added] = m_types.try_emplace(path, Entry{type, revision, Open, m_revisions});
    at->second.Touched = m_revisions;
}

void ItemTypeCache::Erase(const std::string& path) {
    m_types.erase(path);
}

void ItemTypeCache::EraseBelow(const std::string& folder,
                               const std::function<bool(const std::string&)>& keep) {
    // The closing separator keeps siblings out: "/trunk" reaches "/trunk/a", but neither "/trunk"
    // itself nor "/trunkx/a".
    const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + '/';
    for (auto it = m_types.lower_bound(prefix); it != m_types.end() && it->first.starts_with(prefix);) {
        it = keep(it->first) ? std::next(it) : m_types.erase(it);
    }
}

void ItemTypeCache::EndRevision() {
    ++m_revisions;
    if (m_types.size() > m_capacity)
        Evict();
}

void ItemTypeCache::Evict() {
    // The newest half of the capacity stays; among paths touched as long ago as the cut, all go
    // when keeping them would still leave the cache above its capacity.
    const std::size_t keep = m_capacity / 2;
    std::vector<std::uint64_t> touched;
    touched.reserve(m_types.size());
    for (const auto& [path, entry] : m_types)
        touched.push_back(entry.Touched);
    // With capacity 4 and stamps 1, 1, 2, 3, 4, 5, keep is 2 and the cut falls on stamp 4, so 4
    // and 5 stay. Six equal stamps would all go.
    const auto cut = touched.begin() + static_cast<std::ptrdiff_t>(touched.size() - keep);
    std::nth_element(touched.begin(), cut, touched.end());
    // With keep at 0 the cut is the end and must not be read. EndRevision has just raised
    // m_revisions above every stamp, so all entries go.
    const std::uint64_t oldestKept = keep == 0 ? m_revisions : *cut;
    std::erase_if(m_types, [&](const auto& item) { return item.second.Touched < oldestKept; });
    if (m_types.size() > m_capacity)
        std::erase_if(m_types, [&](const auto& item) { return item.second.Touched <= oldestKept; });
}

} // namespace vantrel::converters::subversion::detail
