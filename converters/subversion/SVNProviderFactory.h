#pragma once

#include "platform/toolkit/IConfigFactory.h"

#include <memory>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion {

// The plug-in's factory: the source endpoint from the endpoint element, or a new session.
class SVNProviderFactory : public toolkit::IConfigFactory {
public:
    static constexpr std::string_view ClassName = "SVNProviderFactory";

    // The plug-in's one factory, or null for another class name.
    static toolkit::IConfigFactory* ForClassName(const char* className);

    // VersionControlEndpoint: an SVNProvider read from `xml` (malformed XML is a
    // MigrationException); MigrationProvider: a new SVNVersionControlSession; anything else: null,
    // and nothing is read.
    std::unique_ptr<toolkit::ConfigObject> CreateInstance(toolkit::ConfigInterface requested,
                                                          const std::string& xml) override;
};

} // namespace vantrel::converters::subversion
