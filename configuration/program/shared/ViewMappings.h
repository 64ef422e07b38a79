#pragma once

#include "configuration/common/FolderMapping.h"
#include "configuration/common/RepositoryItem.h"

#include <functional>
#include <string>
#include <vector>

namespace vantrel::setwright {

// The two TFS folders of a view mapping request: where the root view goes, and below which every
// other view gets a folder named after it. Either may be empty (that part is not generated).
struct ViewMappingEntry {
    std::string RootViewFolder;
    std::string ViewsParentFolder;
};

struct GeneratedViewMappings {
    std::vector<configuration::FolderMapping> Mappings;
    // A view with more than one source (a root folder renamed in its history): its mappings
    // share one target, which the duplicate-destination check would warn about.
    bool SeveralNames = false;
};

// Whether the views' parent folder is the root view's folder or lies below it (letter case
// ignored): the other views' folders would then land inside the root view's.
bool ViewFoldersOverlap(const ViewMappingEntry& entry);

// One mapping per source of each view of the tree: the root view to the root-view folder, every
// other view (breadth first) to the parent folder followed by its name. `sourcesOf(view)` gives
// a view's source paths (none: the view is passed over).
GeneratedViewMappings
GenerateViewMappings(const ViewMappingEntry& entry, configuration::RepositoryItem& viewTree,
                     const std::function<std::vector<std::string>(const std::string&)>& sourcesOf);

// The page's mappings after OK: every existing mapping stays; a generated one is added only when
// its branch has no mapping of its source path; sorted by branch, then source path (stable).
std::vector<configuration::FolderMapping>
MergeViewMappings(std::vector<configuration::FolderMapping> existing,
                  const std::vector<configuration::FolderMapping>& generated);

} // namespace vantrel::setwright
