// The plug-in's exported entries.
#include "converters/starteam/StarTeamProviderFactory.h"
#include "framework/CommonVersionControlSession.h"
#include "runner/DependencyChecker.h"

// The className argument is declared by the macro itself; the entry's result is whatever
// ForClassName returns for that name.
VANTREL_EXPORT_CONFIG_FACTORY {
    return vantrel::converters::starteam::StarTeamProviderFactory::ForClassName(className);
}

VANTREL_EXPORT_PLUGIN_VERSION("1.0")
VANTREL_EXPORT_CONVERTER_ID("StarTeam")
