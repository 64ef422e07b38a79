/*
 * Recognises the CVS class name in a configuration and makes the object asked for: an endpoint
 * read from its XML, or a session, for which the XML is not used.
 */
#include "converters/cvs/CVSProviderFactory.h"

#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"

namespace vantrel::converters::cvs {

toolkit::IConfigFactory* CVSProviderFactory::ForClassName(const char* className) {
    // One instance shared by all callers, created on first use; they must not delete it.
    static CVSProviderFactory factory;
    // The null check comes first because a string_view must not be built from a null pointer.
    return className && std::string_view(className) == ClassName ? &factory : nullptr;
}

std::unique_ptr<toolkit::ConfigObject> CVSProviderFactory::CreateInstance(toolkit::ConfigInterface requested,
                                                                          const std::string& xml) {
    switch (requested) {
    case toolkit::ConfigInterface::VersionControlEndpoint:
        return CVSProvider::FromXml(xml);
    case toolkit::ConfigInterface::MigrationProvider:
        return std::make_unique<CVSVersionControlSession>();
    }
    return nullptr;
}

} // namespace vantrel::converters::cvs
