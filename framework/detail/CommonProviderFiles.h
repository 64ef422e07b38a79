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
    // Content that is a regular file at the inspected path, left there unread (InspectFetchedContent).
    bool InFile = false;
};

// Opens without following a link: a regular file gives its bytes, a symbolic link its link text,
// anything else (a folder, a pipe, a device) NotRegular. Other failures throw core::Error.
FetchedContent ReadFetchedContent(const std::string& path);

// As ReadFetchedContent, but a regular file is only recognised (InFile), not read: its bytes are
// copied in blocks from where they are, so a large download never sits in memory whole.
FetchedContent InspectFetchedContent(const std::string& path);

// Writes a file, creating its folders; a path that is a symbolic link or a folder is refused with
// core::PathError, so nothing is written through a link. Working copies (Unflushed) are redone
// after a crash, so they are written in place, without a temporary file; other durabilities are
// written atomically and wait for the disk as they say.
void WriteLocalFile(const std::string& path, std::string_view bytes,
                    core::FileDurability durability = core::FileDurability::Unflushed);
// Refuses (core::PathError) a path that is a symbolic link or a folder, as WriteLocalFile does.
void RefuseLinkOrFolder(const std::string& path);
// The same for the content of the regular file `from`, copied in blocks.
void CopyLocalFile(const std::string& from, const std::string& path,
                   core::FileDurability durability = core::FileDurability::Unflushed);
// Writes a cache entry from the regular file `from`, or from `bytes`: atomically (a temporary file
// renamed into place, so a reader never sees half of it) but without waiting for the disk; a hash
// tells a torn entry after a crash (DownloadCacheEntry.h).
void CopyCacheEntry(const std::string& from, const std::string& path);
void WriteCacheEntry(const std::string& path, std::string_view bytes);
// Makes `path` a second name of the regular file `from` (a hard link, put in place by a rename),
// so a cache entry that a hash check guards costs no copy and no inode; a copy, as
// CopyCacheEntry, where the two are on different file systems.
void LinkCacheEntry(const std::string& from, const std::string& path);
// Gives the regular file at `path` (not a link) the mode a written file gets.
void SetLocalFileMode(const std::string& path, mode_t mode = 0644);

// Removes a file (or link) left at a path; a read-only folder is given owner write rights
// first. True when nothing is left there.
bool RemoveStaleFile(const std::string& path);
// Empties a stale regular file in place (a file with one name only), else removes what is there
// as RemoveStaleFile does: an emptied file reads as a fetch that wrote nothing, as a removed one
// does, and a fetch into it costs no new inode. True when nothing but an empty file is left.
bool ClearStaleFile(const std::string& path);

// True when `path` is a regular file (not a link) with one name only.
bool IsSoleRegularFile(const std::string& path);

// Creates a folder that this system owns (marked), or marks an existing empty one, so that a
// later DeleteDirectory may remove it; an existing folder with content is left unmarked.
void EnsureOwnedFolder(const std::string& path);

} // namespace vantrel::framework::detail
