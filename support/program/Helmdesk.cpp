// Helmdesk: the toolbox for the data that migration sessions leave behind.
#include "configuration/common/GuardedApplication.h"
#include "configuration/common/QtUserPrompt.h"
#include "support/SupportMainForm.h"

#include <memory>

int main(int argc, char** argv) {
    using namespace vantrel;
    // Qt needs the application object before the first widget, so it is made before the window.
    configuration::GuardedApplication application(argc, argv);
    application.setApplicationName("Helmdesk");

    support::SupportMainForm window;
    auto prompt = std::make_shared<configuration::QtUserPrompt>();
    prompt->Attach(&window);
    core::UserPrompt::Install(prompt);

    window.show();
    const int status = application.exec();
    // The window is destroyed when main returns, so the prompt lets go of it first.
    prompt->Detach();
    core::UserPrompt::Install(nullptr);
    return status;
}
