#pragma once

#include "configuration/common/FolderMapping.h"
#include "configuration/program/subversion/SVNBranchScan.h"

#include <string>
#include <vector>

namespace vantrel::setwright {

// What the branch page's OK makes of a scan: the session's folder mappings, `TagFolders` and
// `ScannedPaths`. Kept apart from the dialog so the rules read in one place.
class SVNBranchMapping {
public:
    struct Input {
        std::string BranchesFolder; // as typed
        std::string TrunkTarget;    // TFS paths, as typed
        std::string BranchesTarget;
        bool CloakBranches = false;
        std::vector<configuration::FolderMapping> Mappings; // the session's, in page order
        std::string TagFolders;
        std::string ScannedPaths;
    };
    struct Outcome {
        // Ordered by source; a found folder that already was a source keeps its mapping.
        std::vector<configuration::FolderMapping> Mappings;
        std::string TagFolders;
        std::string ScannedPaths;
        // A folder had several locations (the trunk, or a branch that lived elsewhere): they now
        // share one TFS folder.
        bool SeveralLocations = false;
    };

    static Outcome Apply(const Input& input, const SVNBranchScanResult& scan);

    // Whether the TFS branches folder is the TFS trunk folder or lies inside it (letter case and
    // trailing separators ignored). An empty trunk target overlaps nothing.
    static bool Overlaps(const std::string& trunkTarget, const std::string& branchesTarget);

    // The elements of a ';'-list, empty ones dropped, and the list joined back.
    static std::vector<std::string> SplitList(const std::string& list);
    static std::string JoinList(const std::vector<std::string>& elements);
};

} // namespace vantrel::setwright
