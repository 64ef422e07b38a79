// Setwright: the window that edits and runs a migration configuration.
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/GuardedApplication.h"
#include "configuration/common/QtUserPrompt.h"
#include "configuration/program/ConverterRegistration.h"

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace vantrel;
    // Copied before the application object exists, because Qt takes the options it knows out of
    // argc and argv. With argc 0 the offset is 0 and the list is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    configuration::GuardedApplication application(argc, argv);
    application.setApplicationName("Setwright");

    configuration::ConfigurationMainForm window;
    auto prompt = std::make_shared<configuration::QtUserPrompt>();
    prompt->Attach(&window);
    core::UserPrompt::Install(prompt);
    setwright::RegisterConverters(window, arguments);

    window.show();
    const int status = application.exec();
    // The prompt is shared and can outlive the window, so it lets go of the window while that
    // still exists.
    prompt->Detach();
    core::UserPrompt::Install(nullptr);
    return status;
}
