/*
 * Downloads files through a provider with a cache and checks when a cached entry may replace a
 * fetch. An entry lies in a folder per revision, with a hash file beside it unless the source
 * names the hash itself, and is used only while its bytes match. The fake endpoint writes a known
 * text and counts its fetches, so the count tells a cached answer from a fetched one. Tests
 * download once to create the entry, disturb the entry or the working copy, and download again;
 * warnings are read back from the session's message log. The program's own fsync and fdatasync
 * count flushes for the last test.
 */
#include "framework/CommonProvider.h"
#include "framework/SessionMessageLog.h"
#include "framework/detail/DownloadCacheEntry.h"
#include "framework/tests/LogReading.h"

#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/toolkit/VersionControlSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>

// The seam that counts flushes: this program's own fsync and fdatasync, which the shared
// libraries' calls bind to, pass each call on to the kernel.
namespace {
// Atomic because a flush may be made on any thread of the program.
std::atomic<int> g_flushes{0};
} // namespace

// Goes to the kernel through syscall: calling fsync by name here would enter this function again
// without end. The kernel's result is passed on, so callers still see failures.
extern "C" int fsync(int fd) {
    ++g_flushes;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    ++g_flushes;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace vantrel::framework {
namespace {

using StateType = detail::CacheEntryCheck::StateType;

// Uses lstat, which does not follow links, so a symbolic link counts as present even when its
// target does not exist.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The stream is a temporary and closes at the end of the statement, so the bytes can be read back
// at once. An existing file is rewritten in place, not replaced by a new one.
void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An endpoint whose fetch writes a fixed text per server path and counts the calls.
class CachingProvider : public CommonProvider {
public:
    int Calls = 0;
    std::string Hash;     // what CachedContentHash answers
    bool InPlace = false; // fetch straight into the local path
    bool AsLink = false;  // the fetch leaves a symbolic link (its text is the content)

    // The text depends on the server path alone and not on the revision, so a test can work out
    // the expected bytes without a fetch.
    static std::string ContentOf(const std::string& serverPath) { return "content of " + serverPath + "\n"; }

protected:
    // An empty answer means that the source names no hash; the cache then keeps its own in a hash
    // file.
    std::string CachedContentHash(const toolkit::IMigrationItem*) override { return Hash; }
    // Answering with the local path makes the fetch write straight into the working copy instead
    // of a staging file.
    std::string GetWorkingFilePath(const std::string& relativePath, const std::string& localPath) override {
        return InPlace ? localPath : CommonProvider::GetWorkingFilePath(relativePath, localPath);
    }
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath, const std::string&,
                         const toolkit::IMigrationItem*) override {
        ++Calls;
        if (AsLink) {
            ::unlink(workingPath.c_str()); // the staging file is emptied, not removed
            // The text is stored as the link's target, which need not exist as a path.
            return ::symlink(ContentOf(serverPath).c_str(), workingPath.c_str()) == 0;
        }
        Put(workingPath, ContentOf(serverPath));
        return true;
    }
};

class DownloadCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto provider = std::make_unique<CachingProvider>();
        // The pointer is taken before ownership moves into the setup and from there to the
        // session. It only borrows the provider and must not be used once the session has let go
        // of it.
        m_provider = provider.get();
        m_provider->SetWorkingDirectory(m_folder.Path() + "/work");
        m_provider->SetDownloadCacheDirectory(m_folder.Path() + "/cache");
        // A retry would otherwise hold the test up for the normal pause.
        m_provider->SetRetryPause(std::chrono::milliseconds(1));
        toolkit::SessionSetup setup;
        setup.Id = "cache-test";
        setup.Source = std::move(provider);
        setup.ConfigurationFolder = m_folder.Path();
        m_session.Configure(std::move(setup));
        m_log = SessionMessageLog::Open(m_folder.Path(), "cache-test", {});
        m_provider->SetMessageLog(m_log);
    }
    void TearDown() override { m_log->Close(); }

    std::string Local(const std::string& name) const { return m_folder.Path() + "/ws/" + name; }
    // Rebuilds the cache's layout of revision folder and key, so that a test can damage the very
    // file the provider will look at.
    std::string Entry(const std::string& serverPath, const std::string& revision) const {
        return m_folder.Path() + "/cache/" + revision + "/" + CommonProvider::CacheKeyFor(serverPath);
    }
    // Reads the whole log again at each call. The log grows through a test, so a test with several
    // rounds compares the count before and after.
    std::vector<testing::LoggedMessage> Warnings() {
        std::vector<testing::LoggedMessage> warnings;
        for (auto& message : testing::ReadMessages(m_log->MessagesPath())) {
            if (message.Type == "Warning") {
                warnings.push_back(std::move(message));
            }
        }
        return warnings;
    }

    // Declared first and so destroyed last, after the session and the log that use files in it.
    core::TemporaryFolder m_folder;
    toolkit::VersionControlSession m_session;
    std::shared_ptr<SessionMessageLog> m_log;
    CachingProvider* m_provider = nullptr;
};

// Every case starts from an intact entry, applies its damage and downloads again. Fetched says
// whether the endpoint has to be asked, Warned whether a warning is logged. Content that does not
// match gives a warning, while a missing entry or a missing hash file is just fetched again
// silently.
TEST_F(DownloadCacheTest, AnEntryIsUsedOnlyWhenItsBytesMatchItsHashAndAnyOtherIsFetchedAgain) {
    struct Case {
        const char* Name;
        bool SourceHash; // the source names the content's hash (else the entry keeps its own)
        std::function<void(const std::string& entry, const std::string& hashFile)> Damage;
        bool Fetched;
        bool Warned;
    };
    // Target of the symbolic link case. Its text is read again at the end, to show that renewing
    // the entry replaced the link and did not write through it.
    const std::string outside = m_folder.Path() + "/outside.txt";
    Put(outside, "not ours");
    const Case cases[] = {
        {"an intact entry spares the fetch", false, [](auto&, auto&) {}, false, false},
        {"an intact entry checked against the source's hash", true, [](auto&, auto&) {}, false, false},
        {"cut short by a crash", false, [](auto& entry, auto&) { ::truncate(entry.c_str(), 5); }, true, true},
        {"emptied with its hash file: a crash before either reached the disk", false,
         [](auto& entry, auto& hashFile) {
             ::truncate(entry.c_str(), 0);
             ::truncate(hashFile.c_str(), 0);
         },
         true, true},
        {"zero bytes in place of the content", false,
         [](auto& entry, auto&) {
             // Has the same length as the real content, so comparing sizes alone would not notice
             // it.
             Put(entry, std::string(CachingProvider::ContentOf("$/P/a.txt").size(), '\0'));
         },
         true, true},
        {"one byte changed", false, [](auto& entry, auto&) { Put(entry, "content of $/P/a.txT\n"); }, true,
         true},
        {"changed, against the source's hash", true, [](auto& entry, auto&) { Put(entry, "changed"); }, true,
         true},
        {"a hash file that holds no hash", false,
         [](auto&, auto& hashFile) { Put(hashFile, "0123456789abcdef"); }, true, true},
        {"a symbolic link in place of the entry", false,
         [&](auto& entry, auto&) {
             ::unlink(entry.c_str());
             ASSERT_EQ(::symlink(outside.c_str(), entry.c_str()), 0);
         },
         true, true},
        {"an older version's entry, without a hash file, is not trusted blindly", false,
         [](auto& entry, auto& hashFile) {
             ::unlink(hashFile.c_str());
             Put(entry, "an older run's bytes");
         },
         true, false},
        {"the entry gone, its hash file left", false, [](auto& entry, auto&) { ::unlink(entry.c_str()); },
         true, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string serverPath = "$/P/a.txt";
        // A revision of its own gives every case a fresh cache folder, so the damage of one case
        // cannot affect the next.
        const std::string revision = std::to_string(++round);
        const std::string expected = CachingProvider::ContentOf(serverPath);
        const std::string entry = Entry(serverPath, revision);
        const std::string hashFile = detail::CacheHashPath(entry);
        m_provider->Hash = c.SourceHash ? core::Sha256Hex(expected) : std::string();

        ASSERT_TRUE(m_provider->DownloadFile(Local("first"), serverPath, revision, nullptr));
        ASSERT_EQ(core::ReadFile(entry), expected);
        // The hash file exists only when the source gave no hash.
        ASSERT_EQ(Exists(hashFile), !c.SourceHash);
        c.Damage(entry, hashFile);

        const auto warningsBefore = Warnings().size();
        m_provider->Calls = 0;
        ASSERT_TRUE(m_provider->DownloadFile(Local("again"), serverPath, revision, nullptr));
        EXPECT_EQ(core::ReadFile(Local("again")), expected) << "the target gets the exact content";
        EXPECT_EQ(m_provider->Calls, c.Fetched ? 1 : 0);

        const auto warnings = Warnings();
        ASSERT_EQ(warnings.size(), warningsBefore + (c.Warned ? 1 : 0));
        if (c.Warned) {
            const auto& warning = warnings.back();
            EXPECT_EQ(warning.Phase, "Migration");
            EXPECT_EQ(warning.Context, serverPath);
            // The warning must name the entry's path and the revision, because the same server
            // path can be cached once per revision.
            EXPECT_NE(warning.Text.find(entry), std::string::npos) << warning.Text;
            EXPECT_NE(warning.Text.find("revision " + revision), std::string::npos) << warning.Text;
        }

        // The entry is sound again and spares the next fetch.
        EXPECT_EQ(detail::CheckCacheEntry(entry, m_provider->Hash).State, StateType::Matches);
        // The third download must need no fetch, whichever way the second one went. A fetch that
        // delivered the file but left the damaged entry behind would show up here.
        m_provider->Calls = 0;
        ASSERT_TRUE(m_provider->DownloadFile(Local("third"), serverPath, revision, nullptr));
        EXPECT_EQ(m_provider->Calls, 0);
        EXPECT_EQ(core::ReadFile(Local("third")), expected);
    }
    EXPECT_EQ(core::ReadFile(outside), "not ours");
}

// An entry that shared its file with the working copy, as a hard link would, would lose its bytes
// when the copy is emptied in place. This is tried for both ways of fetching, since each brings
// the bytes to the cache by a different route.
TEST_F(DownloadCacheTest, ALaterRewriteOfTheWorkingCopyInPlaceNeverReachesTheEntry) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "fetched into the working copy" : "fetched into the staging folder");
        m_provider->InPlace = inPlace;
        const std::string revision = inPlace ? "2" : "1";
        ASSERT_TRUE(m_provider->DownloadFile(Local("w.txt"), "$/P/w.txt", revision, nullptr));
        // What the engine does to a working copy whose item failed: an empty file, in place.
        std::ofstream(Local("w.txt"), std::ios::binary).flush();

        m_provider->Calls = 0;
        ASSERT_TRUE(m_provider->DownloadFile(Local("w2.txt"), "$/P/w.txt", revision, nullptr));
        // No fetch means that the second file came from the entry, so its text shows that the
        // entry kept its bytes.
        EXPECT_EQ(m_provider->Calls, 0);
        EXPECT_EQ(core::ReadFile(Local("w2.txt")), CachingProvider::ContentOf("$/P/w.txt"));
    }
    // A warning would mean that an entry had been found damaged and renewed.
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(DownloadCacheTest, NeitherTheCacheNorTheWorkingCopyWaitsForTheDisk) {
    // The seam is live: a flushed write is counted (the working folder's marker, written once).
    const int before = g_flushes;
    ASSERT_TRUE(m_provider->DownloadFile(Local("first.txt"), "$/P/first.txt", "1", nullptr));
    // The marker's flush is spent here, before the cases start, which lets them demand exactly
    // zero flushes.
    ASSERT_GT(g_flushes - before, 0);

    struct Case {
        const char* Name;
        bool SourceHash;
        bool InPlace;
        bool AsLink;
        bool Batched;
    };
    const Case cases[] = {
        {"copied from the staging folder", false, false, false, false},
        {"fetched into the working copy", false, true, false, false},
        {"a link's text", false, false, true, false},
        {"with the source's hash", true, true, false, false},
        {"queued and fetched in a batch", false, true, false, true},
    };
    // Revision 1 was used above; the cases run on revisions 2 to 6, so each begins without an
    // entry.
    int round = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // All settings are assigned in every round because the provider is shared and would
        // otherwise keep those of the case before.
        m_provider->Hash = c.SourceHash ? core::Sha256Hex(CachingProvider::ContentOf("$/P/d.txt")) : "";
        m_provider->InPlace = c.InPlace;
        m_provider->AsLink = c.AsLink;
        m_provider->SetBatchDownloads(c.Batched);
        const std::string revision = std::to_string(++round);
        const int start = g_flushes;
        ASSERT_TRUE(m_provider->DownloadFile(Local("d.txt"), "$/P/d.txt", revision, nullptr));
        // A batched download may still be waiting in the queue. It has to be carried out before
        // the second download, which is meant to find the entry.
        m_provider->FlushDownloads();
        ASSERT_TRUE(m_provider->DownloadFile(Local("d2.txt"), "$/P/d.txt", revision, nullptr));
        // The count covers both downloads, the one that fills the cache and the one served from
        // it.
        EXPECT_EQ(g_flushes - start, 0);
        // Skipping the flush must not cost the check: the entry still has to match its hash.
        EXPECT_EQ(detail::CheckCacheEntry(Entry("$/P/d.txt", revision), m_provider->Hash).State,
                  StateType::Matches);
        EXPECT_EQ(core::ReadFile(Local("d2.txt")), CachingProvider::ContentOf("$/P/d.txt"));
    }
}

} // namespace
} // namespace vantrel::framework
