/*
 * Puts a server certificate that libsvn could not verify before the user and returns whether it
 * was accepted. AskServerTrust builds one text from the certificate, with
 * DescribeCertificateFailures naming the reasons, and uses it both for the question and for the
 * trace. The answer is not remembered here between calls.
 */
#include "platform/svn/detail/ServerTrust.h"

#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <svn_auth.h>

namespace vantrel::svn::detail {

// Reasons appear in the order of the calls below: expired plus unknown authority gives "expired,
// issued by an unknown authority". With none of these bits set the text is "not trusted", so the
// caller's sentence still reads.
std::string DescribeCertificateFailures(std::uint32_t failures) {
    std::string text;
    auto add = [&](std::uint32_t bit, const char* what) {
        if (failures & bit)
            text += std::string(text.empty() ? "" : ", ") + what;
    };
    add(SVN_AUTH_SSL_NOTYETVALID, "not yet valid");
    add(SVN_AUTH_SSL_EXPIRED, "expired");
    add(SVN_AUTH_SSL_CNMISMATCH, "issued for another host name");
    add(SVN_AUTH_SSL_UNKNOWNCA, "issued by an unknown authority");
    add(SVN_AUTH_SSL_OTHER, "otherwise invalid");
    return text.empty() ? "not trusted" : text;
}

bool AskServerTrust(const ServerCertificate& certificate) {
    std::string text = "The certificate of " +
                       (certificate.Realm.empty() ? "the server" : certificate.Realm) + " is " +
                       DescribeCertificateFailures(certificate.Failures) +
                       ".\nHost name: " + certificate.HostName + "\nFingerprint: " + certificate.Fingerprint +
                       "\nValid from " + certificate.ValidFrom + " until " + certificate.ValidUntil +
                       "\nIssuer: " + certificate.Issuer + "\n\nTrust this certificate for this run?";
    auto prompt = core::UserPrompt::Current();
    // A host without a person never trusts a certificate, not even in unattended mode, whose
    // "continue" answers are meant for questions that cannot let a stranger read the history.
    bool headless = dynamic_cast<core::HeadlessUserPrompt*>(prompt.get()) != nullptr;
    // Without an installed prompt the certificate is rejected; the null test has to come before
    // the call.
    bool trusted = prompt && !headless &&
                   prompt->AskYesNo("Subversion server certificate", text) == core::PromptAnswer::Yes;
    core::TraceWarning(std::string(trusted ? "Accepted" : "Rejected") +
                       " an unverified Subversion server certificate: " + text);
    return trusted;
}

} // namespace vantrel::svn::detail
