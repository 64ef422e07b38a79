/*
 * Builds a session's options from the configured user, stored password and stop request; the
 * time-outs and the ssh tunnel keep their defaults.
 */
#include "platform/svn/SvnClientOptions.h"

namespace vantrel::svn {

SvnClientOptions MakeClientOptions(const std::string& user, const std::string& storedPassword,
                                   std::shared_ptr<const core::AbortToken> abort) {
    SvnClientOptions options;
    options.Credentials = std::make_shared<ConfiguredCredentialSource>(user, storedPassword);
    options.Abort = std::move(abort);
    return options;
}

} // namespace vantrel::svn
