#pragma once

#include <QApplication>

namespace vantrel::configuration {

// The desktop programs' application: a failure that escaped every slot and handler is traced and
// reported in a message box here, the last resort, instead of ending the program.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vantrel::configuration
