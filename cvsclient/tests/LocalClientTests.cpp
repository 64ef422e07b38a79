/*
 * Drives the client with real cvs on a local repository: checkout, update to a revision, log and
 * listings. Each test gets its own repository, work folder and client, so it may commit or remove
 * files freely. Most tests check out the module first, because file updates work in that sandbox,
 * while listings do without one. Two kinds of failure are told apart: operands the client refuses
 * raise an exception, and commands that cvs cannot carry out return false with a text in
 * StderrText.
 */
#include "cvsclient/testing/CvsFixture.h"
#include "cvsclient/CVSClient.h"
#include "cvsclient/detail/Entries.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::cvs {
namespace {

using testing::Exists;
using testing::ReadFile;

// One module with two revisions of a keyword file, a tag, a branch, a file with a space, one whose
// name starts with '-', a binary-looking file and a sub-folder.
class LocalClientTest : public ::testing::Test {
protected:
    // Gives a.txt the revisions 1.1, 1.2 and 1.3. Both tags are set between the last two commits,
    // so REL1 names 1.2 and the branch BR starts there, although the newest revision is 1.3.
    void SetUp() override {
        m_repository.Import("mod", {{"a.txt", "line one $Revision$\n"},
                                    {"sp ace.txt", "spaced\n"},
                                    {"-x", "dash\n"},
                                    {"img.GIF", "GIF89a\r\n$Id$\r\n"},
                                    {"sub/deep.c", "int x;\n"}});
        m_repository.Commit("mod", "a.txt", "line one $Revision$\nline two\n", "second revision");
        m_repository.Tag("mod", "REL1");
        m_repository.Tag("mod", "BR", true);
        m_repository.Commit("mod", "a.txt", "line one $Revision$\nline two\nline three\n", "third revision");
        m_client.SetCVSRoot(m_repository.Root());
        m_client.SetWorkingDirectory(m_work.Path() + "/work");
        m_client.SetPasswordFile(m_work.Path() + "/config/passfile");
    }

    // An empty name gives the module folder with a trailing slash, the form passed to FindEntry
    // below.
    std::string Sandbox(const std::string& name) const { return m_work.Path() + "/work/mod/" + name; }

    testing::TestRepository m_repository;
    core::TemporaryFolder m_work;
    CVSClient m_client;
};

TEST_F(LocalClientTest, LocalRootsNeedNoLogInAndReportTheVersion) {
    CVSClient unstartable("/nonexistent/cvs");
    unstartable.SetCVSRoot(":local:/srv/cvs");
    EXPECT_TRUE(unstartable.Login()); // would throw had it started anything

    std::string version;
    ASSERT_TRUE(m_client.GetVersion(version)) << m_client.StderrText();
    EXPECT_NE(version.find("Concurrent Versions System"), std::string::npos);
    // SetUp passed the bare repository path; the client reports it with the :local: method in
    // front.
    EXPECT_EQ(m_client.CVSRoot(), ":local:" + m_repository.Root());
}

TEST_F(LocalClientTest, CheckoutAndInitialUpdateBuildTheSandbox) {
    ASSERT_TRUE(m_client.CheckoutModule("mod")) << m_client.StderrText();
    // A folder that appears after the checkout reaches the sandbox only through update -d.
    ::mkdir((m_repository.Folder() + "/scratch/mod/later").c_str(), 0755);
    // Adding a folder takes effect in the repository at once, with no commit; the file inside it
    // still needs one.
    m_repository.Cvs("mod", {"add", "--", "later"});
    m_repository.Commit("mod", "later/new.c", "new\n", "a later folder", true);
    // An empty path and an empty revision mean the whole module at its newest state; the last
    // argument asks for new folders too.
    ASSERT_TRUE(m_client.UpdateFile("mod", "", "", true)) << m_client.StderrText();
    EXPECT_EQ(ReadFile(Sandbox("later/new.c")), "new\n");
    EXPECT_EQ(ReadFile(Sandbox("sub/deep.c")), "int x;\n");
    EXPECT_EQ(ReadFile(Sandbox("-x")), "dash\n");
    EXPECT_TRUE(Exists(Sandbox("sp ace.txt")));
    EXPECT_FALSE(m_client.CheckoutModule("nosuchmodule"));
    EXPECT_NE(m_client.StderrText().find("nosuchmodule"), std::string::npos);
}

TEST_F(LocalClientTest, UpdateFileFetchesTheAskedRevision) {
    ASSERT_TRUE(m_client.CheckoutModule("mod")) << m_client.StderrText();
    // The rows share one sandbox and run in order. Asking for 1.3 comes after the REL1 row has
    // left a.txt at 1.2, so it shows that an earlier tag does not hold the file back. Modes "o"
    // and "k" give the same text here because the keyword was checked in without a value.
    struct Row {
        const char* name;
        const char* path;
        const char* revision;
        const char* mode;
        std::string expected;
    } rows[] = {
        {"first revision, keywords expanded", "a.txt", "1.1", "kv", "line one $Revision: 1.1 $\n"},
        {"second revision, keywords kept", "a.txt", "1.2", "o", "line one $Revision$\nline two\n"},
        {"by tag", "/a.txt", "REL1", "", "line one $Revision: 1.2 $\nline two\n"},
        {"head after a tag", "a.txt", "1.3", "k", "line one $Revision$\nline two\nline three\n"},
        {"name starting with '-'", "-x", "1.1.1.1", "", "dash\n"},
        {"name with a space", "sp ace.txt", "1.1", "", "spaced\n"},
        {"sub-folder", "sub/deep.c", "1.1", "kv", "int x;\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // True beforehand, so that a call which left the flag untouched would be noticed.
        bool timedOut = true;
        ASSERT_TRUE(m_client.UpdateFile("mod", row.path, row.revision, false, row.mode, 60, timedOut))
            << m_client.StderrText();
        EXPECT_FALSE(timedOut);
        // The client accepts "/a.txt" as a path within the module, but Sandbox adds its own slash,
        // so the leading one is dropped before reading the file.
        std::string path = row.path[0] == '/' ? row.path + 1 : row.path;
        EXPECT_EQ(ReadFile(Sandbox(path)), row.expected);
    }
}

TEST_F(LocalClientTest, MissingRevisionFailsInsteadOfLeavingNoFile) {
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    // cvs exits 0 here and removes the sandbox copy.
    EXPECT_FALSE(m_client.UpdateFile("mod", "a.txt", "1.9"));
    // As cvs reports success, the failure and this text come from the client, which looks for the
    // file after the update.
    EXPECT_NE(m_client.StderrText().find("left no file"), std::string::npos) << m_client.StderrText();
    EXPECT_FALSE(m_client.UpdateFile("mod", "a.txt", "NOSUCHTAG"));
    // This name was not imported here, so there is no history to fetch from.
    EXPECT_FALSE(m_client.UpdateFile("mod", "gone.txt", "1.1"));
}

TEST_F(LocalClientTest, RevisionsOfAFileRemovedLaterCanStillBeFetched) {
    ::unlink((m_repository.Folder() + "/scratch/mod/sp ace.txt").c_str());
    // Called without -f, cvs remove demands that the working file is gone already, hence the
    // unlink before it. The commit then creates 1.2 as a dead revision.
    m_repository.Cvs("mod", {"remove", "--", "sp ace.txt"});
    m_repository.Cvs("mod", {"commit", "-m", "removed", "--", "sp ace.txt"});
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    // A checkout without a tag takes the newest revision, and that one is dead, so the file is
    // left out.
    EXPECT_FALSE(Exists(Sandbox("sp ace.txt")));
    ASSERT_TRUE(m_client.UpdateFile("mod", "sp ace.txt", "1.1.1.1")) << m_client.StderrText();
    EXPECT_EQ(ReadFile(Sandbox("sp ace.txt")), "spaced\n");
    // Its dead revision has no content to fetch.
    EXPECT_FALSE(m_client.UpdateFile("mod", "sp ace.txt", "1.2"));
}

// Bad operands throw, whereas a revision that cvs merely cannot find returns false. Each call
// fails for a different reason: a path that climbs out of the module, a revision that looks like
// an option, a mode with a blank, an absolute module name, and a listing path with "..".
TEST_F(LocalClientTest, UnsafeOperandsAreRefusedBeforeAnythingRuns) {
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    bool timedOut = false;
    EXPECT_THROW(m_client.UpdateFile("mod", "../../etc/passwd", "1.1"), core::Error);
    EXPECT_THROW(m_client.UpdateFile("mod", "a.txt", "-D yesterday"), core::Error);
    EXPECT_THROW(m_client.UpdateFile("mod", "a.txt", "1.1", false, "b -r", 60, timedOut), core::Error);
    EXPECT_THROW(m_client.CheckoutModule("/abs"), core::Error);
    EXPECT_THROW(m_client.ListDirectory("mod", "../x", false), core::Error);
    // A client without a working folder must refuse to check out, as the sandbox would otherwise
    // have no defined place.
    CVSClient noFolder;
    noFolder.SetCVSRoot(m_repository.Root());
    EXPECT_THROW(noFolder.CheckoutModule("mod"), core::Error);
    // A relative folder is refused too, since its meaning would depend on the current directory of
    // the process.
    noFolder.SetWorkingDirectory("relative/folder");
    EXPECT_THROW(noFolder.CheckoutModule("mod"), core::Error);
}

TEST_F(LocalClientTest, RejectedKeywordModeFallsBackOnceAndIsRemembered) {
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    bool timedOut = false;
    // "kz" is letters, so it reaches cvs, which rejects it; the fetch is retried with -kb.
    ASSERT_TRUE(m_client.UpdateFile("mod", "a.txt", "1.1", false, "kz", 60, timedOut))
        << m_client.StderrText();
    // Reads the options that cvs recorded for the file in the sandbox. They show the mode really
    // used, which the file content alone might not reveal.
    EXPECT_EQ(detail::FindEntry(Sandbox(""), "a.txt")->Options, "-kb");
    EXPECT_EQ(ReadFile(Sandbox("a.txt")), "line one $Revision$\n");
    // The next fetch with that mode starts from the fallback: no complaint this time.
    ASSERT_TRUE(m_client.UpdateFile("mod", "a.txt", "1.2", false, "kz", 60, timedOut));
    // Works because StderrText speaks for the latest call; had it kept growing, the complaint from
    // the first fetch would still be found.
    EXPECT_EQ(m_client.StderrText().find("invalid RCS keyword"), std::string::npos);
    EXPECT_EQ(detail::FindEntry(Sandbox(""), "a.txt")->Options, "-kb");
}

// The listed extension is ".gif" and the file is img.GIF, so the match ignores case. It also
// overrides the "kv" passed in: the keyword stays bare, CR LF survives and the sandbox records
// -kb.
TEST_F(LocalClientTest, BinaryExtensionsForceBinaryModeIgnoringCase) {
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    m_client.SetBinaryExtensions(std::map<std::string, bool>{{".gif", true}});
    bool timedOut = false;
    ASSERT_TRUE(m_client.UpdateFile("mod", "img.GIF", "1.1", false, "kv", 60, timedOut))
        << m_client.StderrText();
    EXPECT_EQ(ReadFile(Sandbox("img.GIF")), "GIF89a\r\n$Id$\r\n");
    EXPECT_EQ(detail::FindEntry(Sandbox(""), "img.GIF")->Options, "-kb");
}

TEST_F(LocalClientTest, LogIsWrittenWholeOrNotAtAll) {
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    std::string logPath = m_work.Path() + "/mod.log";
    ASSERT_TRUE(m_client.LogToFile("mod", logPath, "UTF-8", "UTF-8")) << m_client.StderrText();
    std::string log = ReadFile(logPath);
    for (const char* expected :
         {"Working file: a.txt", "Working file: -x", "Working file: sp ace.txt", "Working file: sub/deep.c",
          "\tREL1: 1.2", "\tBR: 1.2.0.2", "third revision"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    // The log goes to the file alone and is not also kept in memory as command output.
    EXPECT_EQ(m_client.StdoutText(), "");

    // A log that cannot be fetched leaves no file, not even the one of an earlier run.
    CVSClient broken;
    broken.SetCVSRoot(m_repository.Folder() + "/not-a-repository");
    broken.SetWorkingDirectory(m_work.Path() + "/work");
    broken.SetPasswordFile(m_work.Path() + "/config/passfile");
    EXPECT_FALSE(broken.LogToFile("mod", logPath, "UTF-8", "UTF-8"));
    EXPECT_FALSE(Exists(logPath));
    EXPECT_FALSE(broken.StderrText().empty());
}

TEST_F(LocalClientTest, LogIsConvertedOnlyWhenTheEncodingsDiffer) {
    // The message holds the single byte E9, which is an accented letter in Latin-1 but not valid
    // UTF-8 when a blank follows it.
    m_repository.Commit("mod", "a.txt", "four\n", "caf\xe9 au lait");
    ASSERT_TRUE(m_client.CheckoutModule("mod"));
    std::string logPath = m_work.Path() + "/mod.log";
    // The target encoding comes before the source encoding: read as Latin-1 and written as UTF-8,
    // the byte E9 becomes C3 A9.
    ASSERT_TRUE(m_client.LogToFile("mod", logPath, "UTF-8", "ISO-8859-1"));
    EXPECT_NE(ReadFile(logPath).find("caf\xc3\xa9 au lait"), std::string::npos);
    // The two names differ only in case and count as the same encoding, so the byte E9 passes
    // through unchanged.
    ASSERT_TRUE(m_client.LogToFile("mod", logPath, "ISO-8859-1", "iso-8859-1"));
    EXPECT_NE(ReadFile(logPath).find("caf\xe9 au lait"), std::string::npos);
    // Latin-1 bytes read as UTF-8 are escaped, never replaced.
    ASSERT_TRUE(m_client.LogToFile("mod", logPath, "UTF-16LE", "UTF-8"));
    // The length is given because the text contains NUL bytes, at which a plain literal would end.
    // Seven characters, "caf" and the escape "\xE9", take two bytes each in UTF-16LE, which makes
    // 14.
    EXPECT_NE(ReadFile(logPath).find(std::string("c\0a\0f\0\\\0x\0E\0"
                                                 "9\0",
                                                 14)),
              std::string::npos);
}

// No checkout comes first: the listings are read from the repository itself. Files not committed
// since the import appear with their vendor revision 1.1.1.1.
TEST_F(LocalClientTest, ListingsNameModulesFoldersAndFiles) {
    ASSERT_TRUE(m_client.ListAll()) << m_client.StderrText();
    EXPECT_NE(m_client.StdoutText().find("mod\n"), std::string::npos);
    EXPECT_NE(m_client.StdoutText().find("CVSROOT\n"), std::string::npos);

    ASSERT_TRUE(m_client.ListDirectory("mod", "", false)) << m_client.StderrText();
    EXPECT_NE(m_client.CombinedText().find("/-x/1.1.1.1/"), std::string::npos);
    EXPECT_NE(m_client.CombinedText().find("D/sub////"), std::string::npos);
    // Without recursion a sub-folder shows up as an entry of its own, but its files do not.
    EXPECT_EQ(m_client.CombinedText().find("deep.c"), std::string::npos);
    ASSERT_TRUE(m_client.ListDirectory("mod", "", true));
    EXPECT_NE(m_client.CombinedText().find("/deep.c/1.1.1.1/"), std::string::npos);
    // A leading slash is accepted here as it is for file updates.
    ASSERT_TRUE(m_client.ListDirectory("mod", "/sub", false));
    EXPECT_NE(m_client.CombinedText().find("/deep.c/"), std::string::npos);

    // Names with a dash or a blank must arrive as single operands. A folder among the names is
    // answered with its content, so deep.c appears although it was not named.
    ASSERT_TRUE(m_client.ListFiles("mod", {"-x", "sp ace.txt", "sub"})) << m_client.StderrText();
    for (const char* expected : {"-x/1.1.1.1", "sp ace.txt/1.1.1.1", "deep.c"})
        EXPECT_NE(m_client.CombinedText().find(expected), std::string::npos) << expected;
    EXPECT_FALSE(m_client.ListDirectory("mod", "nosuchfolder", false));
    EXPECT_FALSE(m_client.StderrText().empty());
}

TEST_F(LocalClientTest, ManyNamesAreListedInSeveralBatches) {
    // Repeats one name 3000 times, which makes a long argument list without needing 3000 files in
    // the repository.
    std::vector<std::string> names(3000, "sp ace.txt");
    // Placed last, so finding it in the output proves that the final batch ran and was kept.
    names.push_back("-x");
    ASSERT_TRUE(m_client.ListFiles("mod", names)) << m_client.StderrText();
    std::size_t count = 0;
    // Counts matches by searching again one character past each hit. A count of exactly 3000 means
    // that the output of all batches was joined and that repeated names were neither merged nor
    // lost.
    for (std::size_t at = m_client.StdoutText().find("sp ace.txt/"); at != std::string::npos;
         at = m_client.StdoutText().find("sp ace.txt/", at + 1))
        ++count;
    EXPECT_EQ(count, 3000u);
    EXPECT_NE(m_client.StdoutText().find("-x/1.1.1.1"), std::string::npos);
}

} // namespace
} // namespace vantrel::cvs
