#pragma once

#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/NewSessionDialog.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace vantrel::runner {
class DependencyChecker;
}

namespace vantrel::configuration::testing {

// A shown main window with the TFS test plug-in registered (with every session page when asked),
// a folder for files and a driver for the dialogs it raises.
struct WindowFixture {
    explicit WindowFixture(std::shared_ptr<runner::DependencyChecker> checker = nullptr,
                           bool allPages = false);
    ~WindowFixture();

    // A copy of a fixture file in the folder; returns its path.
    std::string CopyFixture(const std::string& name, const std::string& as);
    std::string PathIn(const std::string& name) const;

    QTemporaryDir Folder;
    ModalDriver Driver;
    std::unique_ptr<ConfigurationMainForm> Window;
};

// An answer that fills the new-session dialog: picks the plug-in row and types the id, then OK.
ModalDriver::Answer FillNewSession(int row, const QString& id);
// An answer that types an id into the rename dialog and presses Enter.
ModalDriver::Answer TypeSessionName(const QString& id);

// The page of that type of the session on screen, or null.
template <class Page> Page* ShownPage(ConfigurationMainForm& window) {
    QTabWidget* tabs = window.Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        if (auto* page = dynamic_cast<Page*>(FormTabHost::FormOf(tabs->widget(i)))) {
            return page;
        }
    }
    return nullptr;
}
// Brings the tab of the page to the front.
void ShowTabOf(ConfigurationMainForm& window, QWidget* page);

// The connection page and settings page of the session on screen.
TestConnectionPage* ShownConnectionPage(ConfigurationMainForm& window);
SessionSettingsPage* ShownSettingsPage(ConfigurationMainForm& window);

} // namespace vantrel::configuration::testing
