#pragma once

#include "platform/core/UserPrompt.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;

namespace vantrel::configuration::detail {

// Asks for a user name and a password (masked) and whether to keep them.
class CredentialsDialog : public QDialog {
    Q_OBJECT
public:
    CredentialsDialog(QWidget* parent, const core::CredentialRequest& request);

    core::Credentials Answer() const;

    // Modal; nothing when the user cancels.
    static std::optional<core::Credentials> Ask(QWidget* parent, const core::CredentialRequest& request);

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_save;
};

} // namespace vantrel::configuration::detail
