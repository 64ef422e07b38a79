#pragma once

#include "configuration/program/perforce/PerforceConnection.h"

namespace vantrel::setwright {

// The factory the program gives the Perforce plug-in. This system has no Perforce client, so
// it makes no connection: the browser over it reports NotInstalledMessage for every operation.
class PerforceProductFactory : public PerforceConnectionFactory {
public:
    bool Installed() const override { return false; }
    // Throws core::Error with NotInstalledMessage.
    std::unique_ptr<PerforceConnection> Create() const override;

    static constexpr const char* NotInstalledMessage =
        "The Perforce client is not installed: depots and folders of a Perforce server cannot be "
        "browsed here. Type the depot and the folder paths by hand.";
};

} // namespace vantrel::setwright
