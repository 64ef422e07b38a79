#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// The element names of the analysed-history file. They are stored: never change them; a new
// layout raises FormatVersion instead.
namespace history {
inline constexpr std::string_view Root = "analysedHistory";
inline constexpr std::string_view FormatAttribute = "format";
inline constexpr std::string_view FormatVersion = "1";
inline constexpr std::string_view Changesets = "changesets";
inline constexpr std::string_view Changeset = "changeset";
inline constexpr std::string_view Date = "date";
inline constexpr std::string_view Author = "author";
inline constexpr std::string_view Comment = "comment";
inline constexpr std::string_view Type = "type";
inline constexpr std::string_view Name = "name";
inline constexpr std::string_view Files = "files";
inline constexpr std::string_view File = "file";
inline constexpr std::string_view FileCount = "fileCount";
inline constexpr std::string_view Revision = "revision";
inline constexpr std::string_view PreviousName = "previousName";
inline constexpr std::string_view PreviousRevision = "previousRevision";
inline constexpr std::string_view Branch = "branch";
inline constexpr std::string_view Recursive = "recursive";
inline constexpr std::string_view ChangeKind = "changeKind";
} // namespace history

// The change kind as hexadecimal digits without a prefix ("108"), its 32 bits read unsigned.
std::string FormatChangeKind(std::int32_t kind);
// Accepts surrounding white space; nothing for anything but 1 to 8 hexadecimal digits.
std::optional<std::int32_t> ParseChangeKind(std::string_view text);

} // namespace vantrel::framework::detail
