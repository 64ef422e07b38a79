/*
 * Fills the main window with the converter plug-ins at start-up. RegisterConverters first settles,
 * through HasAllConvertersSwitch, whether all plug-ins are to be offered, then hands the window
 * ownership of one new configuration after another. The same folder list goes to all of them.
 */
#include "configuration/program/ConverterRegistration.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/program/cvs/CVSConverterConfiguration.h"
#include "configuration/program/perforce/PerforceConverterConfiguration.h"
#include "configuration/program/perforce/PerforceProductFactory.h"
#include "configuration/program/starbase/StarBaseConverterConfiguration.h"
#include "configuration/program/starbase/StarBaseProductClient.h"
#include "configuration/program/starteam/StarTeamConverterConfiguration.h"
#include "configuration/program/subversion/SVNConverterConfiguration.h"
#include "configuration/program/tfs/TFSConverterConfiguration.h"

#include <QString>

namespace vantrel::setwright {

bool HasAllConvertersSwitch(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        // A blank goes only between pieces: "a" and "--All-Converters" give "a --All-Converters".
        line += (line.empty() ? "" : " ") + argument;
    }
    if (line.empty()) {
        return false;
    }
    // Only the line is lowered, so the switch constant must itself stay in lower case. As this is
    // a substring test, a longer argument that contains the switch counts too.
    return QString::fromStdString(line).toLower().contains(QString(AllConvertersSwitch));
}

void RegisterConverters(configuration::ConfigurationMainForm& window,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& converterFolders) {
    // Set before the first registration, so that it is in force for all six plug-ins.
    if (HasAllConvertersSwitch(arguments)) {
        window.SetShowAllConverters(true);
    }
    window.RegisterConverter(std::make_unique<CVSConverterConfiguration>(converterFolders));
    window.RegisterConverter(std::make_unique<PerforceConverterConfiguration>(
        converterFolders, std::make_shared<PerforceProductFactory>()));
    window.RegisterConverter(std::make_unique<StarTeamConverterConfiguration>(converterFolders));
    // No StarBase client exists here: its factory says so wherever the browser would need it.
    window.RegisterConverter(std::make_unique<StarBaseConverterConfiguration>(
        std::make_shared<starbase::StarBaseProductServerFactory>(), converterFolders));
    window.RegisterConverter(std::make_unique<SVNConverterConfiguration>(converterFolders));
    window.RegisterConverter(std::make_unique<TFSConverterConfiguration>(converterFolders));
}

} // namespace vantrel::setwright
