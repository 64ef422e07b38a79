// The endpoint's preparation, log and download paths, and how each fails.

#include "LogBuilder.h"
#include "ModuleFixture.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "framework/SessionMessageLog.h"
#include "platform/core/Files.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace vantrel::converters::cvs {
namespace {

using test::ModuleFixture;
using vantrel::cvs::testing::Exists;
using vantrel::cvs::testing::ScriptFolder;

// Returns the text of the MigrationException that the action throws, or an empty string when it
// throws nothing, so comparing with "" tells whether it failed. An exception of another type
// passes through and fails the test.
std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const toolkit::MigrationException& e) {
        return e.what();
    }
    return "";
}

class ProviderTest : public ::testing::Test {
protected:
    // Sets up an endpoint on the shared repository through a :local: root, which needs no server.
    // The password file is placed in the test's own folder, so the tests do not touch the user's.
    void SetUp() override {
        m_provider.SetCVSRoot(":local:" + ModuleFixture::Get().Repository.Root());
        m_provider.SetModule(ModuleFixture::Module);
        m_provider.SetWorkingDirectory(Work());
        m_provider.Client().SetPasswordFile(m_folder.Path() + "/passfile");
    }
    // SetUp() only names this folder. Connect() makes it, so a test that calls MarkConnected()
    // instead has to create it before fetching.
    std::string Work() const { return m_folder.Path() + "/work"; }

    // Declared before the provider and so destroyed after it: the folder is still there while the
    // provider shuts down.
    core::TemporaryFolder m_folder;
    CVSProvider m_provider;
};

TEST_F(ProviderTest, ConnectRebuildsOnlyAWorkingDirectoryOfOurOwnAndOnce) {
    core::CreateDirectories(Work() + "/left-over");
    // The marker is what allows Connect() to remove an existing folder. The left-over folder shows
    // whether it did, and the marker has to be back after the rebuild.
    core::MarkFolderAsOurs(Work());
    m_provider.Connect();
    EXPECT_FALSE(Exists(Work() + "/left-over"));
    EXPECT_TRUE(Exists(Work() + "/" + core::FolderMarkerName));
    EXPECT_TRUE(Exists(Work() + "/mod/a.txt"));
    // Once connected, nothing is removed or checked out again.
    core::CreateDirectories(Work() + "/kept");
    m_provider.Connect();
    EXPECT_TRUE(Exists(Work() + "/kept"));

    // Marked as connected (SkipCVSInitialize): no removal, no log-in, no checkout.
    CVSProvider skipped("/nonexistent/cvs");
    // The program does not exist and the root points at port 1, so any attempt to run cvs or to
    // log in would fail. That Connect() returns normally shows that it tried neither.
    skipped.SetCVSRoot(":pserver:ann:pw@127.0.0.1:1/cvs");
    skipped.SetModule("mod");
    skipped.SetWorkingDirectory(Work());
    skipped.MarkConnected();
    skipped.Connect();
    EXPECT_TRUE(Exists(Work() + "/kept"));
    // Even when marked as connected, Connect() still has to hand the client its root, without the
    // password, and its working directory, since later commands run with them.
    EXPECT_EQ(skipped.Client().CVSRoot(), ":pserver:ann@127.0.0.1:1/cvs");
    EXPECT_EQ(skipped.Client().WorkingDirectory(), Work());
}

TEST_F(ProviderTest, DownloadsTakeTheItemsModeAndLineEndingsAndReportFailures) {
    auto log = framework::SessionMessageLog::Open(m_folder.Path(), "cvs-session", {});
    m_provider.SetMessageLog(log);
    m_provider.MarkConnected(); // no sandbox is needed to fetch
    core::CreateDirectories(Work());
    struct Row {
        const char* Path;
        const char* Revision;
        toolkit::LineEndingType LineEndings;
        bool Fetched;
        std::string Bytes;
    };
    using L = toolkit::LineEndingType;
    // The length is passed because the bytes include a NUL, where construction from a plain
    // literal would stop. A binary fetch must leave both the CR LF pairs and the $Id$ keyword as
    // they are.
    const std::string picture("GIF\r\n$Id$\r\n\0\xff", 12);
    // One revision of a.txt is fetched in three modes: Default and Unix give "a1\na2\n", and
    // Windows gives "a1\r\na2\r\n". The last two rows, a dead revision and an unknown file, must
    // yield no file.
    const Row rows[] = {
        {"/a.txt", "1.2", L::Default, true, "a1\na2\n"}, {"/a.txt", "1.2", L::Windows, true, "a1\r\na2\r\n"},
        {"/a.txt", "1.2", L::Unix, true, "a1\na2\n"},    {"/pic.bin", "1.1", L::Binary, true, picture},
        {"/gone.txt", "1.2", L::Default, false, ""}, // dead
        {"/nothing.txt", "1.1", L::Default, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Path) + " " + row.Revision);
        CVSMigrationItem item(m_provider, row.Path, row.Revision, "", false);
        item.SetLineEndings(row.LineEndings);
        // All rows share this target, so it is removed before each fetch. Otherwise the picture of
        // the row before would make the check that gone.txt left no file fail.
        const std::string target = m_folder.Path() + "/fetched";
        ::unlink(target.c_str());
        // A failed fetch is reported by the return value and a line in the message log, not by an
        // exception, so the loop can go on to the next row.
        EXPECT_EQ(m_provider.PerformDownload(target, row.Path, row.Revision, &item), row.Fetched);
        if (row.Fetched)
            EXPECT_EQ(core::ReadFile(target), row.Bytes);
        else
            EXPECT_FALSE(Exists(target));
    }
    // The log is closed before its file is read, so that the messages checked below have been
    // written out.
    log->Close();
    const std::string messages = core::ReadFile(m_folder.Path() + "/cvs-session.messages.xml");
    EXPECT_NE(messages.find("Cannot fetch /gone.txt at revision 1.2"), std::string::npos) << messages;
    EXPECT_NE(messages.find("<context>/nothing.txt</context>"), std::string::npos) << messages;
}

TEST_F(ProviderTest, AFetchReplacesTheOldWorkingCopyWithoutEmptyingItFirst) {
    m_provider.MarkConnected();
    core::CreateDirectories(Work());
    const std::string local = m_folder.Path() + "/ws/a.txt";
    // The test does not create the ws folder, so the download has to. A null item is allowed and
    // means that no line ending choice is passed.
    ASSERT_TRUE(m_provider.DownloadFile(local, "/a.txt", "1.1", nullptr));
    const std::string old = core::ReadFile(local);
    // Opened before the second fetch and not read until after it. On POSIX an open file keeps its
    // contents when another is renamed over its name, whereas truncating it in place would show
    // through this stream.
    std::ifstream held(local, std::ios::binary);

    ASSERT_TRUE(m_provider.DownloadFile(local, "/a.txt", "1.2", nullptr));
    EXPECT_EQ(core::ReadFile(local), "a1\na2\n");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string left((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
    EXPECT_EQ(left, old) << "the old working copy was replaced, not truncated in place";
}

TEST_F(ProviderTest, AMissingModuleFailsWithCvssOwnWords) {
    m_provider.SetModule("nomod");
    const std::string message = Message([&] { m_provider.Connect(); });
    EXPECT_NE(message.find("Cannot check out the CVS module nomod"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot find module"), std::string::npos) << message;
    // A failed checkout must not count as connected, because a later Connect() would then do
    // nothing and leave the run without a sandbox.
    EXPECT_FALSE(m_provider.IsConnected());
}

TEST_F(ProviderTest, ARefusedPserverLogInNamesNoPassword) {
    // Collects trace output during the log-ins, so that the password is looked for in the trace as
    // well as in the exception's text.
    auto sink = std::make_shared<core::MemoryTraceSink>();
    core::Tracer::Instance().AddSink(sink);
    struct Row {
        const char* What;
        std::string Root;
        std::shared_ptr<core::UserPrompt> Prompt;
    };
    ModuleFixture& fixture = ModuleFixture::Get();
    // The second and third rows use this root and depend on the prompt for the password: one gets
    // a wrong answer, the other a cancelled question. Both must end in the same log-in error as a
    // wrong password in the root.
    const std::string wrong = fixture.Server->RootFor(ModuleFixture::User);
    auto asked = std::make_shared<core::ScriptedUserPrompt>();
    asked->PushCredentials(core::Credentials{ModuleFixture::User, "guess-Word-42", false});
    const Row rows[] = {
        {"a wrong password in the root",
         ":pserver:anna:wrong-Pass-7@127.0.0.1:" + std::to_string(fixture.Server->Port()) +
             fixture.Repository.Root(),
         std::make_shared<core::HeadlessUserPrompt>(false)},
        {"a wrong password asked for", wrong, asked},
        {"a headless host cancels", wrong, std::make_shared<core::HeadlessUserPrompt>(false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        CVSProvider provider;
        provider.SetCVSRoot(row.Root);
        provider.SetModule(ModuleFixture::Module);
        provider.SetWorkingDirectory(Work());
        // Each row has its own password file, so an entry stored by one cannot affect the log-in
        // of the next.
        provider.Client().SetPasswordFile(m_folder.Path() + "/passfile-" + row.What);
        provider.Client().SetPrompt(row.Prompt);
        const std::string message = Message([&] { provider.Connect(); });
        EXPECT_NE(message.find("Cannot log in to the CVS repository"), std::string::npos) << message;
        // Both passwords are looked for in every row. The sink is not emptied between rows, so
        // lines traced by earlier rows are checked again.
        for (const char* secret : {"wrong-Pass-7", "guess-Word-42"}) {
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
            for (const std::string& line : sink->Lines())
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        CVSMigrationItem item(provider, "/a.txt", "1.1", "", false);
        EXPECT_EQ(item.CVSRoot().find("wrong-Pass-7"), std::string::npos);
    }
    // The tracer is shared by the whole process, so the sink is taken out again before other tests
    // trace into it.
    core::Tracer::Instance().RemoveSink(sink);
}

class FakeCvsTest : public ::testing::Test {
protected:
    // A cvs that builds a sandbox for checkout and update, and prints `log` for the log.
    std::unique_ptr<CVSProvider> MakeProvider(const std::string& log, int logExit = 0) {
        // The log lies beside the script under a fixed name, so a second call in the same test
        // replaces what an earlier provider would print. Use each provider before making the next.
        core::WriteFileAtomically(m_scripts.Path() + "/log.txt", log);
        // The script matches on all its arguments joined: a checkout makes the module folder in
        // the current directory, a log prints the file and exits with logExit, and anything else
        // succeeds silently. Finding log.txt through $0 makes it independent of the directory cvs
        // is started in.
        const std::string program =
            m_scripts.Add("cvs", "case \"$*\" in\n"
                                 "*checkout*) mkdir -p mod ;;\n"
                                 "*\" log\"*) cat \"$(dirname \"$0\")/log.txt\"; exit " +
                                     std::to_string(logExit) +
                                     " ;;\n"
                                     "esac\nexit 0\n");
        auto provider = std::make_unique<CVSProvider>(program);
        provider->SetCVSRoot(":local:/srv/cvs");
        provider->SetModule("mod");
        provider->SetWorkingDirectory(m_folder.Path() + "/work");
        provider->Client().SetPasswordFile(m_folder.Path() + "/passfile");
        return provider;
    }
    std::string LogPath() const { return m_folder.Path() + "/cvs.log"; }

    ScriptFolder m_scripts;
    core::TemporaryFolder m_folder;
};

TEST_F(FakeCvsTest, ACorruptLogFromCvsFailsTheParseNamingFileAndLine) {
    std::string log = test::BuildLog({test::LogFile{
        "x.c", {}, {{"1.2", "2024-01-02 11:00:00 +0000"}, {"1.1", "2024-01-02 10:00:00 +0000"}}}});
    struct Cut {
        const char* What;
        std::string Log;
        const char* Line;
    };
    const Cut cuts[] = {
        {"cut in the middle", log.substr(0, log.find("revision 1.1") + 5), "at line 17 "},
        {"a revision line garbled", core::ReplaceAll(log, "revision 1.1\n", "revisio 1.1\n"), "at line 20 "},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.What);
        auto provider = MakeProvider(cut.Log);
        // The fetch does not judge the contents: cvs exited with 0, so it succeeds, and the damage
        // appears only when the file is parsed. There is no Connect() before it, since FetchLog()
        // prepares the sandbox itself.
        ASSERT_TRUE(provider->FetchLog(LogPath(), "", "", false));
        CVSAnalysisProvider store;
        const std::string message = Message([&] { store.ParseLogFile(LogPath()); });
        EXPECT_NE(message.find(cut.Line), std::string::npos) << message;
        EXPECT_NE(message.find("working file /x.c"), std::string::npos) << message;
    }
}

TEST_F(FakeCvsTest, AFailedLogLeavesNoLogAndIsToleratedOnlyWithOne) {
    // Puts an older log in place first, to show that a failed fetch removes it instead of leaving
    // it to be read as new.
    core::WriteFileAtomically(LogPath(), "an older run's log\n");
    // This cvs prints nothing and exits with 1. Although the last argument of FetchLog() tolerates
    // errors, there is no log to go on with, so it has to throw.
    auto silent = MakeProvider("", 1);
    const std::string message = Message([&] { silent->FetchLog(LogPath(), "", "", true); });
    EXPECT_NE(message.find("Cannot fetch the log"), std::string::npos) << message;
    EXPECT_FALSE(Exists(LogPath())) << "no file a later run could take for this run's log";

    auto withErrors = MakeProvider("partial log\n", 1);
    // With some output and the same exit status, the tolerant call returns false and keeps what
    // was printed. The caller has to look at the result to know that the log may be incomplete.
    EXPECT_FALSE(withErrors->FetchLog(LogPath(), "", "", true));
    EXPECT_EQ(core::ReadFile(LogPath()), "partial log\n");
    auto intolerant = MakeProvider("partial log\n", 1);
    // The same output and exit status, but without tolerance: now the failure has to be thrown.
    EXPECT_NE(Message([&] { intolerant->FetchLog(LogPath(), "", "", false); }), "");
}

TEST(CVSProviderPathsTest, CachePathsKeyOnRootModeAndLineEndingsAndNamesGoBackInTheirBytes) {
    CVSProvider provider;
    provider.SetCVSRoot(":pserver:ann:secret@host:/cvs");
    provider.SetModule("mod");
    provider.SetDownloadCacheDirectory("/cache");
    // Changes the root of the shared provider on each call, then builds the item, which takes its
    // root from the provider at that moment. Setting the root after the item would leave the two
    // different.
    auto path = [&](const std::string& root, toolkit::LineEndingType type, const std::string& key) {
        provider.SetCVSRoot(root);
        CVSMigrationItem item(provider, "/a", "1.2", "", false);
        item.SetLineEndings(type);
        return provider.GetCacheFilePath(key, "1.2", &item);
    };
    using L = toolkit::LineEndingType;
    const std::string plain = path(":pserver:ann:secret@host:/cvs", L::Default, "dir/a.c");
    EXPECT_EQ(plain.find("secret"), std::string::npos) << plain;
    // rfind() with position 0 can match only at the start, so this checks the prefix and not just
    // that the folder occurs somewhere.
    EXPECT_EQ(plain.rfind("/cache/", 0), 0u) << plain;
    // Each of these differs from the first path in one thing that changes the bytes fetched: the
    // host, binary mode or Windows line endings. Sharing a path would serve one variant's cached
    // file for another.
    EXPECT_NE(plain, path(":pserver:ann@other:/cvs", L::Default, "dir/a.c"));
    EXPECT_NE(plain, path(":pserver:ann@host:/cvs", L::Binary, "dir/a.c"));
    EXPECT_NE(plain, path(":pserver:ann@host:/cvs", L::Windows, "dir/a.c"));
    EXPECT_EQ(plain, path(":pserver:ann@host:/cvs", L::Default, "dir/a.c"))
        << "the password is not part of the key";
    EXPECT_NE(path(":local:/cvs", L::Default, "a.c").find("/1.2/"), std::string::npos);
    EXPECT_ANY_THROW(path(":local:/cvs", L::Default, "../x")) << "a key never climbs out of the cache";

    // The doubled backslash makes this the literal text \xE9, the escaped form of a byte, which
    // must turn back into the single byte 0xE9. The leading slash is dropped as well.
    EXPECT_EQ(provider.RepositoryPath("/dir/caf\\xE9.c"), "dir/caf\xe9.c");
    // With no client encoding set, the name keeps its UTF-8 bytes, C3 A9 for this letter. Once
    // ISO-8859-1 is set below, the same name becomes the single byte E9.
    EXPECT_EQ(provider.RepositoryPath("/dir/caf\u00e9.c"), "dir/caf\u00e9.c");
    provider.SetClientOutputEncoding("ISO-8859-1");
    EXPECT_EQ(provider.RepositoryPath("/dir/caf\u00e9.c"), "dir/caf\xe9.c");
    provider.SetWorkingDirectory("/work");
    EXPECT_EQ(provider.GetWorkingFilePath("dir/a.c", "/elsewhere"), "/elsewhere")
        << "fetched in place, never into the sandbox";
}

} // namespace
} // namespace vantrel::converters::cvs
