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
    // Written beside the target and renamed over it, so a reader never sees half a file; not
    // synced: a workspace file is fetched again whenever it is in doubt, and a large get or branch
    // must not wait for one disk flush per file.
    auto temporary = path + ".vantrel-tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw core::Error("Cannot write " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < content.size()) {
        auto wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0) {
            auto error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw core::Error("Cannot write " + path + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (readOnly)
        ::fchmod(fd, 0444);
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        auto error = errno;
        ::unlink(temporary.c_str());
        throw core::Error("Cannot write " + path + ": " + std::strerror(error));
    }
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
