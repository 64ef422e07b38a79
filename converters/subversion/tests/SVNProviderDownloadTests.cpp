// Downloads of file revisions through the endpoint: the cache layout, contents as the repository
// holds them, time-outs, batches and the working directory's removal.

#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "framework/detail/DownloadCacheEntry.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vantrel::converters::subversion {
namespace {

using namespace std::chrono_literals;

// Must equal the UUID that endpoint.dump gives its repository: the cache keeps each repository's
// files in a folder of that name, and the expected paths below are built from it.
constexpr const char* RepositoryUuidText = "3d2c1b0a-5e4f-4a7b-8c9d-0e1f2a3b4c5d";

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
    return ::lstat(path.c_str(), &info) == 0;
}

// The repository is shared by the suite because the tests just read it. Folder, endpoint and
// session are made anew, so each test starts with an empty cache.
class SVNProviderDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_repository = new test::TestRepository("endpoint.dump"); }
    static void TearDownTestSuite() {
        delete s_repository;
        s_repository = nullptr;
    }

    void SetUp() override {
        auto provider = std::make_unique<SVNProvider>();
        provider->SetServer(s_repository->FileUrl());
        provider->SetWorkingDirectory(folder.Path() + "/work");
        provider->SetDownloadCacheDirectory(folder.Path() + "/cache");
        // With skipping off and no retries, a failed download throws at once instead of being
        // passed over, so tests can check the message.
        provider->SetSkipFileDownloadFailures(false);
        provider->SetFileDownloadRetryCount(0);
        // Taken before the provider is moved into the session, which then owns it. The raw pointer
        // is valid as long as the session is.
        endpoint = provider.get();
        session =
            test::MakeSession(folder.Path(), std::move(provider), {test::Mapping("/trunk", "$/P/trunk")});
        // The cache path contains the repository's UUID, which is known once the repository is
        // open. Before that GetCacheFilePath gives an empty path and the cache checks below would
        // find nothing.
        endpoint->OpenRepository();
    }

    std::string Download(const std::string& serverPath, const std::string& revision) {
        // The counter gives each call its own target, so a leftover from an earlier call cannot
        // pass for the new result. A test can rebuild the last path from downloads.
        const std::string local = folder.Path() + "/local/" + std::to_string(++downloads);
        core::CreateDirectories(folder.Path() + "/local");
        auto item = std::make_shared<SVNMigrationItem>(*endpoint, serverPath, revision, revision, false);
        EXPECT_TRUE(endpoint->DownloadFile(local, serverPath, revision, item));
        return core::ReadFile(local);
    }

    static test::TestRepository* s_repository;
    // Declared before session, so it is destroyed after it: the endpoint still has its folders
    // while it shuts down.
    core::TemporaryFolder folder;
    SVNProvider* endpoint = nullptr;
    std::unique_ptr<SVNVersionControlSession> session;
    int downloads = 0;
};

test::TestRepository* SVNProviderDownloadTest::s_repository = nullptr;

TEST_F(SVNProviderDownloadTest, AFileAtARevisionLandsLocallyAndInTheCacheOfItsRepositoryAndKeywordMode) {
    EXPECT_EQ(Download("/trunk/a.txt", "1"), "revision one\n");
    EXPECT_EQ(Download("/trunk/a.txt", "2"), "revision two\n");

    // Below the UUID come the keyword mode, a bucket of a thousand revisions, the revision and the
    // file's key. Revision 2 of a.txt thus lies in keywords-expanded/0/2/.
    const std::string cache = folder.Path() + "/cache/" + RepositoryUuidText + "/keywords-expanded/0/";
    const std::string key = SVNProvider::CacheKeyFor("/trunk/a.txt");
    EXPECT_EQ(core::ReadFile(cache + "1/" + key), "revision one\n");
    EXPECT_EQ(core::ReadFile(cache + "2/" + key), "revision two\n");

    // A cached revision is served from the cache (an entry with its hash, as the cache writes
    // them): the repository is not asked again.
    core::WriteFileAtomically(cache + "1/" + key, "from the cache\n");
    // The stored hash has to be replaced together with the content, otherwise the entry would not
    // match its own hash.
    core::WriteFileAtomically(framework::detail::CacheHashPath(cache + "1/" + key),
                              core::Sha256Hex("from the cache\n"));
    // This text exists in no revision of the repository, so getting it back proves that the cache
    // answered.
    EXPECT_EQ(Download("/trunk/a.txt", "1"), "from the cache\n");
}

TEST_F(SVNProviderDownloadTest, KeywordsAreExpandedUnlessSwitchedOffAndTheTwoFormsAreCachedApart) {
    EXPECT_EQ(Download("/trunk/kw.txt", "2"), "$Revision: 2 $\n");
    // File and revision stay the same and just the mode changes. If the mode were not part of the
    // cache path, the next download would find the expanded form stored a moment ago.
    endpoint->SetIgnoreKeywordSubstitution(true);
    EXPECT_EQ(Download("/trunk/kw.txt", "2"), "$Revision$\n") << "not the expanded form from the cache";
    const std::string cache = folder.Path() + "/cache/" + RepositoryUuidText;
    const std::string key = SVNProvider::CacheKeyFor("/trunk/kw.txt");
    // Both entries are read after both downloads, which shows that the second did not replace the
    // first.
    EXPECT_EQ(core::ReadFile(cache + "/keywords-expanded/0/2/" + key), "$Revision: 2 $\n");
    EXPECT_EQ(core::ReadFile(cache + "/keywords-unexpanded/0/2/" + key), "$Revision$\n");
}

TEST_F(SVNProviderDownloadTest, ASymbolicLinkArrivesAsItsLinkTextAndANonAsciiNameIsFetched) {
    // Subversion stores a symbolic link as a small file whose text is "link " followed by the
    // target, and that text is what must arrive.
    EXPECT_EQ(Download("/trunk/link", "2"), "link a.txt");
    const std::string local = folder.Path() + "/local/" + std::to_string(downloads);
    struct stat info {};
    // stat would follow a link to a.txt and report a regular file too, so only lstat can tell the
    // difference here.
    ASSERT_EQ(::lstat(local.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "never a link to the file it names";

    // The path holds blanks, accented letters and a #. Unescaped in a URL, the # would start a
    // fragment and cut the name short.
    EXPECT_EQ(Download("/trunk/d\u00e9j\u00e0 vu/na\u00efve #1.txt", "2"), "non-ascii\n");
}

TEST_F(SVNProviderDownloadTest, AFolderOrAMissingFileIsAFailedDownloadThatNamesTheFile) {
    struct Row {
        const char* What;
        const char* Path;
        const char* Revision;
    };
    // Three ways to fail: the node is a folder, the file does not exist yet at that revision
    // (kw.txt is there at revision 2), or the revision text is no number. HEAD is refused too,
    // although Subversion itself knows the word.
    const Row rows[] = {
        {"a folder", "/trunk", "2"},
        {"a file missing at the revision", "/trunk/kw.txt", "1"},
        {"a revision that is not a number", "/trunk/a.txt", "HEAD"},
    };
    for (const Row& row : rows) {
        auto item =
            std::make_shared<SVNMigrationItem>(*endpoint, row.Path, row.Revision, row.Revision, false);
        try {
            endpoint->DownloadFile(folder.Path() + "/out", row.Path, row.Revision, item);
            // ADD_FAILURE records the problem and goes on with the next row, where FAIL would
            // leave the test.
            ADD_FAILURE() << row.What << " was downloaded";
        } catch (const toolkit::MigrationException& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.Path), std::string::npos) << row.What;
        }
    }
}

TEST_F(SVNProviderDownloadTest, TheBatchEntryIsDeclinedSoQueuedFilesAreFetchedOneByOne) {
    std::vector<framework::DownloadRequest> none;
    // False means "not handled here", even for an empty list. The queue then has to fetch its
    // files singly, as the rest of this test shows.
    EXPECT_FALSE(endpoint->PerformDownload(none));

    // From here on DownloadFile queues the request and its true means accepted, not fetched. The
    // files may be read only after FlushDownloads.
    endpoint->SetBatchDownloads(true);
    core::CreateDirectories(folder.Path() + "/local");
    for (const char* revision : {"1", "2"}) {
        auto item = std::make_shared<SVNMigrationItem>(*endpoint, "/trunk/a.txt", revision, revision, false);
        EXPECT_TRUE(
            endpoint->DownloadFile(folder.Path() + "/local/a" + revision, "/trunk/a.txt", revision, item));
    }
    // Both requests name the same server path and differ in revision and target, so the queue must
    // not merge them.
    EXPECT_EQ(endpoint->PendingDownloads().size(), 2u);
    endpoint->FlushDownloads();
    EXPECT_EQ(core::ReadFile(folder.Path() + "/local/a1"), "revision one\n");
    EXPECT_EQ(core::ReadFile(folder.Path() + "/local/a2"), "revision two\n");
}

TEST_F(SVNProviderDownloadTest, TheCachePathBucketsRevisionsByThousandsBelowTheCacheFolder) {
    struct Row {
        const char* Revision;
        const char* Bucket;
        const char* Folder;
    };
    // The bucket is the revision divided by 1000 without the remainder: 999 gives 0, 1000 gives 1
    // and 12345 gives 12. Text that is no number goes to bucket 0 and keeps its own text as the
    // folder name.
    const Row rows[] = {
        {"999", "0", "999"}, {"1000", "1", "1000"}, {"12345", "12", "12345"}, {"abc", "0", "abc"}};
    for (const Row& row : rows) {
        const std::string path = endpoint->GetCacheFilePath("trunk/a.txt", row.Revision, nullptr);
        EXPECT_EQ(path, folder.Path() + "/cache/" + RepositoryUuidText + "/keywords-expanded/" + row.Bucket +
                            "/" + row.Folder + "/trunk/a.txt")
            << row.Revision;
    }
    // A path that climbs out is refused with an exception instead of being shortened to something
    // that fits.
    EXPECT_THROW(endpoint->GetCacheFilePath("../../etc/passwd", "1", nullptr), core::PathError)
        << "the cache path stays under the cache folder";
    // The revision becomes a folder name as well. Here dots and separators do not throw; the
    // result must simply stay below the cache folder with no step upwards in it.
    const std::string odd = endpoint->GetCacheFilePath("a", "../..", nullptr);
    EXPECT_TRUE(odd.starts_with(folder.Path() + "/cache/")) << odd;
    EXPECT_EQ(odd.find("/../"), std::string::npos) << odd;
}

TEST_F(SVNProviderDownloadTest, CleaningRemovesOnlyAWorkingDirectoryThisSystemMade) {
    // An unmarked folder (someone else's) stays with everything in it.
    const std::string foreign = folder.Path() + "/foreign";
    core::CreateDirectories(foreign);
    core::WriteFileAtomically(foreign + "/keep.txt", "keep");
    // The folder exists and is named as the working directory, but nothing marked it, and that
    // alone must keep it.
    endpoint->SetWorkingDirectory(foreign);
    endpoint->CleanWorkingDirectory();
    EXPECT_EQ(core::ReadFile(foreign + "/keep.txt"), "keep");

    // A link to a folder of ours is not followed.
    const std::string ours = folder.Path() + "/ours";
    core::CreateDirectories(ours);
    core::MarkFolderAsOurs(ours);
    core::WriteFileAtomically(ours + "/staged.txt", "x");
    // The link leads to a marked folder, so following it would find the marker and delete the
    // contents. ours must survive this step because the end of the test uses it again.
    ASSERT_EQ(::symlink(ours.c_str(), (folder.Path() + "/link").c_str()), 0);
    endpoint->SetWorkingDirectory(folder.Path() + "/link");
    endpoint->CleanWorkingDirectory();
    EXPECT_TRUE(Exists(ours + "/staged.txt"));

    endpoint->SetWorkingDirectory("");
    endpoint->CleanWorkingDirectory(); // nothing to clean, and certainly not the current folder

    // The working directory the downloads made carries the marker and goes.
    endpoint->SetWorkingDirectory(folder.Path() + "/work");
    // The cache is still empty in this test, so the file really is fetched, and that creates and
    // marks the working directory.
    Download("/trunk/a.txt", "1");
    ASSERT_TRUE(Exists(folder.Path() + "/work"));
    endpoint->CleanWorkingDirectory();
    EXPECT_FALSE(Exists(folder.Path() + "/work"));
    // The same folder named directly is removed, so it was the link, not a missing marker, that
    // protected it above.
    endpoint->SetWorkingDirectory(ours);
    endpoint->CleanWorkingDirectory();
    EXPECT_FALSE(Exists(ours));
}

// A download that outlives its time-out over a slow network, and the downloads after it.
class SVNProviderSlowNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Repository, server and relay are made per test here, because a test leaves connections
        // stalled and must not disturb the next one.
        repository = std::make_unique<test::TestRepository>("endpoint.dump");
        server = std::make_unique<test::SvnServe>(*repository);
        relay = std::make_unique<test::StallingRelay>(server->Port());
        auto provider = std::make_unique<SVNProvider>();
        // The endpoint talks to the relay's port and the relay to the server's, so a test can hold
        // up traffic without touching either end.
        provider->SetServer("svn://127.0.0.1:" + std::to_string(relay->Port()) + "/repo");
        // One second, so that a stalled download times out quickly.
        provider->SetFileDownloadTimeout(1);
        endpoint = provider.get();
        session =
            test::MakeSession(folder.Path(), std::move(provider), {test::Mapping("/trunk", "$/P/trunk")});
        core::CreateDirectories(staging());
    }
    void TearDown() override {
        // Stalled connections are let go before the session is dropped, so a download that was
        // left running can come to its end.
        relay->Release();
        session.reset();
    }
    std::string staging() const { return folder.Path() + "/staging"; }
    // Whether a download holds a private file of its own beside the target.
    bool DownloadInFlight() const {
        // Relies on a download writing to a differently named file in the target's folder first.
        // Any name but a.txt therefore means that one is still running or has not cleaned up.
        for (const std::string& name : test::FolderEntries(staging())) {
            if (name != "a.txt") {
                return true;
            }
        }
        return false;
    }
    // Waits (bounded) until no abandoned download holds a file in the staging folder.
    bool WaitForAbandonedDownloads() const {
        // 600 rounds of 100 ms give up after about a minute, so a download that never ends fails
        // the test instead of hanging it.
        for (int i = 0; i < 600; ++i) {
            if (!DownloadInFlight()) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    core::TemporaryFolder folder;
    std::unique_ptr<test::TestRepository> repository;
    std::unique_ptr<test::SvnServe> server;
    std::unique_ptr<test::StallingRelay> relay;
    SVNProvider* endpoint = nullptr;
    std::unique_ptr<SVNVersionControlSession> session;
};

TEST_F(SVNProviderSlowNetworkTest, AnAbandonedDownloadThatFinishesLateNeverOverwritesALaterOne) {
    const std::string target = staging() + "/a.txt";
    // Set before the download starts, since it applies to connections opened from now on.
    relay->StallNewConnections(true);
    // A time-out is reported as false, not as an exception. The thread doing the work is not
    // stopped, which is why its private file is still there two lines below.
    EXPECT_FALSE(endpoint->PerformDownload(target, "/trunk/a.txt", "1", nullptr)) << "it took too long";
    EXPECT_FALSE(Exists(target));
    EXPECT_TRUE(DownloadInFlight()) << "the abandoned download still runs";

    // New connections pass again, but the first download's connection stays held until Release.
    // That fixes the order: the later download finishes first.
    relay->StallNewConnections(false);
    ASSERT_TRUE(endpoint->PerformDownload(target, "/trunk/a.txt", "2", nullptr));
    EXPECT_EQ(core::ReadFile(target), "revision two\n");

    relay->Release(); // the first download may now finish
    ASSERT_TRUE(WaitForAbandonedDownloads());
    // Still revision two: the late download of revision 1 ended without moving its file onto the
    // target.
    EXPECT_EQ(core::ReadFile(target), "revision two\n");
    // The whole listing is compared, so a private file left behind by the abandoned download would
    // fail here.
    EXPECT_EQ(test::FolderEntries(staging()), std::vector<std::string>{"a.txt"});
}

TEST_F(SVNProviderSlowNetworkTest, AnAbortEndsTheWaitForADownloadAtOnce) {
    endpoint->SetFileDownloadTimeout(3600);
    relay->StallNewConnections(true);
    // The abort has to come from a second thread, because this one is blocked inside
    // PerformDownload. The 200 ms give the download time to start waiting.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        session->Abort();
    });
    // Without the abort this download would wait for an hour.
    EXPECT_THROW(endpoint->PerformDownload(staging() + "/a.txt", "/trunk/a.txt", "1", nullptr),
                 toolkit::MigrationAbortedException);
    // A std::thread destroyed while still joinable ends the process. EXPECT_THROW does not leave
    // the test when it fails, so this line is reached either way.
    stopper.join();
    // The abort ended the wait, not the download itself. It has to be let go and finish before the
    // last check can show that it delivers nothing afterwards.
    relay->Release();
    EXPECT_TRUE(WaitForAbandonedDownloads());
    EXPECT_FALSE(Exists(staging() + "/a.txt"));
}

} // namespace
} // namespace vantrel::converters::subversion
