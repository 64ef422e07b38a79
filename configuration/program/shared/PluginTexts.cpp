#include "configuration/program/shared/PluginTexts.h"

#include <sys/stat.h>

namespace vantrel::setwright {

std::string ResolveConverterFile(const std::string& file, const std::vector<std::string>& folders) {
    if (folders.empty()) {
        return file;
    }
    for (const auto& folder : folders) {
        const std::string candidate = folder + "/" + file;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            return candidate;
        }
    }
    // Not installed in any of them: a path that names the first folder, so messages say where.
    return folders.front() + "/" + file;
}

} // namespace vantrel::setwright
