#pragma once

#include <string>
#include <vector>

namespace vantrel::setwright {

// The fixed texts of one plug-in: the converter file it configures, the names from which its
// provider's type reference "module:Class" is built, its provider id and its display name.
struct PluginTexts {
    std::string ConverterFile;
    std::string DisplayName;
    std::string ProviderClassName;
    std::string ProviderModuleName;
    std::string ProviderId;
};

// Where a plug-in looks for its converter file: empty means the loader's folders (the file name
// alone); otherwise the first of these folders that holds it, as an absolute path.
std::string ResolveConverterFile(const std::string& file, const std::vector<std::string>& folders);

} // namespace vantrel::setwright
