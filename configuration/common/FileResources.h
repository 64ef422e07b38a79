#pragma once

#include <string>

namespace vantrel::configuration {

class FileResources {
public:
    FileResources() = delete;

    // An empty configuration: the providers, TFS servers, database and sessions a new file starts
    // with, and the configuration-wide RunningMode under which it runs.
    static const std::string& TemplateConfiguration();
};

} // namespace vantrel::configuration
