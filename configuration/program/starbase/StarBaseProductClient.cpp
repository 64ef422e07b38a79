#include "configuration/program/starbase/StarBaseProductClient.h"

#include "platform/core/Error.h"

namespace vantrel::setwright::starbase {

std::shared_ptr<StServer> StarBaseProductServerFactory::Create(const std::string&, int) {
    throw core::Error(NotInstalledMessage);
}

} // namespace vantrel::setwright::starbase
