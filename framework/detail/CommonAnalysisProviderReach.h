#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::framework::detail {

// Which open changesets each open changeset comes after, directly or through others, kept as one
// bit set per open changeset (by slot), so that consolidation asks "does the new changeset reach
// this candidate through two or more prerequisite links?" in constant time instead of walking
// the prerequisite graph, whose edges grow with the square of the open changesets.
class PrerequisiteReach {
public:
    // A new incoming changeset, with no prerequisites yet.
    void BeginIncoming();
    // The incoming changeset comes after the open changeset in `slot`.
    void AddIncomingPrerequisite(std::size_t slot);
    bool IncomingWaitsFor(std::size_t slot) const;
    // True when the incoming changeset reaches `slot` through a chain of two or more links.
    bool IncomingReachesThroughTwoLinks(std::size_t slot) const;
    // The incoming changeset stays open: its slot.
    std::size_t OpenIncoming();
    // The incoming changeset was merged into the open changeset in `slot`, which takes its
    // prerequisites, and so does every open changeset that comes after that one.
    void MergeIncomingInto(std::size_t slot);
    // The open changeset in `slot` was closed; the slot is free again.
    void Close(std::size_t slot);

private:
    using Bits = std::vector<std::uint64_t>;
    static bool Test(const Bits& bits, std::size_t index) { return (bits[index / 64] >> (index % 64)) & 1U; }
    static void Set(Bits& bits, std::size_t index) { bits[index / 64] |= std::uint64_t{1} << (index % 64); }
    static void Reset(Bits& bits, std::size_t index) {
        bits[index / 64] &= ~(std::uint64_t{1} << (index % 64));
    }
    static void Or(Bits& into, const Bits& from);
    void Grow();

    std::size_t m_words = 1;
    std::vector<Bits> m_reach; // per slot: the open changesets it comes after
    std::vector<bool> m_used;
    std::vector<std::size_t> m_free;
    Bits m_incomingDirect = Bits(1);
    Bits m_incomingReach = Bits(1);      // through one or more links
    Bits m_incomingThroughTwo = Bits(1); // through two or more links
};

} // namespace vantrel::framework::detail
