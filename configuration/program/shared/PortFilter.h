#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace vantrel::setwright {

// Keeps a port box to a port number: on every change the text is accepted when it is empty or
// digits only, 1 to 65535, not starting with "0", and the file is marked modified; any other
// text is replaced by the last accepted one, the caret one place back. A page that fills the box
// with its signals blocked (a load) calls TakeBoxText, so the loaded port is what a rejected
// keystroke restores.
class PortFilter : public QObject {
    Q_OBJECT
public:
    explicit PortFilter(QLineEdit* box);

    static bool Accepts(const QString& text);
    const QString& LastAccepted() const { return m_lastAccepted; }
    void TakeBoxText();

    static constexpr const char* ExcludedPrefix = "0";
    static constexpr int HighestPort = 65535;

private:
    void OnTextChanged(const QString& text);

    QLineEdit* m_box;
    QString m_lastAccepted;
    bool m_restoring = false;
};

} // namespace vantrel::setwright
