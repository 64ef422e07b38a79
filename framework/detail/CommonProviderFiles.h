#pragma once

#include "platform/core/Files.h"

#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// What a fetch left at a path.
struct FetchedContent {
    enum class KindType { Missing, Content, NotRegular };
    KindType Kind = KindType::Missing;
    // The file's bytes, or the link text of a symbolic link.
    std::string Bytes;
};

// Opens without following a link: a regular file gives its bytes, a symbolic link its link text,
// anything else (a folder, a pipe, a device) NotRegular. Other failures throw core::Error.
FetchedContent ReadFetchedContent(const std::string& path);

// Writes a file atomically, creating its folders; a path that is a symbolic link or a folder is
// refused with core::PathError, so nothing is written through a link. Working copies are redone
// after a crash, so only cache entries, which later runs trust, wait for the disk (their content,
// before their name appears: a lost entry is fetched again, a torn one is never trusted).
void WriteLocalFile(const std::string& path, std::string_view bytes,
                    core::FileDurability durability = core::FileDurability::Unflushed);

// Removes a file (or link) left at a path; a read-only folder is given owner write rights
// first. True when nothing is left there.
bool RemoveStaleFile(const std::string& path);

// Creates a folder that this system owns (marked), or marks an existing empty one, so that a
// later DeleteDirectory may remove it; an existing folder with content is left unmarked.
void EnsureOwnedFolder(const std::string& path);

} // namespace vantrel::framework::detail
