/*
 * Makes a uniquely named folder, marks it as the program's own and removes its whole tree on
 * destruction. m_path doubles as the ownership flag: a move empties it in the source, and the
 * destructor skips an empty path. So one object at a time answers for a folder.
 */
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/detail/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vantrel::core {

TemporaryFolder::TemporaryFolder(const std::string& parent, std::string_view prefix) {
    std::string base = parent;
    if (base.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over, so the default base does not depend on the working
        // directory.
        base = tmpdir != nullptr && *tmpdir == '/' ? tmpdir : "/tmp";
    }
    if (prefix.find('/') != std::string_view::npos) {
        throw PathError("A temporary folder prefix cannot hold '/': " + std::string(prefix));
    }
    std::string pattern = base + "/" + std::string(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Error(detail::WithErrno("Cannot create a temporary folder under " + base, errno));
    }
    m_path = pattern;
    // No destructor runs for a constructor that throws, so the new folder is removed here.
    try {
        MarkFolderAsOurs(m_path);
    } catch (...) {
        ::rmdir(m_path.c_str());
        throw;
    }
}

TemporaryFolder::~TemporaryFolder() {
    if (m_path.empty()) {
        return;
    }
    try {
        RemoveTreeGuarded(m_path);
    } catch (...) {
        // A destructor cannot report; what is left is only a stale temporary folder.
    }
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
    if (this != &other) {
        // Takes over the current folder and removes it when this block ends.
        TemporaryFolder old(std::move(*this));
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

} // namespace vantrel::core
