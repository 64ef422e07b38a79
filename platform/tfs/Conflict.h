#pragma once

#include "platform/tfs/Enums.h"

#include <string>

namespace vantrel::tfs {

// A conflict in a workspace, found by a get or a merge; settled by Workspace::ResolveConflict.
struct Conflict {
    int ConflictId = 0;
    std::string ServerItem;
    std::string LocalItem;
    std::string Message;
    tfs::Resolution Resolution = tfs::Resolution::None;
    bool IsResolved = false;
};

} // namespace vantrel::tfs
