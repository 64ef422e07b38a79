/*
 * Builds a modal form from a credential request and turns what was typed into a Credentials value.
 * Ask is the whole round trip: it constructs the dialog, runs it and reads Answer only after OK.
 */
#include "configuration/common/detail/CredentialsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vantrel::configuration::detail {

CredentialsDialog::CredentialsDialog(QWidget* parent, const core::CredentialRequest& request)
    : QDialog(parent) {
    setObjectName("CredentialsDialog");
    setWindowTitle(QString::fromStdString(request.Title));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QString::fromStdString(request.Message), this);
    message->setWordWrap(true);
    layout->addWidget(message);
    // The target gets its own line only when the request names one.
    if (!request.Target.empty()) {
        layout->addWidget(new QLabel(QString::fromStdString(request.Target), this));
    }
    // Created without a parent; addLayout below hands it to the outer layout.
    auto* form = new QFormLayout;
    m_user = new QLineEdit(QString::fromStdString(request.User), this);
    m_user->setObjectName("User");
    m_password = new QLineEdit(this);
    m_password->setObjectName("Password");
    // Masks the display only; text() still returns the real password for Answer.
    m_password->setEchoMode(QLineEdit::Password);
    m_save = new QCheckBox(tr("Remember these credentials"), this);
    m_save->setObjectName("Save");
    form->addRow(tr("User name:"), m_user);
    form->addRow(tr("Password:"), m_password);
    layout->addLayout(form);
    layout->addWidget(m_save);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (request.User.empty() ? m_user : m_password)->setFocus();
    // The width is fixed here, while the height follows the content, so it has to come after all
    // widgets are added.
    resize(380, sizeHint().height());
}

// Reads the widgets as they stand, without trimming or checking for empty fields.
core::Credentials CredentialsDialog::Answer() const {
    return {m_user->text().toStdString(), m_password->text().toStdString(), m_save->isChecked()};
}

std::optional<core::Credentials> CredentialsDialog::Ask(QWidget* parent,
                                                        const core::CredentialRequest& request) {
    // Lives on the stack, so the answer must be copied out before the method returns.
    CredentialsDialog dialog(parent, request);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Answer();
}

} // namespace vantrel::configuration::detail
