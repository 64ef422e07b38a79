#pragma once

#include "platform/toolkit/IConfigFactory.h"

namespace vantrel::converters::tfs {

// Makes the plug-in's objects for the framework: the source endpoint from the session's Source
// element, the session for the session element; nothing for any other interface.
class TFSProviderFactory : public toolkit::IConfigFactory {
public:
    static constexpr const char* ClassName = "TFSProviderFactory";

    std::unique_ptr<toolkit::ConfigObject> CreateInstance(toolkit::ConfigInterface requested,
                                                          const std::string& xml) override;
};

} // namespace vantrel::converters::tfs
