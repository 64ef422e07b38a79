/*
 * Builds the runner's user-facing sentences, each as a new string made from fixed text, the
 * argument and, for the running modes, MigrationRunner's constants.
 */
#include "runner/MigrationRunnerResources.h"

#include "runner/MigrationRunner.h"

namespace vantrel::runner {

std::string MigrationRunnerResources::ConfigFileError(std::string_view path) {
    return "The migration configuration file '" + std::string(path) + "' could not be loaded.";
}

std::string MigrationRunnerResources::ServiceModeSelected() {
    return "Service mode selected: the sessions run until they are stopped.";
}

std::string MigrationRunnerResources::StopAllSessions() {
    return "Stopping all sessions; what they migrated is kept and the next run resumes from there.";
}

// The names come from the constants, so a changed mode name or setting key appears here by itself;
// a new mode has to be added to this list by hand.
std::string MigrationRunnerResources::UnknownRunningMode(std::string_view mode) {
    return "The running mode '" + std::string(mode) + "' is not known; use " +
           std::string(MigrationRunner::FullMode) + ", " + std::string(MigrationRunner::SourceMode) + ", " +
           std::string(MigrationRunner::TfsMode) + " or " + std::string(MigrationRunner::ServiceMode) +
           " (setting " + std::string(MigrationRunner::RunningModeKey) + "). No session was started.";
}

} // namespace vantrel::runner
