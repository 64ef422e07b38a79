#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::setwright {

// What a history walk reports as it goes: the revision it has reached and the folders found so
// far. Called on the walking thread.
using SVNBrowserCallback = std::function<void(std::int32_t revision, const std::vector<std::string>& found)>;

// Finds the folders that were ever direct children of a repository folder, following the folder
// back through copies; the branch mapping page scans trunk, branches and tags with it. The
// repository browser implements it; its ErrorMessage says why a walk failed.
class SVNHistoricalFolderSource {
public:
    virtual ~SVNHistoricalFolderSource() = default;

    // Repository paths ("/branches/b1") of every folder that was a direct child of path between
    // the two revisions (0: no limit); none on failure; a cancelled walk returns what it found.
    virtual std::optional<std::vector<std::string>>
    GetHistoricalChildrenFolders(const std::string& path, std::int32_t start, std::int32_t end,
                                 const SVNBrowserCallback& callback) = 0;
};

} // namespace vantrel::setwright
