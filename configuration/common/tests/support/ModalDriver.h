#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace vantrel::configuration::testing {

// Answers the modal dialogs a test provokes, in order: each new active modal widget is handed to
// the next queued answer on the window thread. A modal widget nobody expected is recorded and
// rejected, so that a test sees it instead of hanging.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget* dialog)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver& Then(Answer answer);
    // Leaves the modal widgets `pass` picks to the code under test: a busy indicator that may or
    // may not show, depending on the machine's speed, must not take an answer meant for a message.
    ModalDriver& PassOver(std::function<bool(QWidget*)> pass);

    // Answers a message box with a click on the button; its text is recorded.
    static Answer Press(QMessageBox::StandardButton button);
    // Types a path into a non-native file dialog and presses Enter.
    static Answer TypePath(const QString& path);
    // Clicks the dialog's Cancel button (or rejects it when it has none).
    static Answer Cancel();

    // Texts of the message boxes seen, answered or not.
    QStringList Messages() const { return m_messages; }
    QStringList Unexpected() const { return m_unexpected; }
    std::size_t Remaining() const { return m_answers.size(); }
    // Spins the event loop until every queued answer was used (or the time is up).
    bool WaitUntilDone(int milliseconds = 5000);

private:
    void Poll();

    QTimer m_timer;
    std::deque<Answer> m_answers;
    std::function<bool(QWidget*)> m_passOver;
    QStringList m_messages;
    QStringList m_unexpected;
};

// Runs `act` once, as soon as `dialog()` is the active modal widget, every queued answer was
// used and no message box of the dialog is left: the moment a dialog is back in front after the
// message it raised, and the code that raised it has gone on. No fixed delay, so a
// loaded machine cannot reorder the steps.
void WhenBackInFront(ModalDriver& driver, std::function<QWidget*()> dialog,
                     std::function<void(QWidget*)> act);

// The text of a message box, or the title of another dialog.
QString DialogText(QWidget* dialog);

} // namespace vantrel::configuration::testing
