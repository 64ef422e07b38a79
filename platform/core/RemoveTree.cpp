#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/detail/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantrel::core {

using detail::FileDescriptor;
using detail::WithErrno;

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsMarked(int directory) {
    struct stat info {};
    return ::fstatat(directory, FolderMarkerName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// Opens the folder `name` inside `parent` without following a link; a folder we may not list or
// change is given owner rights first, since it is about to be emptied.
FileDescriptor OpenChildFolder(int parent, const char* name, const std::string& where) {
    FileDescriptor child(::openat(parent, name, DirectoryFlags));
    if (!child.IsOpen() && errno == EACCES) {
        struct stat info {};
        if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
            ::fchmodat(parent, name, (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
            child = FileDescriptor(::openat(parent, name, DirectoryFlags));
        }
    }
    if (!child.IsOpen()) {
        throw Error(WithErrno("Cannot open the folder " + where, errno));
    }
    struct stat info {};
    if (::fstat(child.Get(), &info) != 0) {
        throw Error(WithErrno("Cannot read the folder " + where, errno));
    }
    if ((info.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(child.Get(), (info.st_mode & 07777) | S_IRWXU) != 0) {
        throw Error(WithErrno("Cannot make the folder writable: " + where, errno));
    }
    return child;
}

struct Level {
    std::string Name; // entry name inside the parent level
    struct stat Identity {};
};

// Removes every entry of the folder that is not a folder (nor `keep`) in one pass, and returns
// the name of a sub-folder still to empty, or an empty name when none is left. One pass per
// sub-folder keeps a wide folder linear rather than one listing per file.
std::string RemoveFilesFindFolder(int directory, const char* keep, const std::string& where) {
    FileDescriptor copy(::dup(directory));
    DIR* stream = copy.IsOpen() ? ::fdopendir(copy.Get()) : nullptr;
    if (stream == nullptr) {
        throw Error(WithErrno("Cannot list the folder " + where, errno));
    }
    copy.Release();
    // The duplicate shares the listing position with earlier passes; start from the top.
    ::rewinddir(stream);
    std::string folder;
    int failure = 0;
    std::string failedName;
    errno = 0;
    while (dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            (keep != nullptr && std::strcmp(name, keep) == 0)) {
            errno = 0;
            continue;
        }
        struct stat info {};
        if (::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                failure = errno;
                failedName = name;
                break;
            }
        } else if (S_ISDIR(info.st_mode)) {
            if (folder.empty()) {
                folder = name;
            }
        } else if (::unlinkat(directory, name, 0) != 0 && errno != ENOENT) {
            failure = errno;
            failedName = name;
            break;
        }
        errno = 0;
    }
    if (failure == 0 && errno != 0) {
        failure = errno;
    }
    ::closedir(stream);
    if (failure != 0) {
        throw Error(
            WithErrno("Cannot remove " + where + (failedName.empty() ? "" : "/" + failedName), failure));
    }
    return folder;
}

// Empties the folder open as `top`. Walks down and back up holding one descriptor at a time, so
// depth is limited neither by PATH_MAX nor by the number of open files; going up through ".."
// is checked against the folder we came from, so a tree moved meanwhile is not followed.
void EmptyFolder(FileDescriptor top, const std::string& topPath, const char* keep) {
    std::vector<Level> levels;
    struct stat topIdentity {};
    if (::fstat(top.Get(), &topIdentity) != 0) {
        throw Error(WithErrno("Cannot read the folder " + topPath, errno));
    }
    if ((topIdentity.st_mode & S_IRWXU) != S_IRWXU &&
        ::fchmod(top.Get(), (topIdentity.st_mode & 07777) | S_IRWXU) != 0) {
        throw Error(WithErrno("Cannot make the folder writable: " + topPath, errno));
    }
    levels.push_back({std::string(), topIdentity});
    FileDescriptor current = std::move(top);
    std::string where = topPath;

    while (true) {
        const std::string name =
            RemoveFilesFindFolder(current.Get(), levels.size() == 1 ? keep : nullptr, where);
        if (!name.empty()) {
            FileDescriptor child = OpenChildFolder(current.Get(), name.c_str(), where + "/" + name);
            Level level{name, {}};
            ::fstat(child.Get(), &level.Identity);
            levels.push_back(level);
            current = std::move(child);
            where += "/" + name;
            continue;
        }
        if (levels.size() == 1) {
            return;
        }
        // This folder is empty: go up and remove it.
        const Level done = levels.back();
        levels.pop_back();
        FileDescriptor parent(::openat(current.Get(), "..", DirectoryFlags));
        struct stat parentIdentity {};
        if (!parent.IsOpen() || ::fstat(parent.Get(), &parentIdentity) != 0 ||
            !SameFile(parentIdentity, levels.back().Identity)) {
            throw Error("The folder " + where + " was moved while it was being removed");
        }
        current = std::move(parent);
        where.resize(where.size() - done.Name.size() - 1);
        if (::unlinkat(current.Get(), done.Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            throw Error(WithErrno("Cannot remove the folder " + where + "/" + done.Name, errno));
        }
    }
}

struct GuardedFolder {
    FileDescriptor Parent;
    FileDescriptor Folder;
    std::string Name;
};

// Opens `path` for removal, or returns no folder when nothing is there; throws PathError for
// anything the guards refuse.
bool OpenGuarded(const std::string& path, GuardedFolder& guarded) {
    if (path.empty()) {
        throw PathError("Refusing to remove a folder with an empty path");
    }
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.find_last_of('/');
    const std::string parentPath = slash == std::string::npos
                                       ? std::string(".")
                                       : (slash == 0 ? std::string("/") : trimmed.substr(0, slash));
    guarded.Name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (guarded.Name.empty() || guarded.Name == "." || guarded.Name == ".." || trimmed == "/") {
        throw PathError("Refusing to remove " + path);
    }

    guarded.Parent = FileDescriptor(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!guarded.Parent.IsOpen()) {
        if (errno == ENOENT) {
            return false;
        }
        throw Error(WithErrno("Cannot open the folder above " + path, errno));
    }
    struct stat info {};
    if (::fstatat(guarded.Parent.Get(), guarded.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw Error(WithErrno("Cannot read " + path, errno));
    }
    if (S_ISLNK(info.st_mode)) {
        throw PathError("Refusing to remove " + path + ": it is a symbolic link");
    }
    if (!S_ISDIR(info.st_mode)) {
        throw PathError("Refusing to remove " + path + ": it is not a folder");
    }
    struct stat root {};
    if (::stat("/", &root) == 0 && SameFile(info, root)) {
        throw PathError("Refusing to remove the root folder");
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        struct stat homeInfo {};
        if (::stat(home, &homeInfo) == 0 && SameFile(info, homeInfo)) {
            throw PathError("Refusing to remove the home folder " + path);
        }
    }
    guarded.Folder = FileDescriptor(::openat(guarded.Parent.Get(), guarded.Name.c_str(), DirectoryFlags));
    struct stat opened {};
    if (!guarded.Folder.IsOpen() || ::fstat(guarded.Folder.Get(), &opened) != 0 || !SameFile(info, opened)) {
        throw Error(WithErrno("Cannot open the folder " + path, errno));
    }
    if (!IsMarked(guarded.Folder.Get())) {
        throw PathError("Refusing to remove " + path + ": this system did not create it (no " +
                        FolderMarkerName + " marker)");
    }
    return true;
}

} // namespace

void MarkFolderAsOurs(const std::string& path) {
    WriteFileAtomically(path + "/" + FolderMarkerName, "Created by Vantrel; it may remove this folder.\n",
                        0644);
}

bool IsFolderOurs(const std::string& path) {
    FileDescriptor folder(::open(path.c_str(), DirectoryFlags));
    return folder.IsOpen() && IsMarked(folder.Get());
}

void RemoveTreeGuarded(const std::string& path) {
    GuardedFolder guarded;
    if (!OpenGuarded(path, guarded)) {
        return;
    }
    EmptyFolder(std::move(guarded.Folder), path, nullptr);
    if (::unlinkat(guarded.Parent.Get(), guarded.Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        throw Error(WithErrno("Cannot remove the folder " + path, errno));
    }
}

void RemoveTreeContents(const std::string& path) {
    GuardedFolder guarded;
    if (!OpenGuarded(path, guarded)) {
        return;
    }
    EmptyFolder(std::move(guarded.Folder), path, FolderMarkerName);
}

} // namespace vantrel::core
