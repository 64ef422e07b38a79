/*
 * Shows message boxes and keeps exceptions from leaving Qt slots. ShowMessage is a one-button form
 * of Ask, and GuardSlot uses it to report a failure it caught.
 */
#include "configuration/common/detail/MessageBoxes.h"

#include "platform/core/Trace.h"

#include <exception>

namespace vantrel::configuration::detail {

namespace {

QMessageBox::Icon IconOf(core::PromptLevel level) {
    switch (level) {
    case core::PromptLevel::Information:
        return QMessageBox::Information;
    case core::PromptLevel::Warning:
        return QMessageBox::Warning;
    case core::PromptLevel::Error:
        return QMessageBox::Critical;
    case core::PromptLevel::Question:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the enumerators above.
    return QMessageBox::NoIcon;
}

} // namespace

QMessageBox::StandardButton Ask(QWidget* parent, const std::string& title, const std::string& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, core::PromptLevel level) {
    QMessageBox box(IconOf(level), QString::fromStdString(title), QString::fromStdString(text), buttons,
                    parent);
    box.setDefaultButton(defaultButton);
    // Without this, Qt may detect markup in a message and render it; here a text such as "<b>" is
    // shown literally.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowMessage(QWidget* parent, const std::string& title, const std::string& text,
                 core::PromptLevel level) {
    // A box with only an OK button asks nothing, so a question is shown as information.
    Ask(parent, title, text, QMessageBox::Ok, QMessageBox::Ok,
        level == core::PromptLevel::Question ? core::PromptLevel::Information : level);
}

void GuardSlot(QWidget* parent, const std::function<void()>& body) {
    // Holds a copy of the message, because the exception is gone once its handler ends.
    std::string failure;
    try {
        body();
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unknown failure";
    }
    // Traced before the box is shown, so the failure is recorded even if showing it throws.
    core::TraceError("Setwright: " + failure);
    try {
        ShowMessage(parent, FailureCaption, failure, core::PromptLevel::Error);
    } catch (...) {
        // Nothing is left to report with; the trace line has it.
    }
}

} // namespace vantrel::configuration::detail
