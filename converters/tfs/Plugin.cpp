// The TFS-to-TFS converter's exported entries.
#include "converters/tfs/TFSProviderFactory.h"
#include "framework/CommonVersionControlSession.h"
#include "runner/DependencyChecker.h"

#include <string_view>

namespace {

vantrel::converters::tfs::TFSProviderFactory g_factory;

} // namespace

VANTREL_EXPORT_CONFIG_FACTORY {
    return std::string_view(className ? className : "") ==
                   vantrel::converters::tfs::TFSProviderFactory::ClassName
               ? &g_factory
               : nullptr;
}

VANTREL_EXPORT_PLUGIN_VERSION("1.0")
VANTREL_EXPORT_CONVERTER_ID("TFS")
