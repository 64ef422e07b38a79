#pragma once

// For converters' plug-in tests: the plug-in loaded as the framework loads it, by its provider
// name, and a migration configuration of one session of it.

#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/PluginLoader.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace vantrel::toolkit::testing {

struct PluginUnderTest {
    const char* ProviderId;   // the configuration's name for the provider
    const char* ProviderType; // "<library>:<factory class>"
    const char* SessionId;

    // ctest names the plug-in folder; a run of the test program by hand finds this build's.
    static void UseThisBuild() { ::setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0); }

    IConfigFactory& Factory() const {
        return PluginLoader::LoadFactory(ProviderId, ProviderTypeReference::Parse(ProviderType));
    }

    // A configuration of the one session, with `mappings` (Mapping elements) and `source` (its
    // Source element) as they stand.
    std::string Configuration(const std::string& mappings, const std::string& source) const {
        return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id=")") +
               ProviderId + R"("><Type>)" + ProviderType + R"(</Type></Provider>
  </Providers>
  <Database Provider="sqlite"><Name>migration</Name></Database>
  <VC>
    <Sessions>
      <Session Id=")" +
               SessionId + R"(" Provider=")" + ProviderId + R"(">
        <Settings />
        <Mappings>)" +
               mappings + R"(</Mappings>
        )" + source +
               R"(
      </Session>
    </Sessions>
  </VC>
</Migration>
)";
    }

    // That configuration written to `folder`/migration.xml and loaded from there.
    std::shared_ptr<MigrationConfiguration> Load(const std::string& folder, const std::string& mappings,
                                                 const std::string& source) const {
        const std::string path = folder + "/migration.xml";
        core::WriteFileAtomically(path, Configuration(mappings, source));
        return MigrationConfiguration::Load(path);
    }
};

} // namespace vantrel::toolkit::testing
