#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;

namespace vantrel::configuration {
class BackgroundWorker;
class ListChoiceDialog;
class RepositoryBrowser;
} // namespace vantrel::configuration

namespace vantrel::setwright {

// The chooser of a connection page's top-level name (a module, depot or project): its button
// opens a list dialog that a background worker fills from the browser's top-level names, and OK
// puts the chosen name into the box. The button is enabled exactly while a browser is set. A
// second request while the worker or the browser is busy is refused with a message; Cancel
// cancels the browser (which ends its running command) and the worker, and a result that arrives
// after the dialog closed is dropped. Window thread only.
class TopLevelChooser : public QObject {
    Q_OBJECT
public:
    // The dialog and the worker belong to the page; the button's clicks run Choose.
    TopLevelChooser(QWidget* page, QLineEdit* box, QPushButton* button, const QString& title);

    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser);
    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const { return m_browser; }

    // The button's click: returns when the dialog has closed (or was refused).
    void Choose();

    configuration::ListChoiceDialog* Dialog() const { return m_dialog; }
    configuration::BackgroundWorker* Worker() const { return m_worker; }

    static constexpr const char* BusyMessage =
        "The repository is still busy with an earlier request; wait for it to end, or cancel it.";
    static constexpr const char* NoConnectionMessage = "The repository cannot be reached.";
    static constexpr const char* NoNamesMessage = "The repository gave no list of names.";

private:
    QWidget* m_page;
    QLineEdit* m_box;
    QPushButton* m_button;
    configuration::ListChoiceDialog* m_dialog;
    configuration::BackgroundWorker* m_worker;
    std::shared_ptr<configuration::RepositoryBrowser> m_browser;
};

} // namespace vantrel::setwright
