#pragma once

#include "platform/toolkit/IConfigFactory.h"

#include <memory>
#include <string>
#include <string_view>

namespace vantrel::converters::starteam {

// The plug-in's factory: the source endpoint from the endpoint element, or a new session.
class StarTeamProviderFactory : public toolkit::IConfigFactory {
public:
    static constexpr std::string_view ClassName = "StarTeamProviderFactory";

    // The plug-in's one factory, or null for another class name.
    static toolkit::IConfigFactory* ForClassName(const char* className);

    // VersionControlEndpoint: a StarTeamProvider read from `xml` (malformed XML is a
    // MigrationException); MigrationProvider: a new StarTeamVersionControlSession; anything else: null.
    std::unique_ptr<toolkit::ConfigObject> CreateInstance(toolkit::ConfigInterface requested,
                                                          const std::string& xml) override;
};

} // namespace vantrel::converters::starteam
