/*
 * Fetches single revisions into an output file and checks the bytes, the error text and what
 * remains on disk. The first group runs real cvs against one shared repository, once through a
 * local root and once through a pserver root that needs a login. Its table of cases depends on the
 * exact order in which the repository was built, because that order sets the revision numbers. The
 * second group puts a shell script in the place of cvs, so that arguments, exit codes and delays
 * can be dictated. In both groups a failed fetch must leave the output path as it was before the
 * call.
 */
#include "cvsclient/CVSClient.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/ScriptedUserPrompt.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace vantrel::cvs {
namespace {

using testing::Exists;
using testing::ReadFile;

// One module, built once for the program: a keyword file with two revisions and a tag, a file
// removed later (its last revision dead), a binary file with CR LF and a keyword, and a file
// whose name is Latin-1, not UTF-8.
class FetchRepository {
public:
    // Built on the first call and kept until the program ends. Both root kinds read the same
    // repository, so a test that committed to it would shift the revisions other tests expect.
    static FetchRepository& Get() {
        static FetchRepository repository;
        return repository;
    }
    // Declared before the listener because members are destroyed in reverse order: the server goes
    // first, while the repository it was started on still exists.
    testing::TestRepository Repository;
    std::unique_ptr<testing::PserverListener> Server;

private:
    FetchRepository() {
        Repository.Import("mod", {{"a.txt", "one $Revision$\n"},
                                  {"gone.txt", "soon gone\n"},
                                  {"caf\xe9.txt", "latin\n"},
                                  {"sub/deep.c", "int x;\n"}});
        Repository.Commit("mod", "a.txt", "one $Revision$\ntwo\n", "second");
        // Written straight into the scratch working copy, then added with -kb, so that cvs stores
        // the CR LF pairs and the bare keyword as they are.
        testing::WriteFile(Repository.Folder() + "/scratch/mod/pic.bin", "GIF\r\n$Id$\r\n");
        Repository.Cvs("mod", {"add", "-kb", "--", "pic.bin"});
        Repository.Cvs("mod", {"commit", "-m", "a picture", "--", "pic.bin"});
        // Tagged after the second commit, so REL1 means 1.2 for a.txt. Tagged earlier, the TagName
        // case would get the one-line revision.
        Repository.Tag("mod", "REL1");
        // With -f cvs deletes the working file itself; without it, cvs refuses to remove a file
        // that is still there. The commit that follows records the dead revision.
        Repository.Cvs("mod", {"remove", "-f", "--", "gone.txt"});
        Repository.Cvs("mod", {"commit", "-m", "removed", "--", "gone.txt"});
        Server = std::make_unique<testing::PserverListener>(Repository, "anna", "open sesame");
    }
};

enum class RootKind { Local, Pserver };

// Each test runs once per root kind, with a new temporary folder and a new client each time.
class FetchRevisionTest : public ::testing::TestWithParam<RootKind> {
protected:
    // Creates the output folder but not the work folder, which the fetch test later checks for a
    // sandbox. The password file also lies in the temporary folder, so a login writes nothing to
    // the user's own settings.
    void SetUp() override {
        FetchRepository& fixture = FetchRepository::Get();
        core::CreateDirectories(m_work.Path() + "/out");
        m_client.SetWorkingDirectory(m_work.Path() + "/work");
        m_client.SetPasswordFile(m_work.Path() + "/config/passfile");
        if (GetParam() == RootKind::Local) {
            m_client.SetCVSRoot(fixture.Repository.Root());
        } else {
            // The answer has to be queued and the prompt installed before Login, which asks for
            // the credentials of the pserver root.
            auto prompt = std::make_shared<core::ScriptedUserPrompt>();
            prompt->PushCredentials(core::Credentials{"anna", "open sesame", false});
            m_client.SetPrompt(prompt);
            m_client.SetCVSRoot(fixture.Server->RootFor("anna"));
            // A fatal failure in SetUp makes googletest skip the test body, so no fetch runs
            // without a login.
            ASSERT_TRUE(m_client.Login()) << m_client.StderrText();
        }
    }

    std::string Out() const { return m_work.Path() + "/out/file"; }

    // What the folder of the output holds besides the output itself (no temporary left behind).
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        // Relies on SetUp having created the folder: one that cannot be opened gives an empty
        // list, the same answer as a folder without leftovers.
        if (DIR* folder = ::opendir((m_work.Path() + "/out").c_str())) {
            while (dirent* entry = ::readdir(folder)) {
                std::string name = entry->d_name;
                if (name != "." && name != ".." && name != "file")
                    names.push_back(name);
            }
            ::closedir(folder);
        }
        return names;
    }

    core::TemporaryFolder m_work;
    CVSClient m_client;
};

// One row of the fetch table. Bytes is compared as a C string, so expected content cannot contain
// a NUL.
struct FetchCase {
    const char* Name;
    const char* Path;
    const char* Revision;
    const char* Mode;
    bool Succeeds;
    const char* Bytes;     // the content on success
    const char* ErrorText; // part of StderrText on failure
};

const FetchCase FetchCases[] = {
    {"KeywordsExpandedInTheFilesOwnMode", "a.txt", "1.2", "", true, "one $Revision: 1.2 $\ntwo\n", ""},
    {"OlderRevision", "a.txt", "1.1", "", true, "one $Revision: 1.1 $\n", ""},
    {"VendorRevision", "a.txt", "1.1.1.1", "", true, "one $Revision: 1.1.1.1 $\n", ""},
    {"UnexpandedMode", "a.txt", "1.2", "o", true, "one $Revision$\ntwo\n", ""},
    {"TagName", "a.txt", "REL1", "", true, "one $Revision: 1.2 $\ntwo\n", ""},
    {"BinaryFileKeepsItsBytes", "pic.bin", "1.1", "", true, "GIF\r\n$Id$\r\n", ""},
    {"LeadingSlashIsDropped", "/sub/deep.c", "1.1", "", true, "int x;\n", ""},
    {"NonUtf8Name", "caf\xe9.txt", "1.1", "", true, "latin\n", ""},
    {"RevisionBeforeRemoval", "gone.txt", "1.1", "", true, "soon gone\n", ""},
    {"DeadRevisionPrintsNothing", "gone.txt", "1.2", "", false, "", "dead or missing"},
    {"MissingRevision", "a.txt", "1.9", "", false, "", "dead or missing"},
    {"MissingFile", "nope.txt", "1.1", "", false, "", "cannot find module"},
};

TEST_P(FetchRevisionTest, FetchesOneRevisionIntoAFileOrLeavesNone) {
    for (const FetchCase& test : FetchCases) {
        SCOPED_TRACE(test.Name);
        // Rewritten before each case, so that a success has to replace old content and a failure
        // has to leave it alone. It also stops one case from passing on the output of the case
        // before.
        testing::WriteFile(Out(), "earlier content");
        // Starts as true so that the check below proves the call itself sets it to false.
        bool timedOut = true;
        bool fetched =
            m_client.FetchRevision("mod", test.Path, test.Revision, test.Mode, Out(), 60, timedOut);
        EXPECT_EQ(fetched, test.Succeeds) << m_client.StderrText();
        EXPECT_FALSE(timedOut);
        if (test.Succeeds) {
            EXPECT_EQ(ReadFile(Out()), test.Bytes);
        } else {
            // The old content is still there after a failure, so the output was neither truncated
            // nor deleted on the way.
            EXPECT_EQ(ReadFile(Out()), "earlier content");
            EXPECT_NE(m_client.StderrText().find(test.ErrorText), std::string::npos) << m_client.StderrText();
        }
        EXPECT_TRUE(Leftovers().empty());
    }
    // No sandbox is made for a fetch.
    EXPECT_FALSE(Exists(m_work.Path() + "/work/mod"));
}

// The extension list wins over the mode passed in. With "kv" alone, 1.2 of a.txt would read
// "$Revision: 1.2 $"; with .txt listed as binary the keyword comes back bare.
TEST_P(FetchRevisionTest, BinaryExtensionsFetchWithoutKeywords) {
    m_client.SetBinaryExtensions(std::map<std::string, bool>{{".txt", true}});
    bool timedOut = false;
    ASSERT_TRUE(m_client.FetchRevision("mod", "a.txt", "1.2", "kv", Out(), 60, timedOut))
        << m_client.StderrText();
    EXPECT_EQ(ReadFile(Out()), "one $Revision$\ntwo\n");
}

INSTANTIATE_TEST_SUITE_P(Roots, FetchRevisionTest, ::testing::Values(RootKind::Local, RootKind::Pserver),
                         [](const auto& info) {
                             // Becomes the suffix of the test name, where googletest accepts
                             // letters, digits and underscores.
                             return info.param == RootKind::Local ? "Local" : "Pserver";
                         });

// Runs the client against a script instead of cvs, to produce server answers that a real
// repository would not give on demand.
class FakeFetchTest : public ::testing::Test {
protected:
    // The body becomes a script whose path is given to the client as its cvs program. The root is
    // just text handed to that script, so no repository has to exist there.
    std::unique_ptr<CVSClient> MakeClient(const std::string& body) {
        auto client = std::make_unique<CVSClient>(m_scripts.Add("cvs", body));
        client->SetCVSRoot(":local:/srv/cvs");
        client->SetWorkingDirectory(m_work.Path() + "/work");
        client->SetPasswordFile(m_work.Path() + "/config/passfile");
        return client;
    }
    // Lies directly in the temporary folder and does not exist at first, so after a failed fetch
    // the tests can ask for its absence.
    std::string Out() const { return m_work.Path() + "/file"; }

    testing::ScriptFolder m_scripts;
    core::TemporaryFolder m_work;
};

// The first run is refused with exit 1 because its arguments contain -kkv. The client then asks
// once more with -ko, and that run prints the content.
TEST_F(FakeFetchTest, RejectedModeFallsBackOnceAndTheArgumentsAreExact) {
    // Records its arguments; refuses -kkv as an old server does.
    auto client =
        MakeClient("echo \"$@\" >> \"$(dirname \"$0\")/args\"\n"
                   "case \"$*\" in *-kkv*) echo 'cvs checkout: invalid RCS keyword expansion mode' >&2;"
                   " exit 1;; esac\n"
                   "echo content\n"
                   "echo 'VERS: 1.3' >&2\n");
    bool timedOut = false;
    ASSERT_TRUE(client->FetchRevision("mod", "d/a.c", "1.3", "kv", Out(), 60, timedOut))
        << client->StderrText();
    EXPECT_EQ(ReadFile(Out()), "content\n");
    // The script appends one line per run, so two lines prove exactly one retry. The path comes
    // after "--", which keeps cvs from reading a name with a leading dash as an option.
    EXPECT_EQ(ReadFile(m_scripts.Path() + "/args"),
              "-f -d :local:/srv/cvs checkout -p -kkv -r 1.3 -- mod/d/a.c\n"
              "-f -d :local:/srv/cvs checkout -p -ko -r 1.3 -- mod/d/a.c\n");
    // The fallback is remembered: the next fetch asks -ko straight away.
    ASSERT_TRUE(client->FetchRevision("mod", "d/a.c", "1.3", "kv", Out(), 60, timedOut));
    EXPECT_NE(ReadFile(m_scripts.Path() + "/args").rfind("-ko -r 1.3"), std::string::npos);
}

// A fetch counts when two things agree: the VERS line on stderr names the revision asked for, and
// the exit code is 0. Each half of the test breaks one of them.
TEST_F(FakeFetchTest, AnotherRevisionOrAFailedExitIsNoFetch) {
    // Exit code 0 with content, but the script reports 1.2 where 1.3 was asked.
    auto wrong = MakeClient("echo content\necho 'VERS: 1.2' >&2\n");
    bool timedOut = false;
    EXPECT_FALSE(wrong->FetchRevision("mod", "a.c", "1.3", "", Out(), 60, timedOut));
    EXPECT_NE(wrong->StderrText().find("instead of 1.3"), std::string::npos);
    EXPECT_FALSE(Exists(Out()));

    // The right revision this time, but a failing exit: what was printed before it may be
    // incomplete and must not reach the output path.
    auto failed = MakeClient("echo partial\necho 'VERS: 1.3' >&2\nexit 1\n");
    EXPECT_FALSE(failed->FetchRevision("mod", "a.c", "1.3", "", Out(), 60, timedOut));
    EXPECT_FALSE(Exists(Out()));
}

TEST_F(FakeFetchTest, DeadlineStopsTheFetchAndWritesNothing) {
    // The script prints first and then hangs, so the client holds some output when the limit of
    // one second passes. With exec, sleep takes over the shell's process, so ending that process
    // ends the sleep as well.
    auto client = MakeClient("echo partial\nexec sleep 300\n");
    bool timedOut = false;
    EXPECT_FALSE(client->FetchRevision("mod", "a.c", "1.3", "", Out(), 1, timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(Exists(Out()));
}

} // namespace
} // namespace vantrel::cvs
