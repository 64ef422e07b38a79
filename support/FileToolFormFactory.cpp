#include "support/FileToolFormFactory.h"

#include "platform/core/UserPrompt.h"

#include <QFileDialog>
#include <QWidget>

#include <exception>

namespace vantrel::support {

QWidget* FileToolFormFactory::CreateForm(QWidget* owner) {
    // Qt's own dialog, so that it looks the same everywhere and tests can drive it.
    const QString path = QFileDialog::getOpenFileName(owner, DialogTitle, QString(), DialogFilter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) {
        return nullptr;
    }
    try {
        return m_createOver(path.toStdString());
    } catch (const std::exception& failure) {
        core::UserPrompt::Current()->ShowMessage(
            "Helmdesk", "The tool cannot open " + path.toStdString() + ":\n" + failure.what(),
            core::PromptLevel::Error);
        return nullptr;
    }
}

} // namespace vantrel::support
