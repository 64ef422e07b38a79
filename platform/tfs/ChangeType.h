#pragma once

#include <string>

namespace vantrel::tfs {

// The change bits a changeset records per item, with the server's own values: a rename of an
// edited file is Rename | Edit, a merge that brings a new file is Merge | Branch.
enum class ChangeType : int {
    None = 1,
    Add = 2,
    Edit = 4,
    Encoding = 8,
    Rename = 16,
    Delete = 32,
    Undelete = 64,
    Branch = 128,
    Merge = 256,
    Lock = 512,
    SourceRename = 2048,
};

constexpr ChangeType operator|(ChangeType a, ChangeType b) {
    return static_cast<ChangeType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr ChangeType operator&(ChangeType a, ChangeType b) {
    return static_cast<ChangeType>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr ChangeType& operator|=(ChangeType& a, ChangeType b) {
    return a = a | b;
}
constexpr ChangeType WithoutBits(ChangeType a, ChangeType b) {
    return static_cast<ChangeType>(static_cast<int>(a) & ~static_cast<int>(b));
}
// True when every bit of `bits` is set in `value`.
constexpr bool HasFlag(ChangeType value, ChangeType bits) {
    return (static_cast<int>(value) & static_cast<int>(bits)) == static_cast<int>(bits);
}

// "Add, Edit": the flag names joined in bit order; "None" for no bits.
std::string ToString(ChangeType value);
// Reads the form ToString writes (also "add,edit", any case); throws VersionControlException.
ChangeType ParseChangeType(const std::string& text);

} // namespace vantrel::tfs
