/*
 * Runs the shared download code of CommonProvider against real temporary folders, with a scripted
 * fetch in the place of a server. The fixture hands a ScriptedProvider to a VersionControlSession
 * and keeps a plain pointer to it, so a test can set options and the fetch, then call
 * DownloadFile. That call stages content under the working directory and delivers it to the local
 * path, and the tests judge it by the files left on disk, the call and pause counters and the
 * exceptions. Other tests check the static key and path helpers, the folder deletion and the
 * migration item that downloads through its session.
 */
#include "framework/CommonMigrationItem.h"
#include "framework/CommonProvider.h"
#include "framework/SessionMessageLog.h"

#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace vantrel::framework {
namespace {

using toolkit::MigrationAbortedException;
using toolkit::MigrationException;

std::string Read(const std::string& path) {
    return core::ReadFile(path);
}

// Uses lstat, so a symbolic link counts as existing in its own right, even when its target is
// missing.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// An endpoint whose fetch is a function of the test; it counts the calls.
class ScriptedProvider : public CommonProvider {
public:
    // Fails by default, so a test that sets no fetch of its own sees its download tries fail.
    std::function<bool(const std::string& workingPath, const std::string& serverPath,
                       const std::string& revision)>
        Fetch = [](const std::string&, const std::string&, const std::string&) { return false; };
    // Counts the tries that reached the fetch. It stays unchanged when a download is served from
    // the cache, written as a placeholder or refused before the fetch.
    int Calls = 0;
    int Pauses = 0;
    std::string Hash;      // what CachedContentHash answers
    bool Replaces = false; // what FetchReplacesStagingFile answers

    using CommonProvider::FetchWithTimeout;

protected:
    std::string CachedContentHash(const toolkit::IMigrationItem*) override { return Hash; }
    bool FetchReplacesStagingFile() const override { return Replaces; }
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem*) override {
        // Counted before Fetch runs, so a scripted fetch can read the one-based number of its own
        // try from Calls.
        ++Calls;
        return Fetch(workingPath, serverPath, revision);
    }
    // Counts the pause and then still runs the base class's own, so the real waiting code stays
    // part of the test.
    void PauseBeforeRetry() override {
        ++Pauses;
        CommonProvider::PauseBeforeRetry();
    }
};

class CommonProviderTest : public ::testing::Test {
protected:
    // The plain pointer is taken before the provider is moved into the setup. From then on the
    // provider is owned elsewhere, and m_provider may be used only while m_session keeps it alive.
    void SetUp() override {
        auto provider = std::make_unique<ScriptedProvider>();
        m_provider = provider.get();
        m_provider->SetWorkingDirectory(m_folder.Path() + "/work");
        // One millisecond keeps the retry tests quick, since the base pause really runs.
        m_provider->SetRetryPause(std::chrono::milliseconds(1));
        toolkit::SessionSetup setup;
        setup.Id = "endpoint-test";
        setup.Source = std::move(provider);
        setup.ConfigurationFolder = m_folder.Path();
        m_session.Configure(std::move(setup));
    }

    // The fixture does not create the ws folder, so the first download of a test also has to make
    // the parent folder of its local path.
    std::string Local(const std::string& name) const { return m_folder.Path() + "/ws/" + name; }

    // The temporary stream is destroyed at the end of its statement, so the file is closed before
    // the function returns. The constant true lets a fetch end with this call; whether the bytes
    // arrived is judged later by reading the file.
    static bool Writes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        return true;
    }

    // Declared before the session, so it is destroyed after it and the folder object outlives the
    // session that works in it.
    core::TemporaryFolder m_folder;
    toolkit::VersionControlSession m_session;
    ScriptedProvider* m_provider = nullptr;
};

// The number of tries is the retry count plus one, unless a try succeeds earlier. With three
// retries and success on call 3 there are 3 calls and 2 pauses; without success there are 4 calls
// and 3 pauses.
TEST_F(CommonProviderTest, AFailingFetchIsTriedOncePlusEachRetryAndThenSkippedOrFatal) {
    struct Case {
        const char* Name;
        int Retries;
        int SucceedOnCall; // 0 = never
        bool Skip;
        int ExpectedCalls;
        bool ExpectedResult;
        bool ExpectThrow;
    };
    const Case cases[] = {
        {"no retries: one try", 0, 0, true, 1, false, false},
        {"three retries against a source that never answers: four tries", 3, 0, true, 4, false, false},
        {"success on the third try stops retrying", 3, 3, true, 3, true, false},
        {"a final failure without skipping is fatal", 1, 0, false, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_provider->Calls = 0;
        m_provider->Pauses = 0;
        m_provider->SetFileDownloadRetryCount(c.Retries);
        m_provider->SetSkipFileDownloadFailures(c.Skip);
        m_provider->Fetch = [&](const std::string& working, const std::string&, const std::string&) {
            // Calls already includes the running try. The short circuit keeps a failing try from
            // leaving a file behind.
            return m_provider->Calls == c.SucceedOnCall && Writes(working, "content");
        };
        // The distance of the row from the start of the array is its index, which gives the names
        // f0.txt, f1.txt and so on. Content delivered for one row can then not satisfy the check
        // of another.
        const std::string local = Local(std::string("f") + std::to_string(&c - cases) + ".txt");
        if (c.ExpectThrow) {
            EXPECT_THROW(m_provider->DownloadFile(local, "$/P/a.txt", "7", nullptr), MigrationException);
        } else {
            EXPECT_EQ(m_provider->DownloadFile(local, "$/P/a.txt", "7", nullptr), c.ExpectedResult);
            EXPECT_EQ(Read(local), c.ExpectedResult ? "content" : "");
        }
        EXPECT_EQ(m_provider->Calls, c.ExpectedCalls);
        // Pauses lie between tries, so there is one fewer than the calls: none for a single try
        // and none after the last.
        EXPECT_EQ(m_provider->Pauses, c.ExpectedCalls - 1);
    }
}

TEST_F(CommonProviderTest, ASkippedFailureIsReportedInTheMessageLog) {
    auto log = SessionMessageLog::Open(m_folder.Path(), "endpoint-test", {});
    m_provider->SetMessageLog(log);
    m_provider->SetFileDownloadRetryCount(0);
    // The test does not turn skipping on, yet expects false and no exception, so it relies on
    // skipping being in force under the fixture's set-up.
    EXPECT_FALSE(m_provider->DownloadFile(Local("a.txt"), "$/P/a.txt", "7", nullptr));
    // Closed before its file is read, so the searches below work on the finished log.
    log->Close();
    const std::string messages = Read(log->MessagesPath());
    EXPECT_NE(messages.find("Error"), std::string::npos);
    EXPECT_NE(messages.find("$/P/a.txt"), std::string::npos);
    EXPECT_NE(messages.find("Migration"), std::string::npos);
}

// A fetch may report success without creating a file, and that has to be told apart from a
// failure: the download returns true and an empty local file must really exist.
TEST_F(CommonProviderTest, EmptyContentBecomesAnEmptyFile) {
    const std::function<bool(const std::string&)> fetches[] = {
        [](const std::string&) { return true; },                        // success, no file
        [](const std::string& working) { return Writes(working, ""); }, // success, empty file
    };
    int index = 0;
    for (const auto& fetch : fetches) {
        // The inner fetch is captured by reference to the loop's element. That holds because the
        // lambda is replaced in the next round and no download follows the loop.
        m_provider->Fetch = [&](const std::string& working, const std::string&, const std::string&) {
            return fetch(working);
        };
        const std::string local = Local("empty" + std::to_string(index++));
        ASSERT_TRUE(m_provider->DownloadFile(local, "$/P/empty.txt", "3", nullptr));
        EXPECT_TRUE(Exists(local));
        EXPECT_EQ(Read(local), "");
    }
}

TEST_F(CommonProviderTest, PlaceholdersAreWrittenWithoutFetchOrCache) {
    m_provider->SetUsePlaceHolders(true);
    // The cache is configured on purpose, so that the missing cache folder below shows it was
    // bypassed and not just switched off.
    m_provider->SetDownloadCacheDirectory(m_folder.Path() + "/cache");
    ASSERT_TRUE(m_provider->DownloadFile(Local("p.txt"), "$/P/dir/p.txt", "42", nullptr));
    EXPECT_EQ(m_provider->Calls, 0);
    EXPECT_FALSE(Exists(m_folder.Path() + "/cache"));

    // Read as the re-fetch tool reads it: a header line, then key=value lines.
    std::ifstream in(Local("p.txt"));
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, CommonProvider::PlaceHolderHeader);
    std::map<std::string, std::string> pairs;
    for (std::string line; std::getline(in, line);) {
        // The first separator splits the line, so a value may itself contain that character. The
        // check for a position above zero refuses a line with an empty key, and the step of one
        // below relies on a separator one character long.
        const auto separator = line.find(CommonProvider::PlaceHolderSeparator);
        ASSERT_NE(separator, std::string::npos) << line;
        ASSERT_GT(separator, 0u);
        pairs[line.substr(0, separator)] = line.substr(separator + 1);
    }
    EXPECT_EQ(pairs[CommonProvider::PlaceHolderServerPathKey], "$/P/dir/p.txt");
    EXPECT_EQ(pairs[CommonProvider::PlaceHolderRevisionKey], "42");
}

TEST_F(CommonProviderTest, ACachedRevisionIsCopiedWhenTheSourceIsGoneAndPathsNeverShareAnEntry) {
    m_provider->SetDownloadCacheDirectory(m_folder.Path() + "/cache");
    m_provider->Fetch = [](const std::string& working, const std::string& serverPath, const std::string&) {
        return Writes(working, "content of " + serverPath);
    };
    // The second spelling cleans to the same local name as the first.
    const std::string first = "$/P/a:b.txt";
    const std::string second = "$/P/a_b.txt";
    // Equal relative paths put both files in the same staging place, so the cache has to tell them
    // apart by its key. With equal keys the second download would receive or overwrite the first
    // one's entry.
    ASSERT_EQ(CommonProvider::RelativePathFor(first), CommonProvider::RelativePathFor(second));
    ASSERT_NE(CommonProvider::CacheKeyFor(first), CommonProvider::CacheKeyFor(second));
    ASSERT_TRUE(m_provider->DownloadFile(Local("1"), first, "5", nullptr));
    ASSERT_TRUE(m_provider->DownloadFile(Local("2"), second, "5", nullptr));

    m_provider->Calls = 0;
    // From here the source fails, so the two downloads that follow can succeed only from the
    // cache.
    m_provider->Fetch = [](const std::string&, const std::string&, const std::string&) { return false; };
    ASSERT_TRUE(m_provider->DownloadFile(Local("3"), first, "5", nullptr));
    ASSERT_TRUE(m_provider->DownloadFile(Local("4"), second, "5", nullptr));
    EXPECT_EQ(m_provider->Calls, 0);
    EXPECT_EQ(Read(Local("3")), "content of " + first);
    EXPECT_EQ(Read(Local("4")), "content of " + second);
}

TEST_F(CommonProviderTest, ACacheEntryWithAKnownHashIsTrustedOnlyWhenItsBytesMatch) {
    m_provider->SetDownloadCacheDirectory(m_folder.Path() + "/cache");
    // The digest belongs to the content the fetch writes, so an entry can be checked against it
    // before it is used.
    m_provider->Hash = core::Sha256Hex("the content");
    m_provider->Fetch = [](const std::string& working, const std::string&, const std::string&) {
        return Writes(working, "the content");
    };
    ASSERT_TRUE(m_provider->DownloadFile(Local("a"), "$/P/a.txt", "5", nullptr));
    // An entry lies under the cache folder, then the revision, then the key of the server path.
    // The test builds this path itself, so a change to the layout has to be made here too.
    const std::string entry = m_folder.Path() + "/cache/5/" + CommonProvider::CacheKeyFor("$/P/a.txt");
    ASSERT_EQ(Read(entry), "the content");

    // A matching entry spares the fetch.
    m_provider->Calls = 0;
    ASSERT_TRUE(m_provider->DownloadFile(Local("b"), "$/P/a.txt", "5", nullptr));
    EXPECT_EQ(m_provider->Calls, 0);
    EXPECT_EQ(Read(Local("b")), "the content");

    // An entry torn by a crash (it is not flushed) is fetched again and replaced.
    core::WriteFileAtomically(entry, "the cont");
    ASSERT_TRUE(m_provider->DownloadFile(Local("c"), "$/P/a.txt", "5", nullptr));
    // The shortened entry hashes to another value, so it counts as a miss. Calls was set to 0
    // before the matching download, which left it there, so the 1 is this one fetch.
    EXPECT_EQ(m_provider->Calls, 1);
    EXPECT_EQ(Read(Local("c")), "the content");
    EXPECT_EQ(Read(entry), "the content");
}

// These paths differ only in slashes, letter case, dots, an escape-like name or the leading part.
// Each needs its own key, or two server files would share one cached content.
TEST(CommonProviderKeys, CacheKeysAreInjectiveAndStayBelowTheCache) {
    const char* paths[] = {"$/P/a",  "$/P/a/", "$/P//a",  "/P/a", "P/a",
                           "$/P/..", "$/P/.a", "$/P/%2E", "$/P/A"};
    std::set<std::string> keys;
    for (const char* path : paths) {
        const auto key = CommonProvider::CacheKeyFor(path);
        // The insertion reports false when an earlier path already gave the same key.
        EXPECT_TRUE(keys.insert(key).second) << path << " -> " << key;
        // The key is appended to a folder path, so a double dot inside it could climb out of the
        // cache.
        EXPECT_EQ(key.find(".."), std::string::npos) << key;
        EXPECT_NE(key.front(), '/') << key;
    }
}

TEST(CommonProviderKeys, RelativePathsRefuseSegmentsThatLeaveOrBlurTheFolder) {
    EXPECT_EQ(CommonProvider::RelativePathFor("$/P/dir/a.txt"), "P/dir/a.txt");
    // '\\' is a name character (repaired as TFS repairs it), never a separator.
    EXPECT_EQ(CommonProvider::RelativePathFor("/trunk/a\\b.txt"), "trunk/a_b.txt");
    // In order: an empty segment, a parent step, a current-folder step and a root with no name
    // after it.
    for (const char* bad : {"$/P//a", "$/P/../a", "$/P/./a", "$/"}) {
        try {
            const auto path = CommonProvider::RelativePathFor(bad);
            // Reached only when nothing was thrown, and it names the path and the result. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << bad << " gave " << path;
        } catch (const MigrationException&) {
        }
    }
}

TEST_F(CommonProviderTest, ALinkFromTheSourceBecomesItsTextAndALinkedLocalPathIsRefused) {
    const std::string secret = m_folder.Path() + "/secret.txt";
    Writes(secret, "not for the target");
    m_provider->Fetch = [&](const std::string& working, const std::string&, const std::string&) {
        return ::symlink(secret.c_str(), working.c_str()) == 0;
    };
    ASSERT_TRUE(m_provider->DownloadFile(Local("link.txt"), "$/P/link.txt", "1", nullptr));
    // The local file holds the target path of the link as its text. Following the link would have
    // delivered the bytes of the file behind it instead.
    EXPECT_EQ(Read(Local("link.txt")), secret);

    const std::string linked = Local("linked.txt");
    // The link can be placed because the download above already created the ws folder.
    ASSERT_EQ(::symlink(secret.c_str(), linked.c_str()), 0);
    m_provider->Fetch = [](const std::string& working, const std::string&, const std::string&) {
        return Writes(working, "new content");
    };
    // The fetch itself works here; it is the link at the local path that makes the download throw.
    // Writing through it would have replaced the content checked on the next line.
    EXPECT_THROW(m_provider->DownloadFile(linked, "$/P/linked.txt", "1", nullptr), MigrationException);
    EXPECT_EQ(Read(secret), "not for the target");
}

TEST_F(CommonProviderTest, ALinkPlantedInTheWorkingFolderFailsTheItemAndNothingLandsBehindIt) {
    // A link the source gave earlier (staged as it came) stands where a later path needs a folder.
    core::TemporaryFolder outside;
    core::CreateDirectories(m_provider->WorkingDirectory() + "/P");
    ASSERT_EQ(::symlink(outside.Path().c_str(), (m_provider->WorkingDirectory() + "/P/dir").c_str()), 0);
    Writes(outside.Path() + "/a.txt", "outside");
    m_provider->Fetch = [](const std::string& working, const std::string&, const std::string&) {
        return Writes(working, "fetched");
    };
    // The first path would stage onto a file that exists behind the link; the second would need a
    // new folder there. Both have to be refused.
    for (const char* server : {"$/P/dir/a.txt", "$/P/dir/new/b.txt"}) {
        EXPECT_THROW(m_provider->DownloadFile(Local("a.txt"), server, "3", nullptr), MigrationException)
            << server;
    }
    // The refusal comes before the fetch, so a source is not even asked to write to a path that
    // leads through the link.
    EXPECT_EQ(m_provider->Calls, 0);
    EXPECT_EQ(Read(outside.Path() + "/a.txt"), "outside");
    EXPECT_FALSE(Exists(outside.Path() + "/new"));
}

TEST_F(CommonProviderTest, AStagingPlaceThatCannotBeClearedFailsTheDownload) {
    // A stale entry that cannot go (here a folder) must never be taken for the new content.
    const std::string working = m_provider->WorkingDirectory() + "/P/stale.txt";
    core::CreateDirectories(working);
    // A file inside makes the folder non-empty, so neither unlink nor rmdir can remove it.
    Writes(working + "/old", "old revision");
    m_provider->SetFileDownloadRetryCount(1);
    // This fetch claims success without writing. Were it reached, the download could pass as an
    // empty file, so the zero calls below show that neither the first try nor the retry got that
    // far.
    m_provider->Fetch = [](const std::string&, const std::string&, const std::string&) { return true; };
    EXPECT_FALSE(m_provider->DownloadFile(Local("stale.txt"), "$/P/stale.txt", "9", nullptr));
    EXPECT_EQ(m_provider->Calls, 0);
    EXPECT_EQ(Read(Local("stale.txt")), "");
}

TEST_F(CommonProviderTest, AHangingFetchIsAbandonedAfterTheTimeOut) {
    m_provider->SetFileDownloadTimeout(1);
    m_provider->SetFileDownloadRetryCount(0);
    // Atomic because the abandoned fetch sets it while the test's own thread polls it.
    std::atomic<bool> stopped{false};
    m_provider->Fetch = [&](const std::string& working, const std::string&, const std::string&) {
        return m_provider->FetchWithTimeout(working,
                                            [&](const std::string& output, const core::AbortToken& stop) {
                                                // The content goes to the output path handed in, not
                                                // to the staging path. That separation lets content
                                                // from an abandoned fetch be left out.
                                                Writes(output, "late content");
                                                stop.WaitFor(std::chrono::seconds(60));
                                                // The wait ends either by the abort or after its 60
                                                // seconds, and this records which of the two it was.
                                                stopped = stop.IsAborted();
                                                // Success is reported on purpose: even a fetch that
                                                // finishes well after the timeout must not have its
                                                // file staged.
                                                return true;
                                            });
    };
    EXPECT_FALSE(m_provider->DownloadFile(Local("hang.txt"), "$/P/hang.txt", "1", nullptr));
    EXPECT_EQ(Read(Local("hang.txt")), "");
    // DownloadFile returns without waiting for the abandoned fetch, so the test gives it up to 200
    // times 10 ms, two seconds, to notice the stop.
    for (int i = 0; i < 200 && !stopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(stopped) << "the abandoned fetch is told to stop";
    EXPECT_FALSE(Exists(m_provider->WorkingDirectory() + "/P/hang.txt"))
        << "its late content is never staged";
}

TEST_F(CommonProviderTest, AFetchInTimeDeliversItsFileAndAnAbortEndsTheWaitAtOnce) {
    m_provider->Fetch = [&](const std::string& working, const std::string&, const std::string&) {
        return m_provider->FetchWithTimeout(working, [](const std::string& output, const core::AbortToken&) {
            return Writes(output, "in time");
        });
    };
    ASSERT_TRUE(m_provider->DownloadFile(Local("ok.txt"), "$/P/ok.txt", "1", nullptr));
    EXPECT_EQ(Read(Local("ok.txt")), "in time");

    m_provider->Fetch = [&](const std::string& working, const std::string&, const std::string&) {
        return m_provider->FetchWithTimeout(working, [](const std::string&, const core::AbortToken& stop) {
            stop.WaitFor(std::chrono::seconds(60));
            return false;
        });
    };
    // The abort comes from a second thread because the test's own thread is held inside
    // DownloadFile.
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_session.Abort();
    });
    // An abort must surface as its own exception type and not as a skipped failure, which would
    // return false.
    EXPECT_THROW(m_provider->DownloadFile(Local("abort.txt"), "$/P/abort.txt", "1", nullptr),
                 MigrationAbortedException);
    aborter.join();
    // The session stays aborted, so a later download is refused without a second call to Abort.
    EXPECT_THROW(m_provider->DownloadFile(Local("after.txt"), "$/P/after.txt", "1", nullptr),
                 MigrationAbortedException);
}

TEST_F(CommonProviderTest, BatchedDownloadsWaitForTheFlushAndAreFetchedOneByOne) {
    m_provider->SetBatchDownloads(true);
    m_provider->Fetch = [](const std::string& working, const std::string& serverPath, const std::string&) {
        return serverPath != "$/P/bad.txt" && Writes(working, "content of " + serverPath);
    };
    // In batch mode true means that the request was queued, so the path whose fetch will fail
    // returns true as well.
    EXPECT_TRUE(m_provider->DownloadFile(Local("a.txt"), "$/P/a.txt", "1", nullptr));
    EXPECT_TRUE(m_provider->DownloadFile(Local("bad.txt"), "$/P/bad.txt", "1", nullptr));
    EXPECT_EQ(m_provider->Calls, 0);
    EXPECT_EQ(m_provider->PendingDownloads().size(), 2u);
    EXPECT_FALSE(Exists(Local("a.txt")));

    m_provider->FlushDownloads();
    EXPECT_EQ(m_provider->Calls, 2) << "the base batch fetch declines; no retries in a flush";
    EXPECT_TRUE(m_provider->PendingDownloads().empty());
    EXPECT_EQ(Read(Local("a.txt")), "content of $/P/a.txt");
    EXPECT_EQ(Read(Local("bad.txt")), "") << "a failed download is skipped as an empty file";
}

TEST_F(CommonProviderTest, AStaleStagingFileIsEmptiedFirstUnlessTheFetchReplacesIt) {
    // The fetch writes a file beside the staging path and renames it into place, as cvs does.
    m_provider->Fetch = [](const std::string& working, const std::string&, const std::string& revision) {
        return Writes(working + ".new", "revision " + revision) &&
               ::rename((working + ".new").c_str(), working.c_str()) == 0;
    };
    for (const bool replaces : {false, true}) {
        SCOPED_TRACE(replaces ? "a replacing fetch" : "a fetch that may write in place");
        m_provider->Replaces = replaces;
        // Each round uses its own server path, so its first download finds no staging file left by
        // the other round.
        const std::string serverPath = replaces ? "$/P/r.txt" : "$/P/w.txt";
        ASSERT_TRUE(m_provider->DownloadFile(Local("one"), serverPath, "1", nullptr));
        const std::string staging = m_folder.Path() + "/work/" + CommonProvider::RelativePathFor(serverPath);
        // An open stream stays with the old file even after a rename puts another one under its
        // name. What it reads later shows whether the old file was emptied before it was replaced.
        std::ifstream stale(staging, std::ios::binary); // the old file, held open across the next fetch

        ASSERT_TRUE(m_provider->DownloadFile(Local("two"), serverPath, "2", nullptr));
        EXPECT_EQ(Read(Local("two")), "revision 2");
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string left((std::istreambuf_iterator<char>(stale)), std::istreambuf_iterator<char>());
        EXPECT_EQ(left, replaces ? "revision 1" : "")
            << "the old file is emptied only when it may be written into";
    }
}

TEST_F(CommonProviderTest, DeleteDirectoryRemovesOurTreeWithReadOnlyPartsAndKeepsOthers) {
    const std::string ours = m_folder.Path() + "/ours";
    core::CreateDirectories(ours + "/a/b");
    // The mark is what sets this tree apart from the unmarked one further down, which must survive
    // the same call.
    core::MarkFolderAsOurs(ours);
    Writes(ours + "/a/b/f.txt", "x");
    ::chmod((ours + "/a/b/f.txt").c_str(), 0444);
    ::chmod((ours + "/a/b").c_str(), 0555);
    const std::string outside = m_folder.Path() + "/outside.txt";
    Writes(outside, "keep");
    // The link has to go with the tree while the file it points to stays.
    ASSERT_EQ(::symlink(outside.c_str(), (ours + "/a/link").c_str()), 0);
    CommonProvider::DeleteDirectory(ours);
    EXPECT_FALSE(Exists(ours));
    EXPECT_EQ(Read(outside), "keep");

    const std::string theirs = m_folder.Path() + "/theirs";
    core::CreateDirectories(theirs);
    Writes(theirs + "/f.txt", "x");
    CommonProvider::DeleteDirectory(theirs); // not created by us: traced, kept
    EXPECT_TRUE(Exists(theirs + "/f.txt"));
    // A folder that does not exist must be accepted quietly; an exception here would fail the
    // test.
    CommonProvider::DeleteDirectory(m_folder.Path() + "/missing");
}

TEST_F(CommonProviderTest, ItemsDownloadThroughTheSessionEndpointAndFoldersOnlyCreateTheFolder) {
    int started = 0;
    int completed = 0;
    auto a = m_session.MigrationDownloadStarted.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::VersionControlEventArgs&) { ++started; });
    auto b = m_session.MigrationDownloadCompleted.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::VersionControlEventArgs&) { ++completed; });
    m_provider->Fetch = [](const std::string& working, const std::string& serverPath,
                           const std::string& revision) {
        return Writes(working, serverPath + "@" + revision);
    };

    auto file = std::make_shared<CommonMigrationItem>(&m_session, "$/P/f.txt", "12");
    file->Download(Local("f.txt"));
    EXPECT_EQ(Read(Local("f.txt")), "$/P/f.txt@12");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);

    CommonMigrationItem folder(&m_session, "$/P/dir", "12", true);
    folder.Download(Local("dir"));
    struct stat info {};
    ASSERT_EQ(::stat(Local("dir").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Both counters keep their values from the file download: a folder raises no started event and
    // needs no fetch.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(m_provider->Calls, 1);
}

TEST(CommonMigrationItemTest, WritesItsBaseElementsAndReadsThemBack) {
    CommonMigrationItem item(nullptr, "/trunk/a.txt", "17", false);
    EXPECT_EQ(item.DisplayName(), "/trunk/a.txt@17");
    pugi::xml_document document;
    auto element = document.append_child("SVNMigrationItem");
    item.WriteXml(element);
    std::vector<std::string> names;
    for (auto child : element.children()) {
        names.emplace_back(child.name());
    }
    // The order of the elements is part of the check, not just their presence.
    EXPECT_EQ(names, (std::vector<std::string>{"IsDirectory", "File", "Revision"}));
    EXPECT_STREQ(element.child("IsDirectory").text().as_string(), "false");

    CommonMigrationItem read;
    read.ReadXml(element);
    EXPECT_EQ(read.File(), "/trunk/a.txt");
    EXPECT_EQ(read.Revision(), "17");
    EXPECT_FALSE(read.IsDirectory());
    EXPECT_EQ(read.DisplayName(), "/trunk/a.txt@17");

    // The constructor accepts a null session, as the item above shows, but setting one later does
    // not.
    EXPECT_THROW(read.SetSession(nullptr), std::invalid_argument);
    pugi::xml_document broken;
    // An element without any of the expected children is refused instead of giving an item with
    // empty fields.
    EXPECT_THROW(read.ReadXml(broken.append_child("Item")), MigrationException);
}

} // namespace
} // namespace vantrel::framework
