#include "TestSupport.h"

#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SessionLock.h"
#include "platform/toolkit/VersionControlSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

// Runs one worker thread that polls ThrowIfAborted and waits on the abort token, as a
// converter's phases do; what ended it is kept.
class PollingSession : public VersionControlSession {
public:
    ~PollingSession() override {
        if (m_worker.joinable()) {
            m_worker.join();
        }
    }
    void Join() { m_worker.join(); }
    std::string Ended;
    bool FailInitialize = false;

protected:
    void InitializeSession() override {
        VersionControlSession::InitializeSession();
        if (FailInitialize) {
            throw MigrationException("Session '" + Id() + "' has no folder mappings.");
        }
    }
    void DoSynchronizeFull() override {
        m_worker = std::thread([this] {
            try {
                for (;;) {
                    ThrowIfAborted();
                    AbortToken().WaitFor(std::chrono::seconds(30));
                }
            } catch (const MigrationAbortedException& e) {
                Ended = e.what();
                Abort();
            }
        });
    }

private:
    std::thread m_worker;
};

std::unique_ptr<PollingSession> MakeSession(const std::string& folder) {
    auto session = std::make_unique<PollingSession>();
    SessionSetup setup;
    setup.Id = "s1";
    setup.ConfigurationFolder = folder;
    setup.Mappings.push_back(VersionControlMapping{"/a", "$/P/a"});
    session->Configure(std::move(setup));
    return session;
}

} // namespace

TEST(VersionControlSession, StopReachesTheWorkerAtOnceAndEndsAsAbort) {
    TemporaryDatabase database;
    auto session = MakeSession(database.Folder());
    int aborted = 0;
    auto connection = session->SessionAborted.Connect(
        [&](VersionControlSession&, const MigrationSessionEventArgs&) { ++aborted; });
    session->SynchronizeFull();
    EXPECT_TRUE(session->IsRunning());
    EXPECT_THROW(session->SynchronizeFull(), MigrationException) << "a running session cannot start twice";
    session->Stop();
    session->Join();
    EXPECT_NE(session->Ended.find("stopped at the user's request"), std::string::npos) << session->Ended;
    EXPECT_FALSE(session->IsRunning());
    EXPECT_TRUE(session->IsAborted());
    EXPECT_EQ(aborted, 1);
    session->Abort();
    EXPECT_EQ(aborted, 1) << "the aborted event is raised once";
    session->CleanupSession();
    EXPECT_TRUE(core::ReadFile(database.Folder() + "/s1.trace.log").find("stop requested") !=
                std::string::npos);
}

TEST(VersionControlSession, AnUnsettledErrorFromTheServerFailsItsRequestAndAWarningIsOnlyReported) {
    TemporaryDatabase database;
    auto session = MakeSession(database.Folder());
    std::vector<std::string> messages;
    auto connection = session->SessionMessage.Connect(
        [&](VersionControlSession&, const MigrationEventArgs& e) { messages.push_back(e.Description()); });
    struct Row {
        const char* What;
        tfs::SeverityType Severity;
        bool Raised;
    };
    const Row rows[] = {
        {"an error: the item would be lost if the request went on", tfs::SeverityType::Error, true},
        {"a warning: reported, the request goes on", tfs::SeverityType::Warning, false},
    };
    for (const auto& row : rows) {
        messages.clear();
        tfs::Failure failure;
        failure.Code = tfs::FailureCodes::ItemNotFound;
        failure.RequestType = tfs::RequestType::None;
        failure.ServerItem = "$/P/a.txt";
        failure.Message = "The item $/P/a.txt does not exist at version 3.";
        failure.Severity = row.Severity;
        bool raised = false;
        try {
            session->NonFatalError(nullptr, tfs::ExceptionEventArgs{failure, nullptr});
        } catch (const tfs::VersionControlException& e) {
            raised = true;
            EXPECT_EQ(e.Code(), tfs::FailureCodes::ItemNotFound) << row.What;
            EXPECT_EQ(e.ServerItem(), "$/P/a.txt") << row.What;
        }
        EXPECT_EQ(raised, row.Raised) << row.What;
        EXPECT_EQ(messages, std::vector<std::string>{failure.Message}) << row.What;
    }
}

TEST(VersionControlSession, FailedStartLeavesTheSessionStopped) {
    TemporaryDatabase database;
    auto session = MakeSession(database.Folder());
    session->FailInitialize = true;
    EXPECT_THROW(session->SynchronizeFull(), MigrationException);
    EXPECT_FALSE(session->IsRunning());
    session->CleanupSession();
}

TEST(VersionControlSession, OneProcessAtATimeRunsASessionAndTheLockGoesWithTheRun) {
    TemporaryDatabase database;
    auto first = MakeSession(database.Folder());
    auto second = MakeSession(database.Folder());
    first->SynchronizeFull();
    try {
        second->SynchronizeFull();
        FAIL() << "a second run of the session started";
    } catch (const MigrationException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("Session 's1' is being run by process " + std::to_string(::getpid())),
                  std::string::npos)
            << text;
    }
    EXPECT_FALSE(second->IsRunning());
    first->Stop();
    first->Join();
    first->CleanupSession();
    EXPECT_NO_THROW(second->SynchronizeFull()) << "the lock ends with the run that held it";
    second->Stop();
    second->Join();
    second->CleanupSession();
}

TEST(SessionLock, ALockOfAProcessKilledHardIsFreeAtOnce) {
    TemporaryDatabase database;
    const std::string db = database.FilePath();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            auto held = SessionLock::Acquire(db, "s1");
            [[maybe_unused]] auto written = ::write(ready[1], "x", 1);
            for (;;) {
                ::pause();
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    try {
        SessionLock::Acquire(db, "s1");
        ADD_FAILURE() << "the lock was taken twice";
    } catch (const MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find("process " + std::to_string(child)), std::string::npos)
            << failure.what();
    }
    EXPECT_NO_THROW(SessionLock::Acquire(db, "s2")) << "other sessions of the database are free";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NO_THROW(SessionLock::Acquire(db, "s1"));
}

TEST(VersionControlSession, StatisticsFollowTheProgressEvents) {
    TemporaryDatabase database;
    auto session = MakeSession(database.Folder());
    std::vector<std::tuple<std::int64_t, std::int64_t, bool>> seen;
    auto connection = session->StatisticsChanged.Connect(
        [&](VersionControlSession&, const Statistics& s, bool incremental) {
            seen.emplace_back(s.Pending, s.Processed, incremental);
        });
    session->OnBeforeAnalysis(
        PhaseStartEventArgs(SessionPhase::Analysis, "start", SystemType::Source, Statistics{5, 2}));
    session->OnBeforeAnalysis(
        PhaseStartEventArgs(SessionPhase::Analysis, "start", SystemType::Source, std::nullopt));
    session->OnAnalyzingChangeComplete(
        GroupProcessedEventArgs(SessionPhase::Analysis, nullptr, "r7", SystemType::Source, 3));
    session->OnMigratingChangeComplete(ChangeGroupEventArgs("r7", nullptr, SystemType::Source));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_tuple(std::int64_t{5}, std::int64_t{2}, false));
    EXPECT_EQ(seen[1], std::make_tuple(std::int64_t{3}, std::int64_t{0}, true));
    EXPECT_EQ(seen[2], std::make_tuple(std::int64_t{-1}, std::int64_t{1}, true));
}
