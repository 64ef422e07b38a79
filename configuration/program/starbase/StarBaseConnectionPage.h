#pragma once

#include "configuration/program/shared/ServerConnectionPage.h"

#include <string>

namespace vantrel::setwright {

// The source of a StarBase session: server, port, project (with its chooser), user, password
// (masked; stored as typed, the form the StarBase converter reads) and the two local folders.
class StarBaseConnectionPage : public ServerConnectionPage {
    Q_OBJECT
public:
    StarBaseConnectionPage();

    std::string Port() const { return PortText(); }
    std::string Project() const { return TopLevelName(); }

    QLineEdit* ProjectBox() const { return Box(ProjectElement); }
    QPushButton* ChooseProjectButton() const { return ChooseButton(); }

    static constexpr const char* ProjectElement = "Project";
    // StarBase servers are StarTeam servers: the same port unless one is written.
    static constexpr const char* DefaultPort = "49201";
    static constexpr const char* ChooserTitle = "Choose a StarBase project";

protected:
    QString ShownPassword(const std::string& stored, const std::string& sessionId) override;
};

} // namespace vantrel::setwright
