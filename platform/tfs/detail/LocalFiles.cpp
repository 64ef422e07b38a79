#include "platform/tfs/detail/LocalFiles.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::tfs::detail {

namespace fs = std::filesystem;

void LocalFiles::Write(const std::string& path, std::string_view content, bool readOnly) {
    auto parent = fs::path(path).parent_path();
    if (!parent.empty())
        core::CreateDirectories(parent.string());
    // Written in place and not synced: a workspace file is fetched again whenever it is in doubt
    // (a crash undoes the pending changes and puts the committed files back), and a large get,
    // branch or merge must not pay a new inode, a rename and a disk flush per file. A link in the
    // file's place is replaced, never written through.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.c_str());
    core::WriteFileInPlace(path, content, readOnly ? 0444 : 0644);
}

void LocalFiles::MakeWritable(const std::string& path) {
    // Two calls at most, as for every file of a pend: the path library's form takes three.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        ::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
}

void LocalFiles::MakeReadOnly(const std::string& path) {
    // One call, as for every file of a check-in: the files a workspace holds are 0444.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0)
        ::chmod(path.c_str(), st.st_mode & ~mode_t(0222) & 07777);
}

void LocalFiles::MakeReadOnly(const std::string& path, unsigned mode) {
    if ((mode & 0222) != 0)
        ::chmod(path.c_str(), static_cast<mode_t>(mode) & ~mode_t(0222) & 07777);
}

void LocalFiles::MakeReadOnly(int fd, unsigned mode) {
    if ((mode & 0222) != 0)
        ::fchmod(fd, static_cast<mode_t>(mode) & ~mode_t(0222) & 07777);
}

LocalFiles::Type LocalFiles::Kind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Type::Missing;
    if (S_ISREG(st.st_mode))
        return Type::File;
    if (S_ISDIR(st.st_mode))
        return Type::Folder;
    return Type::Other;
}

bool LocalFiles::IsWritableFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & S_IWUSR) != 0;
}

bool LocalFiles::Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool LocalFiles::IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

void LocalFiles::RemoveFile(const std::string& path) {
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    if (fs::is_regular_file(status) || fs::is_symlink(status))
        fs::remove(path, ec);
}

void LocalFiles::RemoveEmptyFolder(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec))
        fs::remove(path, ec);
}

void LocalFiles::Move(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec)) || from == to)
        return;
    auto parent = fs::path(to).parent_path();
    if (!parent.empty())
        core::CreateDirectories(parent.string());
    fs::rename(from, to, ec);
}

} // namespace vantrel::tfs::detail
