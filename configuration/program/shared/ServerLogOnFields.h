#pragma once

#include <string>

namespace vantrel::setwright {

// What a page gives a browser to log on to a server with: taken from the page once per
// operation, compared with what the last log-on used (any change means logging on anew), and
// read back by the log-on under the browser's lock.
struct ServerLogOnFields {
    std::string Address;
    std::string PortText;
    int Port = 0; // 0 unless PortText is a port number, 1 to 65535
    std::string User;
    std::string Password;

    static ServerLogOnFields Take(std::string address, std::string portText, std::string user,
                                  std::string password);
    bool SameLogOn(const ServerLogOnFields& other) const;
};

} // namespace vantrel::setwright
