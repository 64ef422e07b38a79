#pragma once

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::support {

// What a file tool works on: the configuration as read (no plug-in loaded, nothing connected) and
// a database of its own, never the process's current ones, so two windows over two files each
// change only their own database.
struct ToolConfiguration {
    std::shared_ptr<toolkit::MigrationConfiguration> Configuration;
    std::shared_ptr<toolkit::DataAccessManager> Database;

    // Reads the file and checks its database; throws with a text that names what is wrong: a file
    // that does not parse, one without version-control sessions, a database that is missing, not
    // a migration database or written by a newer version. Never creates or upgrades a database.
    static ToolConfiguration Open(const std::string& path);

    std::vector<std::string> SessionNames() const;
};

} // namespace vantrel::support
