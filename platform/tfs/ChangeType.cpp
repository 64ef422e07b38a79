/*
 * Converts change bits to text and back through one table of names, so both directions agree on
 * the spelling. None has no table entry and is handled separately in each direction.
 */
#include "platform/tfs/ChangeType.h"

#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"

#include <array>
#include <utility>

namespace vantrel::tfs {

namespace {

// ToString follows this order, so entries stay sorted by bit value; a new ChangeType bit needs an
// entry here to be written or read.
constexpr std::array<std::pair<ChangeType, const char*>, 10> Names{{
    {ChangeType::Add, "Add"},
    {ChangeType::Edit, "Edit"},
    {ChangeType::Encoding, "Encoding"},
    {ChangeType::Rename, "Rename"},
    {ChangeType::Delete, "Delete"},
    {ChangeType::Undelete, "Undelete"},
    {ChangeType::Branch, "Branch"},
    {ChangeType::Merge, "Merge"},
    {ChangeType::Lock, "Lock"},
    {ChangeType::SourceRename, "SourceRename"},
}};

} // namespace

std::string ToString(ChangeType value) {
    std::string text;
    for (const auto& [bit, name] : Names) {
        if (HasFlag(value, bit)) {
            if (!text.empty())
                text += ", ";
            text += name;
        }
    }
    return text.empty() ? "None" : text;
}

ChangeType ParseChangeType(const std::string& text) {
    ChangeType result = ChangeType::None;
    bool any = false;
    for (auto part : core::Split(text, ',')) {
        auto word = core::Trim(part);
        // Empty parts are skipped, so "Add,,Edit" is accepted and empty text yields None.
        if (word.empty())
            continue;
        if (core::EqualsIgnoreCase(word, "None")) {
            any = true;
            continue;
        }
        bool found = false;
        for (const auto& [bit, name] : Names) {
            if (core::EqualsIgnoreCase(word, name)) {
                // The first word replaces the starting None, whose value is 1, instead of joining
                // it: "Add, Edit" gives 2, then 2 | 4 = 6 rather than 7.
                result = any ? (result | bit) : bit;
                any = true;
                found = true;
            }
        }
        if (!found)
            throw VersionControlException("Unknown change type '" + word + "' in '" + text + "'.");
    }
    return result;
}

} // namespace vantrel::tfs
