/*
 * Checks how the question about an unverified server certificate is answered, by installing one
 * user prompt after another and asking about the same certificate. Prompts without a person must
 * lead to rejection, whichever flag they are built with, and a scripted prompt stands in for a
 * person's yes or no. The scripted prompt also records the question, so its wording can be
 * checked.
 */
#include "platform/svn/detail/ServerTrust.h"

#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"

#include <svn_auth.h>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::svn::detail;

namespace {

ServerCertificate SelfSigned() {
    ServerCertificate certificate;
    certificate.Realm = "https://svn.example.com:443";
    // Two failure bits are set together so that the question has to name both reasons in one text.
    certificate.Failures = SVN_AUTH_SSL_UNKNOWNCA | SVN_AUTH_SSL_CNMISMATCH;
    certificate.HostName = "other.example.com";
    certificate.Fingerprint = "AB:CD";
    return certificate;
}

} // namespace

TEST(SvnServerTrustTest, AnUnverifiedCertificateIsTrustedOnlyWhenAPersonSaysYes) {
    struct Case {
        const char* name;
        std::shared_ptr<core::UserPrompt> prompt;
        bool trusted;
    };
    auto yes = std::make_shared<core::ScriptedUserPrompt>();
    yes->PushAnswer(core::PromptAnswer::Yes);
    auto no = std::make_shared<core::ScriptedUserPrompt>();
    no->PushAnswer(core::PromptAnswer::No);
    std::vector<Case> cases{
        {"a headless host rejects", std::make_shared<core::HeadlessUserPrompt>(false), false},
        {"an unattended host rejects too", std::make_shared<core::HeadlessUserPrompt>(true), false},
        {"a person accepts", yes, true},
        {"a person refuses", no, false},
    };
    for (const Case& c : cases) {
        core::UserPrompt::Install(c.prompt);
        EXPECT_EQ(AskServerTrust(SelfSigned()), c.trusted) << c.name;
    }
    // Install replaces a process-wide prompt, so a headless one is put back for whatever runs
    // next.
    core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
    ASSERT_EQ(yes->Asked().size(), 1u);
    EXPECT_NE(yes->Asked()[0].Text.find("issued for another host name, issued by an unknown authority"),
              std::string::npos)
        << yes->Asked()[0].Text;
    EXPECT_NE(yes->Asked()[0].Text.find("AB:CD"), std::string::npos);
}
