/*
 * Writes, copies and reads whole files and creates folders with direct POSIX calls. Writing takes
 * one of two routes: ReplaceAtomically fills a temporary file and renames it, while OpenInPlace
 * and FinishInPlace bracket a write to the existing file. Both routes get their bytes from
 * WriteAll, directly or through CopyBlocks, so strings and file copies share the same handling of
 * short and interrupted writes. Failed system calls become exceptions carrying errno and the path.
 */
#include "platform/core/Files.h"

#include "platform/core/Error.h"
#include "platform/core/detail/FileDescriptor.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace vantrel::core {

using detail::FileDescriptor;
using detail::WithErrno;

namespace {

// "a/b/c.txt" gives "a/b", "/c.txt" gives "/" and "c.txt" gives ".", so the result can be opened
// as a folder.
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Uniqueness is not guaranteed, least of all with the fallback of process id and time. The caller
// must create the file exclusively and handle a name that is taken.
std::string RandomSuffix() {
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        value = static_cast<std::uint64_t>(getpid()) ^ static_cast<std::uint64_t>(time(nullptr));
    }
    // 16 hexadecimal digits and the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// write may take fewer bytes than asked, so the loop drops what was taken and goes on with the
// rest. A signal that interrupts the call before any byte is written just repeats it.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(WithErrno("Cannot write " + path, errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The temporary file is removed unless the rename made it the real one.
class TemporaryFileName {
public:
    explicit TemporaryFileName(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFileName() {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    TemporaryFileName(const TemporaryFileName&) = delete;
    TemporaryFileName& operator=(const TemporaryFileName&) = delete;
    const std::string& Path() const { return m_path; }
    // An empty path is the sign that there is nothing to remove. Call it only after the rename has
    // succeeded.
    void Keep() { m_path.clear(); }

private:
    std::string m_path;
};

// Writes a file's new content through a fresh temporary name beside it, then renames it into place,
// so a reader sees the old content or the new, never a torn one.
template <typename Write>
void ReplaceAtomically(const std::string& path, mode_t mode, FileDurability durability, Write write) {
    const std::string folder = FolderOf(path);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const std::string name = path.substr(path.find_last_of('/') + 1);

    FileDescriptor file;
    std::string temporaryPath;
    for (int attempt = 0; !file.IsOpen(); ++attempt) {
        // Hidden and in the same folder, so the rename stays on one file system.
        temporaryPath = folder + "/." + name + ".tmp-" + RandomSuffix();
        // O_EXCL makes the open fail if the name exists, so another writer's temporary file is not
        // reused. Mode 0600 keeps other users out until the final mode is set.
        file = FileDescriptor(
            ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        // Only a taken name is worth another try, with a new suffix, up to 101 attempts in all.
        // Any other error ends the loop at once.
        if (!file.IsOpen() && (errno != EEXIST || attempt >= 100)) {
            throw Error(WithErrno("Cannot create a temporary file for " + path, errno));
        }
    }
    // Set up only after the exclusive open succeeded, so the cleanup cannot delete a file that
    // someone else created.
    TemporaryFileName temporary(temporaryPath);

    // An explicit chmod, because open's mode is cut by the umask.
    if (::fchmod(file.Get(), mode) != 0) {
        throw Error(WithErrno("Cannot set the mode of " + path, errno));
    }
    write(file.Get());
    // The flush must come before the rename; otherwise the new name could reach the disk ahead of
    // the content.
    if (durability != FileDurability::Unflushed && ::fsync(file.Get()) != 0) {
        throw Error(WithErrno("Cannot flush " + path, errno));
    }
    // Closed explicitly because some file systems report a write error only at close, and it must
    // be seen before the old file is replaced.
    if (::close(file.Release()) != 0) {
        throw Error(WithErrno("Cannot close " + path, errno));
    }
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0) {
        throw Error(WithErrno("Cannot replace " + path, errno));
    }
    // The temporary name no longer exists after the rename, so the destructor has nothing to
    // unlink.
    temporary.Keep();
    if (durability != FileDurability::Flushed) {
        return;
    }

    // The rename is durable only once the folder's entry is on disk.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.IsOpen() || ::fsync(directory.Get()) != 0) {
        throw Error(WithErrno("Cannot flush the folder of " + path, errno));
    }
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                         FileDurability durability) {
    // Either path would leave an empty file name after the last slash.
    if (path.empty() || path.back() == '/') {
        throw PathError("Cannot write a file without a name: '" + path + "'");
    }
    ReplaceAtomically(path, mode, durability, [&](int fd) { WriteAll(fd, bytes, path); });
}

namespace {

// Opens `path` for writing in place without following a link, emptied; a read-only file (for a
// process that is not exempt from its mode) is made writable first. A file with other names (a
// hard link, such as a download-cache entry) is replaced by a new one, so writing in place never
// changes what another name holds.
FileDescriptor OpenInPlace(const std::string& path) {
    // O_TRUNC is left out on purpose: truncating at open would empty a hard-linked file before its
    // link count could be checked.
    constexpr int Flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    FileDescriptor file(::open(path.c_str(), Flags, 0600));
    if (!file.IsOpen() && errno == EACCES) {
        struct stat info {};
        // lstat and the regular-file test keep chmod, which follows links, away from a link's
        // target. Owner write is added to the existing permissions: 0444 becomes 0644.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::chmod(path.c_str(), (info.st_mode | S_IWUSR) & 07777) == 0) {
            file = FileDescriptor(::open(path.c_str(), Flags, 0600));
        }
    }
    if (!file.IsOpen()) {
        // With O_NOFOLLOW, open fails with ELOOP when the last part of the path is a symbolic
        // link.
        if (errno == ELOOP) {
            throw PathError("Refusing to write through the symbolic link " + path);
        }
        throw Error(WithErrno("Cannot write " + path, errno));
    }
    struct stat info {};
    // Asked of the descriptor, so the answer is about the file that was opened, even if the path
    // has since changed.
    if (::fstat(file.Get(), &info) != 0) {
        throw Error(WithErrno("Cannot write " + path, errno));
    }
    if (info.st_nlink > 1) {
        // Unlinking removes just this name; the others keep the old content. O_EXCL below then
        // insists on a new file, so nothing that appears at the path in between is written to.
        file.Close();
        if (::unlink(path.c_str()) != 0) {
            throw Error(WithErrno("Cannot replace " + path, errno));
        }
        file = FileDescriptor(::open(path.c_str(), Flags | O_EXCL, 0600));
        if (!file.IsOpen()) {
            throw Error(WithErrno("Cannot write " + path, errno));
        }
    } else if (info.st_size != 0 && ::ftruncate(file.Get(), 0) != 0) {
        throw Error(WithErrno("Cannot write " + path, errno));
    }
    return file;
}

// Runs after the content is written, so a file created by OpenInPlace stays at 0600 until it is
// complete. fchmod applies the mode in full, past the umask.
void FinishInPlace(FileDescriptor& file, const std::string& path, mode_t mode) {
    if (::fchmod(file.Get(), mode) != 0) {
        throw Error(WithErrno("Cannot set the mode of " + path, errno));
    }
    if (::close(file.Release()) != 0) {
        throw Error(WithErrno("Cannot close " + path, errno));
    }
}

// Copies what is left of `from` to `to` in blocks.
void CopyBlocks(int from, const std::string& fromPath, int to, const std::string& toPath) {
    std::string buffer(1 << 16, '\0');
    for (;;) {
        // A short read is not the end of the file; only 0 is. Blocks hold up to 65536 bytes, so
        // 150000 bytes can arrive as 65536, 65536 and 18928.
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(WithErrno("Cannot read " + fromPath, errno));
        }
        if (got == 0) {
            return;
        }
        WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), toPath);
    }
}

} // namespace

// The old content is gone once OpenInPlace returns, so a failure after that leaves a partial file.
void WriteFileInPlace(const std::string& path, std::string_view bytes, mode_t mode) {
    auto file = OpenInPlace(path);
    WriteAll(file.Get(), bytes, path);
    FinishInPlace(file, path, mode);
}

void CopyFileInBlocks(const std::string& from, const std::string& to, bool inPlace, mode_t mode,
                      FileDurability durability) {
    // The source is opened and checked before the target is touched, so a missing or unsuitable
    // source leaves `to` as it was.
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!source.IsOpen() || ::fstat(source.Get(), &info) != 0) {
        throw Error(WithErrno("Cannot open " + from, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error("Cannot copy " + from + ": it is not a regular file");
    }
    // `durability` plays no part on this route.
    if (inPlace) {
        auto file = OpenInPlace(to);
        CopyBlocks(source.Get(), from, file.Get(), to);
        FinishInPlace(file, to, mode);
        return;
    }
    ReplaceAtomically(to, mode, durability, [&](int fd) { CopyBlocks(source.Get(), from, fd, to); });
}

// Follows a symbolic link, unlike the source side of CopyFileInBlocks. It reads until read returns
// 0 instead of relying on a reported size, so files that report size 0, as many in /proc do, are
// read too.
std::string ReadFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        throw Error(WithErrno("Cannot open " + path, errno));
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error(WithErrno("Cannot read " + path, errno));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void CreateDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) {
        throw PathError("Cannot create a folder with an empty path");
    }
    // Most calls name a folder made before (every file of a download names its folder).
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return;
    }
    // Each pass takes a longer prefix: "/a/b" gives "/a", then "/a/b". Searching from end + 1
    // steps over a leading slash, and prefixes ending in a slash, from "a//b" or "a/", are
    // skipped. The last pass has end at npos and takes the whole path.
    for (std::size_t end = 0; end != std::string::npos;) {
        end = path.find('/', end + 1);
        const std::string prefix = path.substr(0, end);
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        if (::mkdir(prefix.c_str(), mode) == 0) {
            continue;
        }
        // Saved because the stat below may overwrite errno.
        const int error = errno;
        struct stat info {};
        // The folder may have been there already or been made by another process meanwhile. stat
        // follows links, so a link to a folder is accepted.
        if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            continue;
        }
        // EEXIST here means something other than a folder has the name, so "not a directory"
        // explains the failure better than "file exists".
        throw Error(WithErrno("Cannot create the folder " + prefix, error == EEXIST ? ENOTDIR : error));
    }
}

void CreateFoldersBelow(const std::string& base, std::string_view relative, mode_t mode) {
    // c_str() would end at the NUL, so the system calls would see a shorter name than the one
    // checked.
    if (relative.find('\0') != std::string_view::npos) {
        throw PathError("A path holds a NUL byte: '" + std::string(relative) + "'");
    }
    // `base` itself may be a symbolic link; links are refused only in the segments below it.
    FileDescriptor current(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.IsOpen()) {
        throw Error(WithErrno("Cannot open the folder " + base, errno));
    }
    std::string where = base;
    std::size_t start = 0;
    // For "a//b" the segments are "a", "" and "b"; start then becomes 5, past the size of 4, and
    // the loop ends. An empty path gives one empty segment, which is skipped.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        const std::string segment(relative.substr(start, end - start));
        start = end + 1;
        if (segment.empty() || segment == ".") {
            continue;
        }
        // Found only when the walk gets here, so folders made for earlier segments remain.
        if (segment == "..") {
            throw PathError("The path '" + std::string(relative) + "' would leave its base folder " + base);
        }
        where += "/" + segment;
        // EEXIST is accepted whatever holds the name; the openat below decides whether it is a
        // real folder.
        if (::mkdirat(current.Get(), segment.c_str(), mode) != 0 && errno != EEXIST) {
            throw Error(WithErrno("Cannot create the folder " + where, errno));
        }
        FileDescriptor next(
            ::openat(current.Get(), segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            const int error = errno;
            struct stat info {};
            // The open error alone does not tell a link from a file, so the entry itself is
            // examined to choose the message.
            if (::fstatat(current.Get(), segment.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(info.st_mode)) {
                    throw PathError("Refusing to go through the symbolic link " + where);
                }
                if (!S_ISDIR(info.st_mode)) {
                    throw PathError("Cannot create the folder " + where + ": a file is in its place");
                }
            }
            throw Error(WithErrno("Cannot open the folder " + where, error));
        }
        // The next segment is resolved from this open folder, not from a path, so renaming or
        // swapping a parent does not redirect the walk.
        current = std::move(next);
    }
}

} // namespace vantrel::core
