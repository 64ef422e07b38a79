#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace vantrel::framework {

// The 128-bit identity of a changeset or an item, unique within a run and ordered by creation. It
// orders sorted maps keyed by changesets or items; it is never stored.
class HistoryId {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    HistoryId() = default; // all zero
    explicit HistoryId(const Bytes& bytes) : m_bytes(bytes) {}

    static HistoryId New();

    const Bytes& ToBytes() const { return m_bytes; }
    // Lower-case 8-4-4-4-12 form.
    std::string ToString() const;

    friend bool operator==(const HistoryId&, const HistoryId&) = default;
    friend std::strong_ordering operator<=>(const HistoryId&, const HistoryId&) = default;

private:
    Bytes m_bytes{};
};

} // namespace vantrel::framework
