#pragma once

#include <cstdint>
#include <string>

namespace vantrel::svn::detail {

// What libsvn tells of a server certificate it could not verify.
struct ServerCertificate {
    std::string Realm;
    std::uint32_t Failures = 0; // SVN_AUTH_SSL_* bits
    std::string HostName, Fingerprint, ValidFrom, ValidUntil, Issuer;
};

// The question the installed UserPrompt is asked; true only for a person's Yes. A headless host
// (unattended or not) is not asked: an unverified certificate is rejected unless a person
// accepts it, and then for this run only.
bool AskServerTrust(const ServerCertificate& certificate);

std::string DescribeCertificateFailures(std::uint32_t failures);

} // namespace vantrel::svn::detail
