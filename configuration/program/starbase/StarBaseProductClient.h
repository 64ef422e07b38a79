#pragma once

#include "configuration/program/starbase/StarBaseClient.h"

namespace vantrel::setwright::starbase {

// The factory the program is built with. This system has no StarBase client, so every server it
// would make fails with NotInstalledMessage: the browser shows that for each operation that needs
// the server, and the session is still edited in full.
class StarBaseProductServerFactory : public StServerFactory {
public:
    std::shared_ptr<StServer> Create(const std::string& address, int port) override;

    static constexpr const char* NotInstalledMessage =
        "the StarBase client is not installed on this system, so StarBase servers cannot be browsed";
};

} // namespace vantrel::setwright::starbase
