// The demo converter's exported entries.
#include "framework/CommonVersionControlSession.h"
#include "platform/toolkit/IConfigFactory.h"
#include "runner/DependencyChecker.h"
#include "runner/demo/DemoProvider.h"
#include "runner/demo/DemoSession.h"

#include <string_view>

namespace {

using namespace vantrel;

class DemoProviderFactory : public toolkit::IConfigFactory {
public:
    std::unique_ptr<toolkit::ConfigObject> CreateInstance(toolkit::ConfigInterface requested,
                                                          const std::string& xml) override {
        switch (requested) {
        case toolkit::ConfigInterface::VersionControlEndpoint:
            return std::make_unique<runner::demo::DemoProvider>(xml);
        case toolkit::ConfigInterface::MigrationProvider:
            return std::make_unique<runner::demo::DemoSession>();
        }
        return nullptr;
    }
};

DemoProviderFactory g_factory;

} // namespace

VANTREL_EXPORT_CONFIG_FACTORY {
    return std::string_view(className ? className : "") == "DemoProviderFactory" ? &g_factory : nullptr;
}

VANTREL_EXPORT_PLUGIN_VERSION("1.0")

// Its source is a TFS collection: the dependency checker asks for the TFS client only. The copy
// built as vantrel_demo_cvs_converter says it is the CVS converter, so tests see a missing client.
#ifndef VANTREL_DEMO_CONVERTER_ID
#define VANTREL_DEMO_CONVERTER_ID "TFS"
#endif
VANTREL_EXPORT_CONVERTER_ID(VANTREL_DEMO_CONVERTER_ID)
