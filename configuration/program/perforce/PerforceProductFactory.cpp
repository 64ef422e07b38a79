/*
 * Refuses each request for a connection by throwing the not-installed text as core::Error.
 */
#include "configuration/program/perforce/PerforceProductFactory.h"

#include "platform/core/Error.h"

namespace vantrel::setwright {

std::unique_ptr<PerforceConnection> PerforceProductFactory::Create() const {
    throw core::Error(NotInstalledMessage);
}

} // namespace vantrel::setwright
