#pragma once

#include "configuration/program/shared/ServerConnectionPage.h"

#include <optional>
#include <string>

namespace vantrel::setwright {

// The source of a StarTeam session: server, port, project (with its chooser), user, password
// (masked; stored protected) and the two local folders, as the children the converter's endpoint
// reads.
class StarTeamConnectionPage : public ServerConnectionPage {
    Q_OBJECT
public:
    StarTeamConnectionPage();

    std::string Port() const { return PortText(); }
    std::string Project() const { return TopLevelName(); }

    QLineEdit* ProjectBox() const { return Box(ProjectElement); }
    QPushButton* ChooseProjectButton() const { return ChooseButton(); }

    static constexpr const char* ProjectElement = "Project";
    // The port the converter's endpoint assumes when none is written.
    static constexpr const char* DefaultPort = "49201";
    static constexpr const char* ChooserTitle = "Choose a StarTeam project";

protected:
    QString ShownPassword(const std::string& stored, const std::string& sessionId) override;
    std::string StoredPassword(const std::string& sessionId) override;

private:
    // A stored password that cannot be decrypted here: saved back as stored unless replaced.
    std::optional<std::string> m_unreadablePassword;
};

} // namespace vantrel::setwright
