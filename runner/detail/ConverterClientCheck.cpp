/*
 * Turns the dependency checker's answer into one optional text, where no value means that the
 * session may start.
 */
#include "runner/detail/ConverterClientCheck.h"

#include "runner/DependencyChecker.h"

namespace vantrel::runner::detail {

std::optional<std::string> ConverterClientCheck(const std::string& pluginFile) {
    // Built on the first call and shared by later ones; the language makes that initialization
    // thread-safe.
    static const DependencyChecker checker;
    std::string message;
    std::optional<std::string> downloadAddress;
    if (checker.CheckConverterDependencies(pluginFile, message, downloadAddress)) {
        return std::nullopt;
    }
    // A failed check must not return an empty text, which would tell the user nothing.
    if (message.empty()) {
        message = "the plug-in '" + pluginFile + "' does not say which converter it is";
    }
    if (downloadAddress) {
        message += " (download: " + *downloadAddress + ")";
    }
    return message;
}

} // namespace vantrel::runner::detail
