/*
 * Holds the open part's marks apart from the batch's, so that a failed part can be dropped without
 * losing earlier values. Lookups try the part first.
 */
#include "platform/toolkit/detail/BatchMarks.h"

namespace vantrel::toolkit::detail {

const BatchMarks::Mark* BatchMarks::Find(const Key& key) const {
    if (auto part = m_part.find(key); part != m_part.end()) {
        return &part->second;
    }
    if (auto kept = m_batch.find(key); kept != m_batch.end()) {
        return &kept->second;
    }
    return nullptr;
}

bool BatchMarks::Store(const Key& key, const std::optional<std::string>& expected, const std::string& value,
                       bool inPart) {
    std::optional<std::string> committed = expected;
    if (const Mark* waiting = Find(key)) {
        if (!expected || *expected != waiting->Value) {
            return false;
        }
        // The first committed value is carried along. If the database holds 5 and the batch 7, a
        // store of 9 expecting 7 keeps 5 for the comparison at commit; one expecting 5 is refused.
        committed = waiting->Committed;
    }
    (inPart ? m_part : m_batch)[key] = Mark{std::move(committed), value};
    return true;
}

const std::string* BatchMarks::Waiting(const Key& key) const {
    const Mark* waiting = Find(key);
    return waiting ? &waiting->Value : nullptr;
}

void BatchMarks::EndPart(bool keep) {
    if (keep) {
        for (auto& [key, mark] : m_part) {
            m_batch[key] = std::move(mark);
        }
    }
    m_part.clear();
}

void BatchMarks::Clear() {
    m_part.clear();
    m_batch.clear();
}

} // namespace vantrel::toolkit::detail
