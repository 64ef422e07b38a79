#pragma once

#include "platform/toolkit/IConfigFactory.h"

#include <memory>
#include <string>
#include <string_view>

namespace vantrel::converters::cvs {

// The plug-in's factory: the source endpoint from the endpoint element, or a new session.
class CVSProviderFactory : public toolkit::IConfigFactory {
public:
    static constexpr std::string_view ClassName = "CVSProviderFactory";

    // The plug-in's one factory, or null for another class name.
    static toolkit::IConfigFactory* ForClassName(const char* className);

    // VersionControlEndpoint: a CVSProvider read from `xml` (malformed XML is a
    // MigrationException); MigrationProvider: a new CVSVersionControlSession; anything else: null.
    std::unique_ptr<toolkit::ConfigObject> CreateInstance(toolkit::ConfigInterface requested,
                                                          const std::string& xml) override;
};

} // namespace vantrel::converters::cvs
