/*
 * Every 10 ms this looks for the active modal widget and hands a newly seen one to the first
 * answer in a queue, so a test can drive dialogs whose exec() blocks the code that raised them.
 * Then fills the queue before the dialog comes up, and Press, TypePath and Cancel build the
 * answers as plain functions. All of it depends on a running event loop, be it that of exec() or
 * the one WaitUntilDone spins.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vantrel::configuration::testing {

namespace {

constexpr const char* SeenProperty = "vantrelModalSeen";

} // namespace

QString DialogText(QWidget* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        return box->text();
    }
    return dialog->windowTitle();
}

void WhenBackInFront(ModalDriver& driver, std::function<QWidget*()> dialog,
                     std::function<void(QWidget*)> act) {
    // The timer has no parent and lives until its condition is met, so the driver it holds by
    // reference must live as long.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(
        timer, &QTimer::timeout, [timer, &driver, dialog = std::move(dialog), act = std::move(act)] {
            QWidget* target = dialog();
            // The message is hidden, and so the dialog active, while its exec() has not yet
            // returned to the code that raised it: wait until the box itself is gone.
            if (target && driver.Remaining() == 0 && QApplication::activeModalWidget() == target &&
                target->findChildren<QMessageBox*>().isEmpty()) {
                // Stopped first, because act may run an event loop of its own, and another tick
                // there would call it again.
                timer->stop();
                timer->deleteLater();
                act(target);
            }
        });
    timer->start();
}

ModalDriver::ModalDriver() {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() {
    m_timer.stop();
}

ModalDriver& ModalDriver::Then(Answer answer) {
    m_answers.push_back(std::move(answer));
    return *this;
}

ModalDriver& ModalDriver::PassOver(std::function<bool(QWidget*)> pass) {
    m_passOver = std::move(pass);
    return *this;
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->property(SeenProperty).toBool()) {
        return;
    }
    // Asked before the mark is set, so a widget passed over is asked about again at each tick and
    // uses up no answer.
    if (m_passOver && m_passOver(modal)) {
        return;
    }
    modal->setProperty(SeenProperty, true);
    if (qobject_cast<QMessageBox*>(modal)) {
        m_messages << DialogText(modal);
    }
    if (m_answers.empty()) {
        m_unexpected << DialogText(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return;
    }
    Answer answer = std::move(m_answers.front());
    // Taken off the queue before it runs: Remaining() can be 0 while the last answer is still
    // waiting for its event.
    m_answers.pop_front();
    // Answered from a fresh event, so that the dialog's own show has finished.
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, this, [answer = std::move(answer), target] {
        if (target) {
            answer(target);
        }
    });
}

bool ModalDriver::WaitUntilDone(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!m_answers.empty() && timer.elapsed() < milliseconds) {
        QTest::qWait(10);
    }
    // The loop ends when the last answer is taken, not when it has run; these 20 ms give it time
    // to run and the dialog time to close.
    QTest::qWait(20);
    return m_answers.empty();
}

ModalDriver::Answer ModalDriver::Press(QMessageBox::StandardButton button) {
    return [button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* target = box ? box->button(button) : nullptr;
        // Rejecting ends the dialog's exec(), so a wrong dialog gives a warning and not a hang.
        if (!target) {
            qWarning("ModalDriver: the dialog '%s' has no such button", qPrintable(DialogText(dialog)));
            if (auto* d = qobject_cast<QDialog*>(dialog)) {
                d->reject();
            }
            return;
        }
        QTest::mouseClick(target, Qt::LeftButton);
    };
}

ModalDriver::Answer ModalDriver::TypePath(const QString& path) {
    return [path](QWidget* dialog) {
        // Object name of the line edit in Qt's own file dialog; a native one has no such child.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) {
            qWarning("ModalDriver: '%s' is no file dialog", qPrintable(DialogText(dialog)));
            if (auto* d = qobject_cast<QDialog*>(dialog)) {
                d->reject();
            }
            return;
        }
        edit->clear();
        QTest::keyClicks(edit, path);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

ModalDriver::Answer ModalDriver::Cancel() {
    return [](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            if (auto* cancel = box->button(QMessageBox::Cancel)) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                return;
            }
        }
        for (auto* buttons : dialog->findChildren<QDialogButtonBox*>()) {
            if (auto* cancel = buttons->button(QDialogButtonBox::Cancel)) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                return;
            }
        }
        for (auto* button : dialog->findChildren<QPushButton*>()) {
            // text() returns a copy, so removing the mnemonic mark lets "&Cancel" match and leaves
            // the label alone.
            if (button->text().remove('&') == "Cancel") {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        if (auto* d = qobject_cast<QDialog*>(dialog)) {
            d->reject();
        }
    };
}

} // namespace vantrel::configuration::testing
