#pragma once

#include <QDialog>

namespace vantrel::support {

// The program's name, version, rights notice and maker.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner = nullptr);

    // The build's version, or a fixed text when the build does not say.
    static QString Version();
};

} // namespace vantrel::support
