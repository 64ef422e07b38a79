/*
 * Runs the CVS client against small shell scripts that stand in for the cvs program, and checks
 * what it makes of their output, exit codes, silence and child processes. MakeClient stores a
 * script body under the name "cvs" and points a client at it. The scripts find their own folder
 * through $0 and leave records there, such as child.pid, which the tests read back after the
 * client call has returned. ScopedVariable changes the environment that the client sees for the
 * length of a block.
 */
#include "cvsclient/testing/CvsFixture.h"
#include "cvsclient/CVSClient.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <thread>

namespace vantrel::cvs {
namespace {

using testing::ReadFile;

// Waits (without a time assertion) until a process is gone; false if it still lives after 10 s.
bool BecomesGone(int pid) {
    // The process is a child of the fake shell and not of this program, so it cannot be waited for
    // with waitpid; 200 polls 50 ms apart make up the 10 s.
    for (int i = 0; i < 200; ++i) {
        if (testing::ProcessIsGone(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Sets an environment variable for the life of the object, then puts the earlier state back so
// that later tests do not inherit it. Two objects for one name must end in reverse order of
// creation, as nested blocks do, or the wrong value is restored last.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        // An empty old value is still a value: the variable is then set to "" again and not
        // removed.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

class FakeCvsTest : public ::testing::Test {
protected:
    std::unique_ptr<CVSClient> MakeClient(const std::string& body) {
        auto client = std::make_unique<CVSClient>(m_scripts.Add("cvs", body));
        // The scripts never open this repository, so it does not have to exist.
        client->SetCVSRoot(":local:/srv/cvs");
        client->SetWorkingDirectory(m_work.Path() + "/work");
        client->SetPasswordFile(m_work.Path() + "/config/passfile");
        return client;
    }
    // stoi stops at the newline that echo adds, and throws on empty text, which fails the test.
    int ReadPid(const std::string& name) { return std::stoi(ReadFile(m_scripts.Path() + "/" + name)); }

    testing::ScriptFolder m_scripts;
    core::TemporaryFolder m_work;
};

// The fake ignores SIGTERM, so it takes the SIGKILL that follows; its child shares its group.
const char* const HangingCvs = "trap '' TERM\n"
                               "sleep 300 &\n"
                               "echo $! > \"$(dirname \"$0\")/child.pid\"\n"
                               "echo waiting\n"
                               "while :; do sleep 1; done\n";

// The limit of 1 second passed to UpdateFile runs out while the fake loops. A signal ignored by
// the shell stays ignored in the programs it starts, so the sleep survives SIGTERM as well.
TEST_F(FakeCvsTest, HangingFetchIsKilledWithItsChildrenAtItsDeadline) {
    auto owner = MakeClient(HangingCvs);
    CVSClient& client = *owner;
    bool timedOut = false;
    EXPECT_FALSE(client.UpdateFile("mod", "a.txt", "1.1", false, "", 1, timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(client.TimedOut());
    EXPECT_NE(client.StderrText().find("did not finish in time"), std::string::npos);
    // The fake writes child.pid before it echoes this line, so finding the line also means that
    // the file is there for ReadPid. Output read before the kill is kept.
    EXPECT_EQ(client.StdoutText(), "waiting\n");
    // Left alone, the child would sleep for 300 s, far longer than the poll lasts, so its end must
    // come from the kill.
    EXPECT_TRUE(BecomesGone(ReadPid("child.pid")));
}

TEST_F(FakeCvsTest, AbortStopsTheCommandAndItsChildren) {
    auto owner = MakeClient(HangingCvs);
    CVSClient& client = *owner;
    auto token = std::make_shared<core::AbortToken>();
    client.SetAbortToken(token);
    // GetVersion blocks this thread, so the abort has to come from another one. Aborting too early
    // could end the fake before child.pid exists. After 600 waits of 50 ms, about 30 s, it aborts
    // in any case, so the test does not hang when the fake fails to start.
    std::thread stopper([&] {
        // Abort once the fake has started its child.
        for (int i = 0; i < 600 && !testing::Exists(m_scripts.Path() + "/child.pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        token->Abort();
    });
    std::string version;
    // EXPECT_THROW and not ASSERT_THROW: leaving the test here would destroy a thread that is not
    // joined, which ends the whole program.
    EXPECT_THROW(client.GetVersion(version), core::AbortedError);
    stopper.join();
    EXPECT_TRUE(version.empty());
    EXPECT_TRUE(BecomesGone(ReadPid("child.pid")));
}

TEST_F(FakeCvsTest, LogWithErrorsIsKeptForTheCallerButAStoppedLogIsNot) {
    std::string logPath = m_work.Path() + "/mod.log";
    // This fake ends by itself with exit code 1: the call reports failure, yet what was logged up
    // to then stays in the file.
    auto partial = MakeClient("echo 'Working file: a.txt'\necho 'cvs log: bad ,v file' >&2\nexit 1\n");
    EXPECT_FALSE(partial->LogToFile("mod", logPath, "UTF-8", "UTF-8"));
    EXPECT_EQ(ReadFile(logPath), "Working file: a.txt\n");
    EXPECT_NE(partial->StderrText().find("bad ,v file"), std::string::npos);

    // One line and then silence: the inactivity limit of 1 s stops this run, although no limit on
    // its total time was set here. With exec the sleep replaces the shell, so there is no second
    // process.
    auto silent = MakeClient("echo 'Working file: a.txt'\nexec sleep 300\n");
    silent->SetInactivityTimeout(std::chrono::seconds(1));
    EXPECT_FALSE(silent->LogToFile("mod", logPath, "UTF-8", "UTF-8"));
    EXPECT_TRUE(silent->TimedOut());
    // The first run left its log at this same path, so the older file must not survive a stopped
    // run either.
    EXPECT_FALSE(testing::Exists(logPath));
}

TEST_F(FakeCvsTest, MegabytesOnBothStreamsAreReadToTheEnd) {
    // Both amounts are far larger than a pipe holds, and both writers run at once. A client that
    // read standard output to its end first would hang: the stderr writer would block on a full
    // pipe, the shell would wait for it, and standard output would never close.
    auto owner = MakeClient("head -c 3000000 /dev/zero | tr '\\0' o &\n"
                            "head -c 2000000 /dev/zero | tr '\\0' e >&2\n"
                            "wait\n");
    CVSClient& client = *owner;
    ASSERT_TRUE(client.ListAll()) << client.StderrText().substr(0, 200);
    EXPECT_EQ(client.StdoutText(), std::string(3000000, 'o'));
    EXPECT_EQ(client.StderrText(), std::string(2000000, 'e'));
    // Only the size is compared, 3000000 + 2000000, because the order in which the two streams mix
    // is not fixed.
    EXPECT_EQ(client.CombinedText().size(), 5000000u);
}

TEST_F(FakeCvsTest, EmbeddedPasswordReachesOnlyTheStandardInputOfLogin) {
    const std::string password = "Sup3rS3cret";
    const std::string root = ":pserver:alice:" + password + "@127.0.0.1:2401/srv/cvs";
    // The password is also put into the inherited environment, to show that the client does not
    // pass this variable on.
    ScopedVariable inherited("CVSROOT", root);
    ScopedVariable locale("LC_ALL", "de_DE.UTF-8");
    auto sink = std::make_shared<core::MemoryTraceSink>();
    core::Tracer::Instance().AddSink(sink);
    core::Tracer::Instance().SetLevel(core::TraceLevel::Verbose);

    // Each run saves its arguments, environment and input under its own process id ($$), so runs
    // do not overwrite each other. The NUL separators in /proc become newlines, which lets the
    // checks below match whole arguments. The cat ends only at end of input, so the client has to
    // close the pipe after the password.
    CVSClient client(m_scripts.Add("cvs", "d=$(dirname \"$0\")\n"
                                          "tr '\\0' '\\n' < /proc/$$/cmdline > \"$d/cmdline.$$\"\n"
                                          "tr '\\0' '\\n' < /proc/$$/environ > \"$d/environ.$$\"\n"
                                          "cat > \"$d/stdin.$$\"\n"
                                          "echo \"Client: fake\"\n"));
    client.SetCVSRoot(root);
    client.SetWorkingDirectory(m_work.Path() + "/work");
    client.SetPasswordFile(m_work.Path() + "/config/passfile");
    EXPECT_EQ(client.CVSRoot(), ":pserver:alice@127.0.0.1:2401/srv/cvs");
    ASSERT_TRUE(client.Login()) << client.StderrText();
    std::string version;
    ASSERT_TRUE(client.GetVersion(version));
    try {
        // This host is refused, and the error text must not repeat the password from the rejected
        // root.
        client.SetCVSRoot(":pserver:alice:" + password + "@-bad:/srv/cvs");
        ADD_FAILURE();
    } catch (const CvsRootError& e) {
        EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
    }
    core::Tracer::Instance().RemoveSink(sink);
    core::Tracer::Instance().SetLevel(core::TraceLevel::Info);

    int runs = 0, loginRuns = 0;
    DIR* folder = ::opendir(m_scripts.Path().c_str());
    while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        // Looks at position 0 only, so it is a prefix test; each run is counted once, by its
        // cmdline file.
        if (name.rfind("cmdline.", 0) != 0)
            continue;
        ++runs;
        // "cmdline." has 8 characters, so "cmdline.4711" gives "4711", the key to the other two
        // files of that run.
        std::string id = name.substr(8);
        std::string cmdline = ReadFile(m_scripts.Path() + "/" + name);
        std::string environment = ReadFile(m_scripts.Path() + "/environ." + id);
        std::string input = ReadFile(m_scripts.Path() + "/stdin." + id);
        EXPECT_EQ(cmdline.find(password), std::string::npos) << cmdline;
        EXPECT_NE(cmdline.find("\n-d\n:pserver:alice@127.0.0.1:2401/srv/cvs\n"), std::string::npos)
            << cmdline;
        EXPECT_EQ(environment.find(password), std::string::npos);
        EXPECT_EQ(environment.find("CVSROOT="), std::string::npos);
        EXPECT_NE(environment.find("LC_ALL=C\n"), std::string::npos);
        EXPECT_NE(environment.find("TZ=UTC\n"), std::string::npos);
        EXPECT_NE(environment.find("CVS_PASSFILE=" + m_work.Path() + "/config/passfile\n"),
                  std::string::npos);
        // Folder entries come in no fixed order, so the login run is recognised by its argument.
        if (cmdline.find("\nlogin\n") != std::string::npos) {
            ++loginRuns;
            EXPECT_EQ(input, password + "\n");
        } else {
            EXPECT_EQ(input, ""); // /dev/null
        }
    }
    ::closedir(folder);
    // One run for Login and one for GetVersion: with the password in the root, Login needs no
    // extra run, and the refused root started nothing.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(loginRuns, 1);
    ASSERT_FALSE(sink->Lines().empty());
    for (const auto& line : sink->Lines())
        EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST_F(FakeCvsTest, ProgramIsFoundOnlyInAbsolutePathFolders) {
    testing::ScriptFolder other;
    testing::WriteFile(other.Path() + "/cvs", "#!/bin/sh\n", 0644); // not executable: skipped
    std::string fake = m_scripts.Add("cvs", "echo fake\n");
    {
        // The first folder is relative and the second holds a cvs without execute permission; the
        // search must pass over both and take the third.
        ScopedVariable path("PATH", "relative/bin:" + other.Path() + ":" + m_scripts.Path());
        EXPECT_EQ(CVSClient().ExecutablePath(), fake);
    }
    {
        ScopedVariable path("PATH", "relative/bin:" + other.Path());
        // Not finding the program is no error yet: the path is just empty, and the first command
        // that needs it throws.
        CVSClient missing;
        EXPECT_EQ(missing.ExecutablePath(), "");
        missing.SetCVSRoot(":local:/srv/cvs");
        missing.SetWorkingDirectory(m_work.Path());
        std::string version;
        try {
            missing.GetVersion(version);
            ADD_FAILURE();
        } catch (const core::ProcessError& e) {
            EXPECT_NE(std::string(e.what()).find("was not found"), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace vantrel::cvs
