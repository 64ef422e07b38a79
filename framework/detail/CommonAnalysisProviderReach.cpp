/*
 * Keeps the reach sets transitive: each open changeset's set already contains what its
 * prerequisites reach, so a query tests one bit instead of following links. BeginIncoming starts
 * each new changeset, its prerequisites are added next, and then OpenIncoming or MergeIncomingInto
 * stores the result.
 */
#include "framework/detail/CommonAnalysisProviderReach.h"

#include <algorithm>

namespace vantrel::framework::detail {

void PrerequisiteReach::Or(Bits& into, const Bits& from) {
    for (std::size_t i = 0; i < into.size(); ++i) {
        into[i] |= from[i];
    }
}

// All sets must have the same number of words, since Or indexes both by one size. Opening slot 64
// with one word doubles it to two, enough for 128 slots.
void PrerequisiteReach::Grow() {
    m_words *= 2;
    for (Bits& bits : m_reach) {
        bits.resize(m_words);
    }
    m_incomingDirect.resize(m_words);
    m_incomingReach.resize(m_words);
    m_incomingThroughTwo.resize(m_words);
}

void PrerequisiteReach::BeginIncoming() {
    std::fill(m_incomingDirect.begin(), m_incomingDirect.end(), 0);
    std::fill(m_incomingReach.begin(), m_incomingReach.end(), 0);
    std::fill(m_incomingThroughTwo.begin(), m_incomingThroughTwo.end(), 0);
}

// If slot 2 comes after slot 1, adding 2 sets direct to {2}, reach to {1, 2} and through-two to
// {1}.
void PrerequisiteReach::AddIncomingPrerequisite(std::size_t slot) {
    Set(m_incomingDirect, slot);
    Set(m_incomingReach, slot);
    Or(m_incomingReach, m_reach[slot]);
    Or(m_incomingThroughTwo, m_reach[slot]);
}

bool PrerequisiteReach::IncomingWaitsFor(std::size_t slot) const {
    return Test(m_incomingDirect, slot);
}

bool PrerequisiteReach::IncomingReachesThroughTwoLinks(std::size_t slot) const {
    return Test(m_incomingThroughTwo, slot);
}

std::size_t PrerequisiteReach::OpenIncoming() {
    std::size_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = m_reach.size();
        if (slot >= m_words * 64) {
            Grow();
        }
        m_reach.emplace_back(m_words, 0);
        m_used.push_back(false);
    }
    m_reach[slot] = m_incomingReach;
    m_used[slot] = true;
    return slot;
}

void PrerequisiteReach::MergeIncomingInto(std::size_t slot) {
    Bits inherited = m_incomingReach;
    // Without this the slot could be listed as coming after itself.
    Reset(inherited, slot);
    for (std::size_t other = 0; other < m_reach.size(); ++other) {
        if (m_used[other] && (other == slot || Test(m_reach[other], slot))) {
            Or(m_reach[other], inherited);
        }
    }
}

// The bit is cleared in every open set because the slot will be reused; a leftover bit would link
// the next changeset to the old one's followers.
void PrerequisiteReach::Close(std::size_t slot) {
    m_used[slot] = false;
    std::fill(m_reach[slot].begin(), m_reach[slot].end(), 0);
    for (std::size_t other = 0; other < m_reach.size(); ++other) {
        if (m_used[other]) {
            Reset(m_reach[other], slot);
        }
    }
    m_free.push_back(slot);
}

} // namespace vantrel::framework::detail
