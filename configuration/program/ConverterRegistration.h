#pragma once

#include <string>
#include <vector>

namespace vantrel::configuration {
class ConfigurationMainForm;
}

namespace vantrel::setwright {

// The switch that offers every plug-in, installed or not.
inline constexpr const char* AllConvertersSwitch = "--all-converters";

// Whether the command line (the arguments after the program, joined by blanks) holds the switch
// in any letter case, anywhere. Nothing else of it is read.
bool HasAllConvertersSwitch(const std::vector<std::string>& arguments);

// Registers the six plug-ins in their fixed order (CVS, Perforce, StarTeam, StarBase, Subversion,
// TFS); the window keeps those whose converter file is installed, or all with the switch. With
// folders, each converter file is looked for there instead of in the plug-in loader's folders.
void RegisterConverters(configuration::ConfigurationMainForm& window,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& converterFolders = {});

} // namespace vantrel::setwright
