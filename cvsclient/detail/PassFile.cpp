#include "cvsclient/detail/PassFile.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs::detail {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw core::Error("Cannot " + what + " \"" + path + "\": " + std::strerror(errno));
}

} // namespace

std::string DefaultPassFile() {
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        throw core::Error("Neither XDG_CONFIG_HOME nor HOME is set: no place for the CVS password file");
    return base + "/vantrel/cvs/passfile";
}

void PreparePassFile(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        throw core::Error("The CVS password file \"" + path + "\" must be an absolute path below a folder");
    std::string folder = path.substr(0, slash);
    core::CreateDirectories(folder, 0700);
    if (::chmod(folder.c_str(), 0700) != 0)
        Fail("protect the folder", folder);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("open the CVS password file", path);
    int rc = ::fchmod(fd, 0600);
    ::close(fd);
    if (rc != 0)
        Fail("protect the CVS password file", path);
}

} // namespace vantrel::cvs::detail
