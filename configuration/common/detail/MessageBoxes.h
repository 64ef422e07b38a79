#pragma once

#include "platform/core/UserPrompt.h"

#include <QMessageBox>

#include <functional>
#include <string>

class QWidget;

namespace vantrel::configuration::detail {

// The window thread's message boxes; the window, its pages and the prompt all show them here.
void ShowMessage(QWidget* parent, const std::string& title, const std::string& text, core::PromptLevel level);
QMessageBox::StandardButton Ask(QWidget* parent, const std::string& title, const std::string& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                core::PromptLevel level = core::PromptLevel::Question);

// Runs a slot's or handler's body; a failure that escapes it is reported in a message box and
// traced, never passed into Qt's event loop.
void GuardSlot(QWidget* parent, const std::function<void()>& body);

// The caption of failure reports.
inline constexpr const char* FailureCaption = "Setwright";

} // namespace vantrel::configuration::detail
