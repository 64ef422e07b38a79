/*
 * Runs a client against a password-protected svnserve and checks which passwords leave the client,
 * how often, and which exception a refusal turns into. The fixture's tests share one repository
 * and one server and only read from them, while each test builds its own client and credential
 * source. Where the number of passwords matters, a recording wrapper or the source's own counter
 * supplies it. The last two tests need no server: they question a credential source directly with
 * requests made by hand.
 */
#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnUrl.h"

#include "platform/core/Error.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/core/Secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace vantrel;
using namespace vantrel::svn;

namespace {

// Records every password a source hands to the repository.
class RecordingSource : public SvnCredentialSource {
public:
    explicit RecordingSource(std::shared_ptr<SvnCredentialSource> inner) : m_inner(std::move(inner)) {}
    // Passes the question on unchanged and notes the answer on its way back to the client.
    std::optional<core::Credentials> Answer(const SvnCredentialRequest& request) override {
        auto answer = m_inner->Answer(request);
        // An answer to a question for the user name alone is left out: it carries an empty
        // password, and an extra "" in the list would break a comparison with {"wrong"}.
        if (answer && !request.UserNameOnly)
            Passwords.push_back(answer->Password);
        return answer;
    }
    // In the order given, repeats included, so a password sent twice shows up as two entries.
    std::vector<std::string> Passwords;

private:
    std::shared_ptr<SvnCredentialSource> m_inner;
};

class SvnAuthenticationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_repository = std::make_unique<test::TestRepository>("history.dump");
        // alice may read everything. mallory can log in, but the empty rule gives no access, which
        // keeps a refused read apart from a refused login.
        s_repository->WriteServerConfiguration("alice = secret\nmallory = mallory\n",
                                               "[/]\nalice = r\nmallory =\n");
        // Started after the configuration is written, so that no connection is served under the
        // settings of a fresh repository.
        s_server = std::make_unique<test::SvnServer>(*s_repository);
    }
    static void TearDownTestSuite() {
        // The server goes first, because it holds a reference to the repository and serves from
        // its folder.
        s_server.reset();
        s_repository.reset();
    }
    // A prompt installed by a test outlives that test, so a headless one replaces it before the
    // next test runs.
    void TearDown() override { core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false)); }

    static std::string Url(const std::string& path = "") { return JoinUrl(s_server->Url(), path); }

    // The test keeps its own pointer to the source, so it can inspect it or change its credentials
    // while the client is using it.
    static SvnClient ClientWith(std::shared_ptr<SvnCredentialSource> source) {
        SvnClientOptions options;
        options.Credentials = std::move(source);
        return SvnClient(options);
    }

    static inline std::unique_ptr<test::TestRepository> s_repository;
    static inline std::unique_ptr<test::SvnServer> s_server;
};

} // namespace

TEST_F(SvnAuthenticationTest, TheConfiguredPasswordIsAccepted) {
    SvnClient client(MakeClientOptions("alice", "secret"));
    EXPECT_EQ(client.CatToString(Url("trunk/a.txt"), Revision::Number(1)), "hello\n");
    EXPECT_EQ(client.GetHeadRevision(Url()), 8);
}

TEST_F(SvnAuthenticationTest, AWrongPasswordIsSentOnceThenEveryRequestFailsWithoutResending) {
    auto source =
        std::make_shared<RecordingSource>(std::make_shared<ConfiguredCredentialSource>("alice", "wrong"));
    SvnClient client = ClientWith(source);
    // This request uses up the configured password: once the server has refused it, the source
    // gives no further answer.
    EXPECT_THROW(client.GetLog(Url(), {}), SvnAuthenticationException);
    // The later requests send no password at all: the server never gets to refuse one again.
    for (const auto& request :
         std::vector<std::function<void()>>{[&] { client.CatToString(Url("trunk/a.txt"), Revision::Head()); },
                                            [&] { client.GetHeadRevision(Url()); }}) {
        try {
            request();
            ADD_FAILURE() << "no exception";
        } catch (const SvnAuthenticationException& error) {
            // The server's own refusal text in the message would mean that a password had been
            // sent again.
            EXPECT_EQ(std::string(error.what()).find("Password incorrect"), std::string::npos)
                << error.what();
        }
    }
    // Three requests, one entry: the log sent "wrong", the other two sent nothing.
    EXPECT_EQ(source->Passwords, std::vector<std::string>{"wrong"});
}

TEST_F(SvnAuthenticationTest, AfterARefusalTheUserIsAskedOnceAndTheAnswerServesTheSession) {
    // Holds a single answer, so the test also shows that no second question is asked.
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    prompt->PushCredentials(core::Credentials{"alice", "secret", false});
    core::UserPrompt::Install(prompt);
    auto source =
        std::make_shared<RecordingSource>(std::make_shared<ConfiguredCredentialSource>("alice", "wrong"));
    SvnClient client = ClientWith(source);

    // "wrong" is refused, the prompt supplies "secret", and the same call still succeeds without a
    // retry by the caller.
    EXPECT_EQ(client.CatToString(Url("trunk/a.txt"), Revision::Number(1)), "hello\n");
    EXPECT_EQ(client.GetLog(Url(), {}).size(), 9u);
    EXPECT_EQ(prompt->Asked().size(), 1u);
    EXPECT_EQ(prompt->Remaining(), 0u);
    // Only the first two entries are fixed, since an accepted password may be given again on a
    // later connection.
    EXPECT_EQ(source->Passwords.at(0), "wrong");
    EXPECT_EQ(source->Passwords.at(1), "secret");
}

TEST_F(SvnAuthenticationTest, AFailureThatIsNotAboutCredentialsKeepsThePassword) {
    auto prompt = std::make_shared<core::ScriptedUserPrompt>(); // any question would fail the test
    core::UserPrompt::Install(prompt);
    SvnClient client(MakeClientOptions("alice", "secret"));
    // A missing path and a folder read as a file say nothing about the password. If either counted
    // as a refusal, the read after them would have to ask the prompt.
    EXPECT_THROW(client.GetLog(Url("no/such/path"), {}), SvnNotFoundException);
    EXPECT_THROW(client.CatToString(Url("trunk"), Revision::Head()), SvnNotAFileException);
    EXPECT_EQ(client.CatToString(Url("trunk/a.txt"), Revision::Number(1)), "hello\n");
    EXPECT_TRUE(prompt->Asked().empty());
}

TEST_F(SvnAuthenticationTest, AUserWithoutReadAccessGetsAnAuthorizationError) {
    // The password is right, so the login succeeds and the failure comes from the read rule.
    SvnClient client(MakeClientOptions("mallory", "mallory"));
    EXPECT_THROW(client.GetLog(Url(), {}), SvnAuthorizationException);
}

TEST_F(SvnAuthenticationTest, NoCredentialsAtAllIsAnAuthenticationError) {
    // The server allows no anonymous access, so a client without a credential source fails at the
    // login.
    SvnClient client;
    EXPECT_THROW(client.GetHeadRevision(Url()), SvnAuthenticationException);
}

TEST_F(SvnAuthenticationTest, AProtectedPasswordIsUnprotectedAndAnUndecryptableOneIsAnError) {
    // XDG_CONFIG_HOME points here during the test, which keeps the user's own configuration folder
    // out of it.
    core::TemporaryFolder home;
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    std::string stored = core::ProtectSecret("secret");
    ASSERT_TRUE(core::IsProtectedSecret(stored));
    SvnClient client(MakeClientOptions("alice", stored));
    // The server knows only the plain "secret", so this succeeds only if the stored form was
    // turned back before it was offered.
    EXPECT_EQ(client.GetHeadRevision(Url()), 8);

    // The error is expected while the options are being built, before there is a client or a
    // request.
    EXPECT_THROW(MakeClientOptions("alice", "vp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
                 core::SecretError);
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SvnAuthenticationTest, TheBrowserRuleOffersThePasswordOncePerConnectionAndNeverAfterARefusal) {
    auto source = std::make_shared<RepeatingCredentialSource>("alice", "wrong");
    SvnClient client = ClientWith(source);
    // The source remembers the refusal from one request to the next: five failures, but one
    // password given.
    for (int request = 0; request < 5; ++request)
        EXPECT_THROW(client.GetHeadRevision(Url()), SvnAuthenticationException) << request;
    // Resending a refused password would only count towards an account lock-out.
    EXPECT_EQ(source->AnswersGiven(), 1);
    EXPECT_TRUE(source->WasRefused());

    // Credentials set afresh are offered afresh, and keep working however often it reconnects.
    source->SetCredentials("alice", "secret");
    // A different pair clears the refusal at once, before any request has tried it.
    EXPECT_FALSE(source->WasRefused());
    for (int request = 0; request < 12; ++request)
        EXPECT_EQ(client.GetHeadRevision(Url()), 8) << request;
    EXPECT_FALSE(source->WasRefused());

    // Setting the same refused pair again does not clear the refusal.
    auto again = std::make_shared<RepeatingCredentialSource>("alice", "wrong");
    SvnClient third = ClientWith(again);
    EXPECT_THROW(third.GetHeadRevision(Url()), SvnAuthenticationException);
    // The pair equals the refused one, so the next request fails without an answer and the count
    // stays at 1.
    again->SetCredentials("alice", "wrong");
    EXPECT_THROW(third.GetHeadRevision(Url()), SvnAuthenticationException);
    EXPECT_EQ(again->AnswersGiven(), 1);
}

TEST(SvnCredentialSourceTest, ConfiguredSourceAnswersInTheOrderTheRuleSays) {
    core::UserPrompt::Install(std::make_shared<core::HeadlessUserPrompt>(false));
    ConfiguredCredentialSource source("alice", "pw");
    struct Step {
        const char* name;
        int attempt;
        bool userNameOnly;
        std::optional<std::string> password; // nullopt: no answer
    };
    // The steps share one source, so their order matters. The third, with attempt 1, tells the
    // source that "pw" was refused. That is why the fourth gets nothing, although its request is
    // the same as the second.
    std::vector<Step> steps{
        {"a user name alone is the configured user", 0, true, ""},
        {"the first question gets the configured password", 0, false, "pw"},
        {"a question after it means it was refused: the headless prompt gives nothing", 1, false,
         std::nullopt},
        {"a new connection never gets the refused password again", 0, false, std::nullopt},
    };
    for (const Step& step : steps) {
        auto answer = source.Answer({"realm", "", step.attempt, step.userNameOnly});
        // An empty password still counts as an answer, as in the first step; only nullopt means
        // that none is expected.
        if (step.password) {
            ASSERT_TRUE(answer.has_value()) << step.name;
            EXPECT_EQ(answer->Password, *step.password) << step.name;
            EXPECT_EQ(answer->User, "alice") << step.name;
        } else {
            EXPECT_FALSE(answer.has_value()) << step.name;
        }
    }
}

TEST(SvnCredentialSourceTest, AnAcceptedPasswordKeepsBeingGiven) {
    ConfiguredCredentialSource source("alice", "pw");
    // Attempt 0 stands for the first question on a new connection. With no attempt 1 in between,
    // nothing marks the password as refused.
    for (int connection = 0; connection < 3; ++connection) {
        auto answer = source.Answer({"realm", "", 0, false});
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->Password, "pw");
    }
}
