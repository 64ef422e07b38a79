#pragma once

#include "platform/core/Abort.h"
#include "platform/svn/SvnCredentials.h"

#include <chrono>
#include <memory>
#include <string>

namespace vantrel::svn {

// How a client or remote session talks to a repository. No user configuration folder is read
// and nothing is cached or stored: credentials come from Credentials only.
struct SvnClientOptions {
    // Answers credential questions; none means the repository must need none.
    std::shared_ptr<SvnCredentialSource> Credentials;
    // The session's stop request; a request in flight ends with SvnCancelledException.
    std::shared_ptr<const core::AbortToken> Abort;
    // A second token for one request (a download's time-out), checked like Abort.
    std::shared_ptr<const core::AbortToken> RequestCancel;
    // Seconds an http(s) server may stay silent before the request fails.
    std::chrono::seconds HttpTimeout{600};
    // Seconds an svn:// (or svn+ssh://) server may stay silent before an SvnClient request is
    // given up with SvnRepositoryIOException (libsvn has no time-out of its own there); zero
    // waits for ever. Such requests run on a worker thread of their own.
    std::chrono::seconds SilenceTimeout{600};
    // Tunnel for svn+ssh: never asks on a terminal, so a missing key fails instead of hanging.
    std::string SshTunnel = "ssh -q -o BatchMode=yes --";
};

// The usual options of a session: the configured user and (stored) password.
SvnClientOptions MakeClientOptions(const std::string& user, const std::string& storedPassword,
                                   std::shared_ptr<const core::AbortToken> abort = nullptr);

} // namespace vantrel::svn
