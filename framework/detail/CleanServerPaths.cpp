#include "framework/detail/CleanServerPaths.h"

namespace vantrel::framework::detail {

bool CleanServerPaths::Contains(std::string_view path, bool isFolder) const {
    const Set& set = isFolder ? m_folders : m_files;
    return set.find(path) != set.end();
}

void CleanServerPaths::Add(std::string_view path, bool isFolder) {
    if (Size() >= m_capacity) {
        m_files.clear();
        m_folders.clear();
    }
    (isFolder ? m_folders : m_files).emplace(path);
}

} // namespace vantrel::framework::detail
