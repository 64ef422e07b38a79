/*
 * Delivers events through the same guard that the dialogs' slots use.
 */
#include "configuration/common/GuardedApplication.h"

#include "configuration/common/detail/MessageBoxes.h"

namespace vantrel::configuration {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Stays false when delivery throws, so the event counts as unhandled.
    bool handled = false;
    detail::GuardSlot(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace vantrel::configuration
