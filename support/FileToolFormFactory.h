#pragma once

#include "support/ToolFormFactory.h"

#include <string>

namespace vantrel::support {

// A tool that works on a migration configuration file: asks for the file, then makes the window
// over it. Cancel gives nothing; a window that cannot be made over the file shows why and gives
// nothing.
class FileToolFormFactory : public ToolFormFactory {
public:
    using CreateOver = std::function<QWidget*(const std::string& configurationPath)>;

    explicit FileToolFormFactory(CreateOver create) : m_createOver(std::move(create)) {}

    QWidget* CreateForm(QWidget* owner) override;

    static constexpr const char* DialogTitle = "Open migration configuration";
    static constexpr const char* DialogFilter = "Migration configuration (*.xml)";

private:
    CreateOver m_createOver;
};

} // namespace vantrel::support
