#pragma once

#include "configuration/program/shared/ServerConnectionPage.h"

#include <cstdint>
#include <string>

namespace vantrel::setwright {

// The source of a Perforce session: server, port, depot (with its chooser), user, password
// (masked), client (workspace) and the two local folders, saved as the endpoint the Perforce
// converter reads. The password is stored as typed, since that converter reads it so; the file
// is written 0600 and nothing traces or shows it.
class PerforceConnectionPage : public ServerConnectionPage {
    Q_OBJECT
public:
    PerforceConnectionPage();

    // The port box as a number; 0 when it holds none in 0..65535.
    std::uint16_t Port() const { return ParsePort(PortText()); }
    std::string Depot() const { return TopLevelName(); }
    std::string Client() const { return Text(ClientElement); }

    QLineEdit* DepotBox() const { return Box(DepotElement); }
    QLineEdit* ClientBox() const { return Box(ClientElement); }
    QPushButton* ChooseDepotButton() const { return ChooseButton(); }

    static constexpr const char* ClientElement = "Client";
    static constexpr const char* DepotElement = "Depot";
    // The port a Perforce server listens on unless told otherwise.
    static constexpr const char* DefaultPort = "1666";
    static constexpr const char* ChooserTitle = "Choose a Perforce depot";

    // The trimmed text as a port number, 0 when it is none in 0..65535.
    static std::uint16_t ParsePort(const std::string& text);
};

} // namespace vantrel::setwright
