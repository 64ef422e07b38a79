/*
 * Checks the box after each change and undoes a rejected one, with the last accepted text as the
 * only state to return to.
 */
#include "configuration/program/shared/PortFilter.h"

#include "configuration/common/ConfigurationMainForm.h"

#include <QLineEdit>

#include <algorithm>

namespace vantrel::setwright {

PortFilter::PortFilter(QLineEdit* box) : QObject(box), m_box(box) {
    connect(box, &QLineEdit::textChanged, this, &PortFilter::OnTextChanged);
}

bool PortFilter::Accepts(const QString& text) {
    if (text.isEmpty()) {
        return true;
    }
    // Digits only: a sign or blanks would parse as a number but are no port a server is given.
    if (text.startsWith(ExcludedPrefix) || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // At most five digits get here, so toInt cannot overflow; 65535 passes and 65536 fails.
    const int port = text.toInt();
    return port >= 1 && port <= HighestPort;
}

void PortFilter::TakeBoxText() {
    m_lastAccepted = Accepts(m_box->text()) ? m_box->text() : QString();
}

void PortFilter::OnTextChanged(const QString& text) {
    if (m_restoring) {
        return;
    }
    if (Accepts(text)) {
        if (auto* window = configuration::ConfigurationMainForm::Current()) {
            window->SetModified(true);
        }
    } else {
        const int caret = m_box->cursorPosition();
        // setText emits textChanged at once; the flag makes that nested call return before it
        // marks the file modified.
        m_restoring = true;
        m_box->setText(m_lastAccepted);
        m_restoring = false;
        // Typing "x" after "80" leaves the caret at 3; "80" is restored and the caret goes to
        // min(2, 2) = 2.
        m_box->setCursorPosition(std::max(0, std::min<int>(caret - 1, m_lastAccepted.size())));
    }
    m_lastAccepted = m_box->text();
}

} // namespace vantrel::setwright
