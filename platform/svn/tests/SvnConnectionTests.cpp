// What happens to connections over svn://: a server that goes away and comes back, answers
// stopped half-way, and how many connections a run of small reads opens.
#include "platform/svn/testing/StallingProxy.h"
#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/core/Abort.h"

#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnRemoteSession.h"
#include "platform/svn/SvnUrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::svn;

namespace {

class SvnConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_repository = std::make_unique<test::TestRepository>("history.dump");
        m_repository->WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
        m_server = std::make_unique<test::SvnServer>(*m_repository);
    }
    std::string Url(const std::string& path = "") const { return JoinUrl(m_server->Url(), path); }
    static SvnClientOptions Options() { return MakeClientOptions("alice", "secret"); }

    std::unique_ptr<test::TestRepository> m_repository;
    std::unique_ptr<test::SvnServer> m_server;
};

// Calls the request once more when it failed: the first call after the server went away may
// fail (the connection it had is gone), the next one must connect anew and succeed.
template <class Request> auto AfterReconnect(Request&& request) {
    try {
        request();
    } catch (const SvnException&) {
    }
    return request();
}

} // namespace

TEST_F(SvnConnectionTest, AClientsKeptSessionIsReplacedAfterTheServerRestarts) {
    const struct {
        const char* What;
        std::function<std::string(SvnClient&, const std::string&)> Read;
        std::string Expected;
    } reads[] = {
        {"head", [](SvnClient& c, const std::string& u) { return std::to_string(c.GetHeadRevision(u)); },
         "8"},
        {"check path",
         [](SvnClient& c, const std::string& u) {
             return std::to_string(static_cast<int>(c.CheckPath(u + "/trunk", Revision::Number(5))));
         },
         std::to_string(static_cast<int>(NodeKind::Directory))},
        {"revision property",
         [](SvnClient& c, const std::string& u) {
             return c.GetRevisionProperty(u, 1, "svn:author").value_or("-");
         },
         "alice"},
        {"root", [](SvnClient& c, const std::string& u) { return c.GetRepositoryRoot(u + "/trunk"); }, ""},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.What);
        SvnClient client(Options());
        const std::string expected = read.Expected.empty() ? Url() : read.Expected;
        ASSERT_EQ(read.Read(client, Url()), expected);
        // A broken connection must not end the process (SIGPIPE) nor every later request.
        m_server->Restart();
        EXPECT_EQ(AfterReconnect([&] { return read.Read(client, Url()); }), expected);
        EXPECT_EQ(read.Read(client, Url()), expected);
    }
    // Writing to a connection the server closed is an error to report, not the end of the process.
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST_F(SvnConnectionTest, ARemoteSessionOpensAgainAfterTheServerRestarts) {
    SvnRemoteSession session(Options());
    session.Open(Url("trunk"));
    ASSERT_EQ(session.GetLatestRevision(), 8);
    m_server->Restart();
    EXPECT_EQ(AfterReconnect([&] { return session.GetLatestRevision(); }), 8);
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(session.SessionUrl(), Url("trunk"));
    EXPECT_EQ(session.CheckPath("guide", Revision::Number(5)), NodeKind::Directory);
}

TEST_F(SvnConnectionTest, AStoppedListingOrLogLeavesTheSessionUsable) {
    const struct {
        const char* What;
        std::function<void(SvnRemoteSession&)> Stop;
    } stops[] = {
        {"listing",
         [](SvnRemoteSession& s) {
             s.List("", Revision::Head(), Depth::Infinity, [](ListEntry&&) { return false; });
         }},
        {"log",
         [](SvnRemoteSession& s) {
             LogOptions options;
             options.ChangedPaths = true;
             s.Log({""}, {Revision::Head(), Revision::Number(0)}, options, [](LogEntry&&) { return false; });
         }},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.What);
        SvnRemoteSession session(Options());
        session.Open(Url());
        std::size_t full = session.GetList("", Revision::Head(), Depth::Infinity).size();
        stop.Stop(session);
        // The unread rest of the stopped answer must not be taken for the next answers.
        EXPECT_EQ(session.GetLatestRevision(), 8);
        EXPECT_EQ(session.GetList("", Revision::Head(), Depth::Infinity).size(), full);
        EXPECT_EQ(session.RepositoryRoot(), Url());
    }
}

TEST_F(SvnConnectionTest, RevisionPropertiesAreReadOverOneConnection) {
    test::StallingProxy proxy(m_server->Port());
    const std::string url = "svn://127.0.0.1:" + std::to_string(proxy.Port()) + "/repo";
    SvnClient client(Options());
    for (RevisionNumber revision = 1; revision <= 8; ++revision)
        client.GetRevisionProperty(url, revision, "svn:log");
    EXPECT_EQ(proxy.Connections(), 1u);
}

TEST_F(SvnConnectionTest, TheRootsLogIsReadInPagesOverOneConnection) {
    test::StallingProxy proxy(m_server->Port());
    const std::string url = "svn://127.0.0.1:" + std::to_string(proxy.Port()) + "/repo";
    SvnClient client(Options());
    std::vector<RevisionNumber> revisions;
    for (const auto& [oldest, youngest] : {std::pair{1, 3}, {4, 6}, {7, 8}}) {
        LogOptions page;
        page.Peg = Revision::Number(youngest);
        page.Ranges = {{Revision::Number(oldest), Revision::Number(youngest)}};
        page.ChangedPaths = true;
        for (const LogEntry& entry : client.GetLog(url, page)) {
            revisions.push_back(entry.Revision);
            EXPECT_FALSE(entry.ChangedPaths.empty()) << entry.Revision;
        }
    }
    LogOptions paths;
    paths.Peg = Revision::Number(8);
    paths.Ranges = {{Revision::Number(1), Revision::Number(8)}};
    paths.Paths = {"branches", "trunk/guide"};
    paths.StrictNodeHistory = true;
    for (const LogEntry& entry : client.GetLog(url, paths))
        revisions.push_back(entry.Revision);
    EXPECT_EQ(revisions, (std::vector<RevisionNumber>{1, 2, 3, 4, 5, 6, 7, 8, 1, 3, 4, 5, 7}));
    EXPECT_EQ(proxy.Connections(), 1u);

    // A log stopped early leaves its answer half read: the next request connects anew.
    int seen = 0;
    client.Log(url, {}, [&](LogEntry&&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(client.GetLog(url, {}).size(), 9u);
    EXPECT_EQ(proxy.Connections(), 2u);
}

TEST_F(SvnConnectionTest, AMoveAssignedRemoteSessionKeepsWorking) {
    SvnRemoteSession session(Options());
    session.Open(Url("trunk"));
    for (int round = 0; round < 3; ++round) {
        SvnRemoteSession other(Options());
        other.Open(Url("branches"));
        // The old session goes before the context it was made with.
        session = std::move(other);
        EXPECT_EQ(session.SessionUrl(), Url("branches"));
        EXPECT_EQ(session.GetLatestRevision(), 8);
    }
}

// The test servers end a wedged exchange themselves, so a test that would wait for good fails
// instead of blocking the whole run.
TEST_F(SvnConnectionTest, AServerOrRelayPastItsTimeLimitEndsItsConnectionsAndTheRequestFails) {
    test::StallingProxy relay(m_server->Port(), std::chrono::seconds(1));
    relay.StallNewConnections(true); // the answers would never come
    SvnClient stalled(Options());
    EXPECT_THROW(stalled.GetHeadRevision("svn://127.0.0.1:" + std::to_string(relay.Port()) + "/repo"),
                 SvnException);

    test::SvnServer shortLived(*m_repository, std::chrono::seconds(0));
    SvnClient client(Options());
    // Connecting may win the race with the kill once; the server never answers for long.
    bool failed = false;
    for (int attempt = 0; attempt < 500 && !failed; ++attempt) {
        try {
            client.GetHeadRevision(shortLived.Url());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } catch (const SvnException&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
}

namespace {

// A TCP port on 127.0.0.1 that takes connections (the kernel completes them in its backlog) and
// never says a word: a server that has stopped answering.
class SilentListener {
public:
    SilentListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string Url() const { return "svn://127.0.0.1:" + std::to_string(m_port) + "/repo"; }

private:
    int m_socket = -1;
    int m_port = 0;
};

SvnClientOptions Impatient(SvnClientOptions options) {
    options.SilenceTimeout = std::chrono::seconds(1);
    return options;
}

} // namespace

// libsvn waits for an svn:// answer for ever; each request gives up once the server has been
// silent for the allowed time, failing with an error that names the server.
TEST(SvnSilentServer, EachRequestToAServerThatNeverAnswersFailsNamingIt) {
    SilentListener listener;
    SvnClient client(Impatient(MakeClientOptions("alice", "secret")));
    const std::string url = listener.Url();
    const struct {
        const char* What;
        std::function<void()> Read;
    } reads[] = {
        {"head", [&] { client.GetHeadRevision(url); }},
        {"log", [&] { client.GetLog(url, {}); }},
        {"list", [&] { client.GetList(url, Revision::Head()); }},
        {"info", [&] { client.GetInfo(url, Revision::Head()); }},
        {"diff summary", [&] { client.GetDiffSummary(url, Revision::Number(1), url, Revision::Head()); }},
        {"property", [&] { client.GetProperty(url, Revision::Head(), "svn:externals"); }},
        {"revision property", [&] { client.GetRevisionProperty(url, 1, "svn:log"); }},
        {"contents", [&] { client.CatToString(url, Revision::Head()); }},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const auto& read : reads) {
        SCOPED_TRACE(read.What);
        try {
            read.Read();
            ADD_FAILURE() << "a silent server answered";
        } catch (const SvnRepositoryIOException& failure) {
            EXPECT_NE(std::string(failure.what()).find("127.0.0.1:"), std::string::npos) << failure.what();
            EXPECT_NE(std::string(failure.what()).find("sent nothing"), std::string::npos) << failure.what();
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(5));
}

// A request given up leaves its receiver alone (the caller's frame is gone) and the client
// usable: the next request connects anew. A stop request ends a silent wait at once.
TEST_F(SvnConnectionTest, ARequestGivenUpToASilentServerLeavesTheClientUsable) {
    test::StallingProxy proxy(m_server->Port());
    const std::string url = "svn://127.0.0.1:" + std::to_string(proxy.Port()) + "/repo";
    auto abort = std::make_shared<core::AbortToken>();
    SvnClientOptions options = Impatient(Options());
    options.Abort = abort;
    SvnClient client(options);
    ASSERT_EQ(client.GetHeadRevision(url), 8);

    proxy.StallEveryConnection();
    auto received = std::make_shared<std::atomic<int>>(0);
    {
        std::vector<LogEntry> entries;
        EXPECT_THROW(client.Log(url, {},
                                [&entries, received](LogEntry&& entry) {
                                    entries.push_back(std::move(entry));
                                    ++*received;
                                    return true;
                                }),
                     SvnRepositoryIOException);
        EXPECT_TRUE(entries.empty());
    }
    const int atFailure = received->load();
    std::thread stop([abort] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abort->Abort();
    });
    EXPECT_THROW(client.GetLog(url, {}), SvnCancelledException);
    stop.join();
    abort->Reset();

    proxy.Release();
    EXPECT_EQ(client.GetLog(url, {}).size(), 9u);
    EXPECT_EQ(client.GetHeadRevision(url), 8);
    EXPECT_EQ(received->load(), atFailure) << "the given-up request called its receiver";
}
