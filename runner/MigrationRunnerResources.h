#pragma once

#include <string>
#include <string_view>

namespace vantrel::runner {

// The runner's user-facing texts, by key.
class MigrationRunnerResources {
public:
    MigrationRunnerResources() = delete;

    // The configuration file at `path` could not be loaded.
    static std::string ConfigFileError(std::string_view path);
    static std::string ServiceModeSelected();
    static std::string StopAllSessions();
    // `mode` is the running mode the configuration names.
    static std::string UnknownRunningMode(std::string_view mode);
};

} // namespace vantrel::runner
