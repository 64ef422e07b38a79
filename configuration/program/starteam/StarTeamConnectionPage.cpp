#include "configuration/program/starteam/StarTeamConnectionPage.h"

#include "configuration/program/shared/ProtectedPassword.h"
#include "platform/core/Secrets.h"

#include <QLineEdit>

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
        PasswordBox()->clear();
        m_unreadablePassword = stored;
        protectedpassword::WarnUnreadable(this, sessionId, error);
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
    return protectedpassword::Protect(PasswordBox()->text().toStdString(), sessionId);
}

} // namespace vantrel::setwright
