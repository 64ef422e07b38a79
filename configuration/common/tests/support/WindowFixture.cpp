/*
 * Builds the main window that tests drive, and the answers and lookups they use on it. The
 * constructor shows and activates a window with one TFS plug-in registered. FillNewSession and
 * TypeSessionName only return a function; it acts later, when it is called with the open dialog.
 * ShowTabOf and the page getters walk the window's tabs and get the form inside a tab through
 * FormTabHost.
 */
#include "WindowFixture.h"

#include "configuration/common/FormTabHost.h"
#include "runner/DependencyChecker.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace vantrel::configuration::testing {

WindowFixture::WindowFixture(std::shared_ptr<runner::DependencyChecker> checker, bool allPages) {
    Window = std::make_unique<ConfigurationMainForm>(std::move(checker));
    Window->RegisterConverter(allPages ? FullTfsPlugin() : TfsPlugin());
    Window->show();
    // Shortcuts and focus need an active window.
    QApplication::setActiveWindow(Window.get());
    Window->activateWindow();
    // Failure to become active only warns; the test goes on, and its key presses may then miss.
    if (!QTest::qWaitForWindowActive(Window.get())) {
        qWarning("the window did not become active");
    }
}

WindowFixture::~WindowFixture() {
    // The window is destroyed before the members are, so the driver and the folder outlive it.
    Window.reset();
}

std::string WindowFixture::PathIn(const std::string& name) const {
    return Folder.path().toStdString() + "/" + name;
}

std::string WindowFixture::CopyFixture(const std::string& name, const std::string& as) {
    const std::string target = PathIn(as);
    // QFile::copy refuses to overwrite, so an earlier copy of that name goes first.
    QFile::remove(QString::fromStdString(target));
    QFile::copy(QString::fromStdString(Fixture(name)), QString::fromStdString(target));
    // A copy takes over its source's permissions; a read-only fixture would otherwise give a file
    // that can't be saved to.
    QFile::setPermissions(QString::fromStdString(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

ModalDriver::Answer FillNewSession(int row, const QString& id) {
    return [row, id](QWidget* widget) {
        auto* dialog = qobject_cast<NewSessionDialog*>(widget);
        if (!dialog) {
            qWarning("not the new-session dialog: %s", qPrintable(DialogText(widget)));
            return;
        }
        // A negative row leaves the dialog's own selection. Item rectangles are in viewport
        // coordinates, so the click goes to the viewport.
        if (row >= 0) {
            QListWidget* list = dialog->List();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
        }
        QTest::keyClicks(dialog->IdBox(), id);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    };
}

ModalDriver::Answer TypeSessionName(const QString& id) {
    return [id](QWidget* widget) {
        auto* dialog = qobject_cast<SessionNameDialog*>(widget);
        if (!dialog) {
            qWarning("not the rename dialog: %s", qPrintable(DialogText(widget)));
            return;
        }
        // With everything selected, the typed id replaces the old name instead of extending it.
        dialog->IdBox()->selectAll();
        QTest::keyClicks(dialog->IdBox(), id);
        QTest::keyClick(dialog->IdBox(), Qt::Key_Return);
    };
}

void ShowTabOf(ConfigurationMainForm& window, QWidget* page) {
    QTabWidget* tabs = window.Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        if (FormTabHost::FormOf(tabs->widget(i)) == page) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            return;
        }
    }
}

TestConnectionPage* ShownConnectionPage(ConfigurationMainForm& window) {
    return ShownPage<TestConnectionPage>(window);
}

SessionSettingsPage* ShownSettingsPage(ConfigurationMainForm& window) {
    return ShownPage<SessionSettingsPage>(window);
}

} // namespace vantrel::configuration::testing
