#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vantrel::toolkit {

// What a caller asks a plug-in factory for.
enum class ConfigInterface {
    VersionControlEndpoint = 1, // a source endpoint, from the session's source element
    MigrationProvider = 2,      // a session, from the session element
};
std::string_view ConfigInterfaceName(ConfigInterface requested);

// Base of every object a plug-in factory makes, so that one owning pointer carries either.
class ConfigObject {
public:
    virtual ~ConfigObject() = default;
};

// The factory a converter plug-in exports. CreateInstance returns null for an interface the
// plug-in does not provide; malformed XML is a MigrationException naming what is wrong.
class IConfigFactory {
public:
    virtual ~IConfigFactory() = default;
    virtual std::unique_ptr<ConfigObject> CreateInstance(ConfigInterface requested,
                                                         const std::string& xml) = 0;
};

// The plug-in's one exported entry. `className` is the factory class the configuration's
// provider type names; the entry returns its factory (owned by the plug-in, alive while the
// module is loaded) or null when it has no factory of that name.
using ConfigFactoryEntry = IConfigFactory* (*)(const char* className);
inline constexpr const char* ConfigFactoryEntryName = "VantrelConfigFactory";

} // namespace vantrel::toolkit

// Declares the entry in a plug-in's Plugin.cpp:
//   VANTREL_EXPORT_CONFIG_FACTORY { return std::string_view(className) == "X" ? &factory : nullptr; }
#define VANTREL_EXPORT_CONFIG_FACTORY                                                                        \
    extern "C" __attribute__((visibility("default"))) vantrel::toolkit::IConfigFactory*                      \
    VantrelConfigFactory(const char* className)
