#include "configuration/program/starteam/StarTeamConnectionPage.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Secrets.h"

#include <QLineEdit>

#include <stdexcept>

namespace vantrel::setwright {

StarTeamConnectionPage::StarTeamConnectionPage()
    : ServerConnectionPage({"Project:",
                            ProjectElement,
                            "ChooseProject",
                            ChooserTitle,
                            DefaultPort,
                            {},
                            {ServerElement, PortElement, ProjectElement, WorkingDirectoryElement,
                             DownloadCacheElement, UserElement, PasswordElement}}) {
    connect(PasswordBox(), &QLineEdit::textEdited, this, [this] { m_unreadablePassword.reset(); });
}

QString StarTeamConnectionPage::ShownPassword(const std::string& stored, const std::string& sessionId) {
    m_unreadablePassword.reset();
    try {
        return QString::fromStdString(core::UnprotectSecret(stored));
    } catch (const std::exception& error) {
        // Shown as it stands, it would be saved as a plain password and the stored one lost.
        PasswordBox()->clear();
        m_unreadablePassword = stored;
        configuration::detail::ShowMessage(this, configuration::ResourceStrings::ProgramName(),
                                           "The stored password of session " + sessionId +
                                               " cannot be read (" + error.what() +
                                               "); it is kept as stored unless you type a new one.",
                                           core::PromptLevel::Warning);
        return {};
    }
}

std::string StarTeamConnectionPage::StoredPassword(const std::string& sessionId) {
    if (m_unreadablePassword) {
        return *m_unreadablePassword;
    }
    if (PasswordBox()->text().isEmpty()) {
        return {};
    }
    try {
        return core::ProtectSecret(PasswordBox()->text().toStdString());
    } catch (const std::exception& error) {
        std::string keyPath;
        try {
            keyPath = core::SecretKeyPath();
        } catch (const std::exception&) {
            keyPath = "(no key folder)";
        }
        throw std::runtime_error("The password of session " + sessionId +
                                 " cannot be protected with the key " + keyPath + ": " + error.what());
    }
}

} // namespace vantrel::setwright
