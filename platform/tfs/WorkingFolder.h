#pragma once

#include <string>

namespace vantrel::tfs {

// One mapping of a workspace: a server folder to a local folder, or a cloak (no local folder).
struct WorkingFolder {
    std::string ServerItem;
    std::string LocalItem;
    bool IsCloaked = false;
};

} // namespace vantrel::tfs
