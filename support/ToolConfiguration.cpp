/*
 * Turns a configuration file into a session list and an open database, checking each step before
 * the next one relies on it.
 */
#include "support/ToolConfiguration.h"

#include <stdexcept>

namespace vantrel::support {

ToolConfiguration ToolConfiguration::Open(const std::string& path) {
    ToolConfiguration tool;
    tool.Configuration = toolkit::MigrationConfiguration::Parse(path);
    auto* vc = tool.Configuration->VC();
    // Later code takes the first session and the VC part for granted, so both are settled here
    // before the database is touched.
    if (!vc || vc->Sessions.empty()) {
        throw std::runtime_error("The configuration " + path + " has no version-control sessions.");
    }
    const auto settings = tool.Configuration->ResolveDatabase();
    tool.Database = std::make_shared<toolkit::DataAccessManager>(settings);
    if (!tool.Database->DoesDbExist()) {
        throw std::runtime_error("The migration database " + settings.FilePath +
                                 " does not exist or is not a migration database.");
    }
    const int version = tool.Database->SchemaVersion();
    // An older or equal version passes; only a version above CurrentSchemaVersion is refused.
    if (version > toolkit::DataAccessManager::CurrentSchemaVersion) {
        throw std::runtime_error("The migration database " + settings.FilePath + " has schema version " +
                                 std::to_string(version) + "; this program knows versions up to " +
                                 std::to_string(toolkit::DataAccessManager::CurrentSchemaVersion) + ".");
    }
    return tool;
}

// Needs an object returned by Open: the VC pointer is not checked again here.
std::vector<std::string> ToolConfiguration::SessionNames() const {
    std::vector<std::string> names;
    for (const auto& session : Configuration->VC()->Sessions) {
        names.push_back(session.Id);
    }
    return names;
}

} // namespace vantrel::support
