/*
 * Builds a fixed-size dialog from four text labels, a read-only text box and an OK button; the
 * version line comes from a macro set at build time.
 */
#include "support/AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vantrel::support {

AboutBox::AboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle("About Helmdesk");
    setObjectName("AboutBox");
    auto* layout = new QVBoxLayout(this);
    for (const QString& line : {QString("Helmdesk"), "Version " + Version(),
                                QString("Copyright \u00a9 the Vantrel developers"), QString("Vantrel")}) {
        // The dialog is the parent of each label, so Qt deletes them together with it.
        layout->addWidget(new QLabel(line, this));
    }
    auto* description = new QPlainTextEdit(this);
    description->setObjectName("description");
    description->setReadOnly(true);
    layout->addWidget(description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString AboutBox::Version() {
#ifdef VANTREL_VERSION
    const QString version = VANTREL_VERSION;
#else
    const QString version;
#endif
    // An undefined VANTREL_VERSION and one defined as empty text both end here and give the fixed
    // text.
    return version.isEmpty() ? QString("(unknown version)") : version;
}

} // namespace vantrel::support
