/*
 * Runs the downloader against a real svn server that serves one repository loaded from a dump, and
 * checks both the reported status and what is left on disk. The server and repository are shared
 * by the whole suite and alice may only read, so tests cannot disturb each other through them; the
 * target folder is fresh for each test. The timeout and abort tests put a proxy between client and
 * server to hold connections open without an answer. They then release it and wait for the
 * workers, because the state of the folder means something only once no worker can still write.
 */
#include "platform/svn/testing/StallingProxy.h"
#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/svn/SvnDownloader.h"
#include "platform/svn/SvnUrl.h"

#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

using namespace vantrel;
using namespace vantrel::svn;
using namespace std::chrono_literals;

namespace {

class SvnDownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_repository = std::make_unique<test::TestRepository>("history.dump");
        s_repository->WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
        s_server = std::make_unique<test::SvnServer>(*s_repository);
    }
    static void TearDownTestSuite() {
        // The server was built on the repository, so it goes first; the repository must outlive
        // it.
        s_server.reset();
        s_repository.reset();
    }
    static std::string Url(const std::string& path) { return JoinUrl(s_server->Url(), path); }

    // Names starting with a dot are left out, and the rest are sorted because directory iteration
    // has no defined order.
    std::vector<std::string> FilesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().front() != '.')
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline std::unique_ptr<test::TestRepository> s_repository;
    static inline std::unique_ptr<test::SvnServer> s_server;
    core::TemporaryFolder m_folder;
    // Built from m_folder, which must therefore stay declared above it: members are initialised in
    // declaration order.
    std::string m_target = m_folder.Path() + "/a.txt";
};

} // namespace

TEST_F(SvnDownloaderTest, ACompletedDownloadLandsOnTheTargetAndLeavesNothingElse) {
    SvnDownloader downloader(MakeClientOptions("alice", "secret"));
    DownloadResult result = downloader.Download(Url("trunk/a.txt"), Revision::Number(1), m_target, 30s);
    ASSERT_TRUE(result.Succeeded()) << result.Message;
    EXPECT_EQ(core::ReadFile(m_target), "hello\n");
    EXPECT_EQ(FilesIn(m_folder.Path()), std::vector<std::string>{"a.txt"});
}

TEST_F(SvnDownloaderTest, AFailedDownloadSaysWhyAndTouchesNothing) {
    // Existing content makes both kinds of damage visible: an overwritten target and a removed
    // one.
    core::WriteFileAtomically(m_target, "earlier");
    SvnDownloader downloader(MakeClientOptions("alice", "secret"));
    struct Case {
        const char* name;
        std::string path;
        SvnErrorCategory category;
    };
    std::vector<Case> cases{{"a missing file", "trunk/missing.txt", SvnErrorCategory::NotFound},
                            {"a folder", "trunk", SvnErrorCategory::NotAFile}};
    for (const Case& c : cases) {
        DownloadResult result = downloader.Download(Url(c.path), Revision::Head(), m_target, 30s);
        EXPECT_EQ(result.Status, DownloadStatus::Failed) << c.name;
        EXPECT_EQ(result.Category, c.category) << c.name << ": " << result.Message;
        EXPECT_FALSE(result.Message.empty()) << c.name;
    }
    EXPECT_EQ(core::ReadFile(m_target), "earlier");
    EXPECT_EQ(FilesIn(m_folder.Path()), std::vector<std::string>{"a.txt"});
}

TEST_F(SvnDownloaderTest, AnAbandonedDownloadThatFinishesLateNeverOverwritesALaterOne) {
    test::StallingProxy proxy(s_server->Port());
    std::string base = "svn://127.0.0.1:" + std::to_string(proxy.Port()) + "/repo";
    SvnDownloader downloader(MakeClientOptions("alice", "secret"));

    // Must come before the download, so that its connection is one of those held; the 300ms
    // deadline then passes without an answer.
    proxy.StallNewConnections(true);
    DownloadResult late =
        downloader.Download(JoinUrl(base, "trunk/a.txt"), Revision::Number(1), m_target, 300ms);
    EXPECT_EQ(late.Status, DownloadStatus::TimedOut);
    EXPECT_FALSE(std::filesystem::exists(m_target));

    // Only connections made from now on pass through. The first one stays held until Release,
    // which keeps the abandoned worker alive during the retry.
    proxy.StallNewConnections(false);
    // Asks for revision 2 while the abandoned worker wants revision 1. The contents differ, so a
    // late landing would turn "hello\nworld\n" back into "hello\n".
    DownloadResult retry =
        downloader.Download(JoinUrl(base, "trunk/a.txt"), Revision::Number(2), m_target, 30s);
    ASSERT_TRUE(retry.Succeeded()) << retry.Message;
    EXPECT_EQ(core::ReadFile(m_target), "hello\nworld\n");

    // The abandoned worker now gets its answers and finishes; it must not land its file.
    proxy.Release();
    // Without this wait the checks below could pass simply because the abandoned worker had not
    // finished yet.
    ASSERT_TRUE(downloader.WaitForWorkers(30s));
    EXPECT_EQ(core::ReadFile(m_target), "hello\nworld\n");
    EXPECT_EQ(FilesIn(m_folder.Path()), std::vector<std::string>{"a.txt"});
}

TEST_F(SvnDownloaderTest, ASessionAbortEndsTheWaitBeforeTheDeadline) {
    test::StallingProxy proxy(s_server->Port());
    std::string base = "svn://127.0.0.1:" + std::to_string(proxy.Port()) + "/repo";
    auto abort = std::make_shared<core::AbortToken>();
    SvnDownloader downloader(MakeClientOptions("alice", "secret", abort));

    proxy.StallNewConnections(true);
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        abort->Abort();
    });
    // The deadline is far away: only the abort can end this wait.
    DownloadResult result =
        downloader.Download(JoinUrl(base, "trunk/a.txt"), Revision::Number(1), m_target, 600s);
    // The thread uses abort by reference and a joinable std::thread must not be destroyed, so it
    // is joined before any check.
    stopper.join();
    EXPECT_EQ(result.Status, DownloadStatus::Aborted) << result.Message;
    // Once aborted, no further download starts.
    EXPECT_EQ(downloader.Download(Url("trunk/a.txt"), Revision::Number(1), m_target, 30s).Status,
              DownloadStatus::Aborted);
    proxy.Release();
    ASSERT_TRUE(downloader.WaitForWorkers(30s));
    EXPECT_FALSE(std::filesystem::exists(m_target));
    EXPECT_TRUE(FilesIn(m_folder.Path()).empty());
}
