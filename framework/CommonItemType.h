#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::framework {

enum class CommonItemType : std::int32_t {
    File = 0,
    Folder = 1,
};

// The kind of a source change: an ordinary change, a label, or the creation of a branch.
enum class CommonChangesetType : std::int32_t {
    File = 0,
    Tag = 1,
    Branch = 2,
};

// The names are stored (changeset identifiers, the analysed-history file): never change them.
std::string_view ToString(CommonItemType type);
std::string_view ToString(CommonChangesetType type);

} // namespace vantrel::framework
