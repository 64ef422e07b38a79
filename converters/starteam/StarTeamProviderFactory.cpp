/*
 * Gives out the plug-in's single factory by class name and builds from it either an endpoint read
 * from XML or a new session. An unknown class name or interface yields null, not an exception.
 */
#include "converters/starteam/StarTeamProviderFactory.h"

#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"

namespace vantrel::converters::starteam {

toolkit::IConfigFactory* StarTeamProviderFactory::ForClassName(const char* className) {
    static StarTeamProviderFactory factory;
    // Null is tested first, because a string_view must not be built from it.
    return className && std::string_view(className) == ClassName ? &factory : nullptr;
}

std::unique_ptr<toolkit::ConfigObject>
StarTeamProviderFactory::CreateInstance(toolkit::ConfigInterface requested, const std::string& xml) {
    switch (requested) {
    case toolkit::ConfigInterface::VersionControlEndpoint:
        return StarTeamProvider::FromXml(xml);
    case toolkit::ConfigInterface::MigrationProvider:
        return std::make_unique<StarTeamVersionControlSession>();
    }
    return nullptr;
}

} // namespace vantrel::converters::starteam
