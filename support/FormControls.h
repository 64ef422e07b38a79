/*
 * Inline helpers that convert text, fill message patterns, show messages and create widgets at
 * fixed positions.
 */
#pragma once

#include "configuration/common/ResourceStrings.h"
#include "platform/core/UserPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <initializer_list>
#include <string>

// The small pieces every tool window lays out by hand: placed controls, texts and messages.
namespace vantrel::support::form {

// Takes the bytes as UTF-8, as fromStdString does.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string Format(const char* pattern, std::initializer_list<std::string> values) {
    return configuration::ResourceStrings::Format(pattern, values);
}

// Goes through the current UserPrompt, so whichever prompt is installed decides how the text
// appears.
inline void ShowMessage(const char* title, const std::string& text, core::PromptLevel level) {
    core::UserPrompt::Current()->ShowMessage(title, text, level);
}

// The name becomes the Qt object name, by which findChild can look the field up.
inline QLineEdit* Field(QWidget* parent, const char* name, QRect geometry) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    return field;
}

inline QPushButton* Button(QWidget* parent, const char* text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    return button;
}

// Returns nothing, since the parent owns the label.
inline void Label(QWidget* parent, const char* text, QRect geometry) {
    (new QLabel(text, parent))->setGeometry(geometry);
}

} // namespace vantrel::support::form
