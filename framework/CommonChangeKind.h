#pragma once

#include <cstdint>

namespace vantrel::framework {

// The kind of change of one history item; the analysis engine picks its change handler by this
// value, and a combination (the OR of kinds) picks the handler registered for that combination.
// Converters add their own kinds above DeleteLabel. 16 and 32 carry no handler: the TFS reader
// maps encoding and lock changes to them.
enum class CommonChangeKind : std::int32_t {
    Add = 1,
    Branch = 2,
    Delete = 4,
    Edit = 8,
    Merge = 64,
    None = 128,
    Rename = 256,
    Undelete = 512,
    Label = 1024,
    DeleteLabel = 2048,
};

constexpr CommonChangeKind operator|(CommonChangeKind a, CommonChangeKind b) {
    return static_cast<CommonChangeKind>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr CommonChangeKind operator&(CommonChangeKind a, CommonChangeKind b) {
    return static_cast<CommonChangeKind>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr CommonChangeKind operator~(CommonChangeKind a) {
    return static_cast<CommonChangeKind>(~static_cast<std::int32_t>(a));
}
constexpr CommonChangeKind& operator|=(CommonChangeKind& a, CommonChangeKind b) {
    return a = a | b;
}
constexpr CommonChangeKind& operator&=(CommonChangeKind& a, CommonChangeKind b) {
    return a = a & b;
}

constexpr std::int32_t ToInt(CommonChangeKind kind) {
    return static_cast<std::int32_t>(kind);
}

// True when the two share at least one bit.
constexpr bool HasAnyKind(CommonChangeKind value, CommonChangeKind kinds) {
    return (static_cast<std::int32_t>(value) & static_cast<std::int32_t>(kinds)) != 0;
}

} // namespace vantrel::framework
