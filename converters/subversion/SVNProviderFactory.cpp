/*
 * Turns a class name into the plug-in's one factory, which builds a new object on each successful
 * request and hands its ownership to the caller.
 */
#include "converters/subversion/SVNProviderFactory.h"

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"

namespace vantrel::converters::subversion {

toolkit::IConfigFactory* SVNProviderFactory::ForClassName(const char* className) {
    // Constructed on the first call and kept until the program ends, so callers share it and must
    // not delete the pointer.
    static SVNProviderFactory factory;
    return className && std::string_view(className) == ClassName ? &factory : nullptr;
}

std::unique_ptr<toolkit::ConfigObject> SVNProviderFactory::CreateInstance(toolkit::ConfigInterface requested,
                                                                          const std::string& xml) {
    switch (requested) {
    case toolkit::ConfigInterface::VersionControlEndpoint:
        return SVNProvider::FromXml(xml);
    case toolkit::ConfigInterface::MigrationProvider:
        return std::make_unique<SVNVersionControlSession>();
    }
    return nullptr;
}

} // namespace vantrel::converters::subversion
