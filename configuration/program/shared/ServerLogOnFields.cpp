/*
 * Turns the page's texts into one set of log-on values with a checked port number, and tells
 * whether two sets would log on alike.
 */
#include "configuration/program/shared/ServerLogOnFields.h"

#include <charconv>
#include <utility>

namespace vantrel::setwright {

ServerLogOnFields ServerLogOnFields::Take(std::string address, std::string portText, std::string user,
                                          std::string password) {
    ServerLogOnFields fields;
    int port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be the number: "8080" gives 8080, while "80a", " 80" and "70000" leave
    // Port at 0.
    if (!portText.empty() && error == std::errc() && end == portText.data() + portText.size() && port > 0 &&
        port <= 65535) {
        fields.Port = port;
    }
    fields.Address = std::move(address);
    fields.PortText = std::move(portText);
    fields.User = std::move(user);
    fields.Password = std::move(password);
    return fields;
}

// Compares the port as text, so "080" and "80" count as different although both give port 80.
bool ServerLogOnFields::SameLogOn(const ServerLogOnFields& other) const {
    return Address == other.Address && PortText == other.PortText && User == other.User &&
           Password == other.Password;
}

} // namespace vantrel::setwright
