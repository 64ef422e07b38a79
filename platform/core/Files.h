#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vantrel::core {

// How far an atomic write waits for the disk. Flushed: the file and its name are on disk when the
// call returns. ContentFlushed: the content is on disk before the name appears, so a power loss
// may lose the file but never leaves it torn (suits caches, where a missing entry is fetched
// again). Unflushed: for files redone after a crash anyway (a workspace's local copies); readers
// never see a torn file while the system runs, but after a power loss the file may be empty.
enum class FileDurability { Flushed, ContentFlushed, Unflushed };

// Writes `bytes` to `path` so that a crash or a failed write never leaves a truncated file:
// a new temporary file in the same folder (created exclusively), fsync, rename over `path`,
// fsync of the folder (as far as `durability` asks). The file gets exactly `mode`,
// whatever the umask. On failure the old file is left as it was and the temporary file is
// removed; throws Error naming the path.
void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                         FileDurability durability = FileDurability::Flushed);

// Writes `bytes` over `path` in place (created when missing, truncated when there), with `mode`:
// no temporary file and no flush, for working copies that are redone after a crash and must not
// cost an inode and a rename per write. A symbolic link at `path` is refused (PathError), so
// nothing is written through a link; a read-only file is made writable first, and a file with
// other names (hard links) is replaced rather than changed under them.
void WriteFileInPlace(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// Copies the regular file `from` (opened without following a link) to `to`, in blocks, so a
// large file never sits in memory whole. Atomically (a temporary file renamed over `to`, flushed
// as `durability` asks) or, with `inPlace`, like WriteFileInPlace. Throws Error naming the path.
void CopyFileInBlocks(const std::string& from, const std::string& to, bool inPlace, mode_t mode = 0644,
                      FileDurability durability = FileDurability::Unflushed);

// The whole content of a file; throws Error naming the path.
std::string ReadFile(const std::string& path);

// Joins a relative path built from outside text under `base`. Leading separators are stripped
// and empty or "." segments dropped; a ".." segment, a NUL byte or an empty base throws
// PathError, so the result always stays under `base`.
std::string SafeJoin(const std::string& base, std::string_view relative);

// A file name for an id: bytes in [A-Za-z0-9._-] stay, every other byte and a leading '.' become
// %XX (upper-case hex), so different ids always give different names and none holds '/' or
// starts with '.'. Names too long for the file system keep a readable head and end in "~" and
// the SHA-256 of the id. An empty id throws PathError.
std::string FileSafeName(std::string_view id);

// mkdir -p: creates every missing folder of `path` with `mode`; throws Error naming the path.
// A folder that is already there costs one stat, not one call per segment.
// The one folder-making helper: every folder this system makes is 0755 (less the umask).
void CreateDirectories(const std::string& path, mode_t mode = 0755);

// Creates the folder `relative` below the existing folder `base`, one segment at a time through
// openat/mkdirat, never following a symbolic link: a segment that is a link or not a folder
// throws PathError naming it, so nothing made or written below it can land outside `base`.
// Empty and "." segments are skipped; ".." or a NUL byte throws PathError.
void CreateFoldersBelow(const std::string& base, std::string_view relative, mode_t mode = 0755);

// The marker that says this system created a folder and may remove it.
inline constexpr const char* FolderMarkerName = ".vantrel-folder";
void MarkFolderAsOurs(const std::string& path);
bool IsFolderOurs(const std::string& path);

// Removes a folder and everything below it. Refuses (PathError) an empty path, "/", the home
// folder, a symbolic link, anything but a folder and a folder without the marker. Never follows
// a symbolic link below it (the link itself is removed, its target is untouched), makes
// read-only folders writable before emptying them, and handles trees deeper than PATH_MAX.
// A path that does not exist is already removed.
void RemoveTreeGuarded(const std::string& path);
// Same rules, but empties the folder and keeps it, with its marker.
void RemoveTreeContents(const std::string& path);

// A fresh, marked folder (mode 0700) under `parent`, or $TMPDIR (else /tmp) when `parent` is
// empty; removed with RemoveTreeGuarded when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& parent = {}, std::string_view prefix = "vantrel-");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace vantrel::core
