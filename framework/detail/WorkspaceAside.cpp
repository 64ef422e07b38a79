/*
 * Climbs from the folder of the given path to the nearest marked folder, then has mkstemp choose
 * and create the name in one step, so two callers cannot be given the same one.
 */
#include "framework/detail/WorkspaceAside.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vantrel::framework::detail {

namespace fs = std::filesystem;

std::string NewAsideFile(const std::string& local) {
    std::string area;
    // For /a/b/c.txt the walk tries /a/b, then /a, and ends at the root, which is its own parent.
    for (auto path = fs::path(local).parent_path(); path.has_parent_path() && path != path.parent_path();
         path = path.parent_path()) {
        if (fs::is_directory(path) && core::IsFolderOurs(path.string())) {
            area = path.string() + ".vantrel-temp";
            break;
        }
    }
    std::string name;
    if (!area.empty()) {
        core::CreateDirectories(area);
        if (!core::IsFolderOurs(area)) {
            core::MarkFolderAsOurs(area);
        }
        name = area + "/aside-XXXXXX";
    } else {
        name = fs::path(local).parent_path().string() + "/.vantrel-aside-XXXXXX";
    }
    // mkstemp writes the chosen letters over the X characters, so name is the real path
    // afterwards.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw core::Error("No file to set " + local + " aside could be made (" + name +
                          "): " + std::strerror(errno));
    }
    ::close(fd);
    return name;
}

} // namespace vantrel::framework::detail
