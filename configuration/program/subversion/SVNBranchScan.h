#pragma once

#include "configuration/program/subversion/SVNHistoricalFolderSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

// What the branch page's worker scans: the revision range and the three repository folders
// (an empty one is not scanned).
struct SVNBranchInfo {
    std::int32_t StartRevision = 0;
    std::int32_t EndRevision = 0;
    std::string TrunkPath;
    std::string BranchesPath;
    std::string TagsPath;
};

// One progress report of a scan: the revision it has reached and the folders found so far.
struct BranchMappingEntry {
    std::int32_t Revision = 0;
    std::int32_t FoldersFound = 0;
};

// What the three scans found: every folder that was ever a branch, and every location the trunk
// folder and the tags folder ever had.
struct SVNBranchScanResult {
    std::vector<std::string> BranchFolders;
    std::vector<std::string> TrunkLocations;
    std::vector<std::string> TagFolderLocations;
    // The message of the last scan that failed (empty when none did).
    std::string Message;
    // Cancellation was seen between two scans: the later ones did not run.
    bool Stopped = false;
};

// Runs the scans one after the other on the calling thread (the page's worker). A cancel is
// checked before each scan, since each walk starts afresh and would not see a request made
// between two of them.
class SVNBranchScan {
public:
    using Progress = std::function<void(const BranchMappingEntry&)>;

    static SVNBranchScanResult Run(SVNHistoricalFolderSource& history,
                                   const configuration::RepositoryBrowser& browser, const SVNBranchInfo& info,
                                   const std::function<bool()>& cancelled, const Progress& progress);

    // A typed repository folder as the walk takes it: trimmed, with one leading '/' and no
    // trailing one ("/" stays the root); empty stays empty.
    static std::string RepositoryFolder(const std::string& text);
    // The folder above a repository path ("/trunk" for "/trunk/src"); empty for a top folder.
    static std::string ParentOf(const std::string& path);
};

} // namespace vantrel::setwright
