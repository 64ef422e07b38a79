#pragma once

#include "platform/toolkit/IConfigFactory.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::toolkit {

// A provider's type reference: "module:ClassName", e.g. "vantrel_converter_subversion:SVNProviderFactory".
struct ProviderTypeReference {
    std::string Module;
    std::string ClassName;

    // Throws MigrationException naming the text when it is not of that form.
    static ProviderTypeReference Parse(std::string_view text);
    std::string ToString() const { return Module + ":" + ClassName; }
};

// Loads converter plug-ins with dlopen. A module is looked for in every folder of
// VANTREL_PLUGIN_PATH (absolute entries only, in order), then in the program's ../lib folder;
// the file is the module name itself when it ends in ".so", else lib<module>.so or <module>.so.
// Loaded modules stay loaded for the life of the process, so objects they made stay valid.
class PluginLoader {
public:
    // The folders searched, in order.
    static std::vector<std::string> SearchFolders();

    // The factory named by a provider; every failure is a MigrationException naming the
    // provider, the module and the folders searched.
    static IConfigFactory& LoadFactory(const std::string& providerId, const ProviderTypeReference& type);
};

} // namespace vantrel::toolkit
