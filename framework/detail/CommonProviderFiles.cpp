/*
 * Reads, writes, links and clears the files that a fetch leaves on disk and the cache entries made
 * from them. Reading opens a path without following links and judges what it is from the open
 * descriptor. Local writes first refuse a link or folder at the target, whereas cache writes
 * replace the name by a rename. Clearing empties a file in place only while it has a single name,
 * because a hard link may share its bytes with a cache entry. System call failures are mostly
 * thrown as core::Error, but the removal functions report them as false.
 */
#include "framework/detail/CommonProviderFiles.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Uuid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::framework::detail {

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// "a/b" gives "a", "/a" gives "/", and a bare "a" gives ".", so the result can always be opened or
// created as a folder.
std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Owns a file descriptor for one scope. A negative value is accepted and never closed, so the
// result of open can be wrapped before it is checked.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// A folder that cannot be opened counts as not empty, which keeps EnsureOwnedFolder from marking
// it.
bool IsEmptyFolder(const std::string& path) {
    DIR* stream = ::opendir(path.c_str());
    if (stream == nullptr) {
        return false;
    }
    bool empty = true;
    while (dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(stream);
    return empty;
}

} // namespace

namespace {

FetchedContent Fetched(const std::string& path, bool read) {
    // O_NOFOLLOW makes a link at the last path component fail with ELOOP, handled below.
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        // Saved at once, since later calls may change errno.
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        if (error == ELOOP) {
            // A link the source holds (a Subversion special file, a link in a CVS checkout): its
            // text is the content, the file it points to is not ours to read.
            std::string target(4096, '\0');
            const auto length = ::readlink(path.c_str(), target.data(), target.size());
            if (length < 0) {
                throw core::Error("Cannot read the link " + path + ": " + Reason(errno));
            }
            // readlink adds no terminating zero and returns the length, so the string is cut to
            // it.
            target.resize(static_cast<std::size_t>(length));
            return {FetchedContent::KindType::Content, std::move(target)};
        }
        throw core::Error("Cannot open the downloaded file " + path + ": " + Reason(error));
    }
    struct stat info {};
    // Asking the descriptor, not the path, ties the type check to the very file that is read
    // below, even if the name is replaced meanwhile.
    if (::fstat(fd.Get(), &info) != 0) {
        throw core::Error("Cannot read the downloaded file " + path + ": " + Reason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return {FetchedContent::KindType::NotRegular, {}};
    }
    if (!read) {
        return {FetchedContent::KindType::Content, {}, true};
    }
    std::string bytes;
    // The size is only a hint for the allocation; the loop reads until read returns 0, so a file
    // that changes size meanwhile is still read to its end.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const auto got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any byte arrived, so it is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            throw core::Error("Cannot read the downloaded file " + path + ": " + Reason(errno));
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return {FetchedContent::KindType::Content, std::move(bytes)};
}

} // namespace

FetchedContent ReadFetchedContent(const std::string& path) {
    return Fetched(path, true);
}

FetchedContent InspectFetchedContent(const std::string& path) {
    return Fetched(path, false);
}

void RefuseLinkOrFolder(const std::string& path) {
    struct stat info {};
    // A path that lstat cannot look up passes, as a file yet to be created must.
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            throw core::PathError("Refusing to write through the symbolic link " + path);
        }
        if (S_ISDIR(info.st_mode)) {
            throw core::PathError("Cannot write the file " + path + ": a folder is in its place");
        }
    }
}

namespace {

void PrepareLocalFile(const std::string& path) {
    // Refusing comes first, so a rejected path leaves no new folders behind.
    RefuseLinkOrFolder(path);
    core::CreateDirectories(ParentOf(path));
}

// A cache entry is put in place by a rename, which replaces whatever name is there (a link
// included, never followed), so only its folders are needed.
void PrepareCacheEntry(const std::string& path) {
    core::CreateDirectories(ParentOf(path));
}

} // namespace

void WriteLocalFile(const std::string& path, std::string_view bytes, core::FileDurability durability) {
    PrepareLocalFile(path);
    if (durability == core::FileDurability::Unflushed) {
        core::WriteFileInPlace(path, bytes, 0644);
    } else {
        core::WriteFileAtomically(path, bytes, 0644, durability);
    }
}

void CopyLocalFile(const std::string& from, const std::string& path, core::FileDurability durability) {
    PrepareLocalFile(path);
    // The third argument is true only for Unflushed, the case that WriteLocalFile writes in place.
    core::CopyFileInBlocks(from, path, durability == core::FileDurability::Unflushed, 0644, durability);
}

void CopyCacheEntry(const std::string& from, const std::string& path) {
    PrepareCacheEntry(path);
    core::CopyFileInBlocks(from, path, false, 0644, core::FileDurability::Unflushed);
}

void WriteCacheEntry(const std::string& path, std::string_view bytes) {
    PrepareCacheEntry(path);
    core::WriteFileAtomically(path, bytes, 0644, core::FileDurability::Unflushed);
}

void LinkCacheEntry(const std::string& from, const std::string& path) {
    PrepareCacheEntry(path);
    const auto slash = path.find_last_of('/');
    // For "/c/ab" this is "/c/.ab.link-<uuid>". It sits in the entry's own folder because a rename
    // cannot cross file systems, and the detour is needed because link refuses a name that exists,
    // while rename replaces it.
    const std::string temporary = ParentOf(path) + "/." +
                                  path.substr(slash == std::string::npos ? 0 : slash + 1) + ".link-" +
                                  core::NewUuid();
    if (::link(from.c_str(), temporary.c_str()) != 0) {
        const int error = errno;
        // Another file system, one that refuses hard links, or a file with its maximum number of
        // links: a copy serves the reader equally well.
        if (error == EXDEV || error == EPERM || error == EMLINK) {
            core::CopyFileInBlocks(from, path, false, 0644, core::FileDurability::Unflushed);
            return;
        }
        throw core::Error("Cannot link " + from + " as " + path + ": " + Reason(error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw core::Error("Cannot put the cache entry " + path + " in place: " + Reason(error));
    }
}

void SetLocalFileMode(const std::string& path, mode_t mode) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw core::Error("Cannot open the downloaded file " + path + ": " + Reason(errno));
    }
    // The mask drops the file type bits, so only permissions are compared; a file that already has
    // the mode is not touched.
    if ((info.st_mode & 07777) != mode && ::fchmod(fd.Get(), mode) != 0) {
        throw core::Error("Cannot set the mode of " + path + ": " + Reason(errno));
    }
}

bool RemoveStaleFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing file is already the wanted result; any other lookup failure leaves its state
        // unknown and counts as not removed.
        return errno == ENOENT;
    }
    if (S_ISDIR(info.st_mode)) {
        return false;
    }
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    if (errno != EACCES) {
        return false;
    }
    // A read-only folder: unlinking needs write rights on it. The folder is opened without
    // following a link, so no rights change reaches anything outside our tree.
    Descriptor parent(::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Owner rights are added to the existing ones, so 0555 becomes 0755; the wider mode stays
    // after the removal.
    struct stat folder {};
    if (parent.Get() < 0 || ::fstat(parent.Get(), &folder) != 0 ||
        ::fchmod(parent.Get(), (folder.st_mode & 07777) | S_IRWXU) != 0) {
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool IsSoleRegularFile(const std::string& path) {
    struct stat named {};
    // A link count above 1 means another name, such as one made by LinkCacheEntry, shares the same
    // bytes.
    return ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_nlink == 1;
}

bool ClearStaleFile(const std::string& path) {
    if (!IsSoleRegularFile(path)) {
        return RemoveStaleFile(path); // nothing there, a link, a folder or a shared file
    }
    // Opened without O_TRUNC, so nothing is lost before the checks are repeated on the descriptor:
    // the name may have come to mean another file since the lstat, and emptying a shared one would
    // empty its other names too.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.Get() >= 0 && ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        ::ftruncate(fd.Get(), 0) == 0) {
        return true;
    }
    return RemoveStaleFile(path);
}

void EnsureOwnedFolder(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        core::CreateDirectories(path);
        core::MarkFolderAsOurs(path);
        return;
    }
    // A folder with content may hold somebody else's files, and the mark would allow its deletion.
    if (S_ISDIR(info.st_mode) && !core::IsFolderOurs(path) && IsEmptyFolder(path)) {
        core::MarkFolderAsOurs(path);
    }
}

} // namespace vantrel::framework::detail
