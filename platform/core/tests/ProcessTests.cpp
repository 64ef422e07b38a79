/*
 * Runs real child processes through RunProcess and checks what comes back: the exit code or
 * signal, the captured streams and the reason for an early end. Most tests build their options
 * with Shell, change a few fields and compare the ProcessResult. Where a process has to be gone
 * afterwards, the child prints its pid and EndsSoon polls /proc for it. The last part tests
 * FindExecutable, with a fixture that puts PATH back, because the environment, the working folder
 * and signal settings belong to the whole test process.
 */
#include "platform/core/Process.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;

// Every test that could hang on a fault gets a time-out far beyond its normal run, so a fault
// shows as a failed assertion instead of a stuck test.
constexpr std::chrono::milliseconds Safety{60'000};

// The script travels as one argument after -c, so the shell alone interprets it. Tests that need
// another limit overwrite Timeout afterwards.
ProcessOptions Shell(const std::string& script) {
    ProcessOptions options;
    options.Arguments = {"/bin/sh", "-c", script};
    options.Timeout = Safety;
    return options;
}

// The state letter of a process in /proc, or 0 when it is gone.
char ProcessState(pid_t pid);

// A killed process closes its descriptors a moment before it becomes a zombie; wait for that.
bool EndsSoon(pid_t pid) {
    // 500 rounds of 10 ms give the process about five seconds. A zombie counts as ended, because
    // it stays in /proc until its parent reaps it, which may not be this process.
    for (int i = 0; i < 500; ++i) {
        const char state = ProcessState(pid);
        if (state == 0 || state == 'Z' || state == 'X') {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        // A stat file that cannot be opened or read means that the process no longer exists.
        return 0;
    }
    // The line reads "pid (name) state ...", and the name may itself hold blanks and parentheses,
    // so the last ')' is the one to look for. In "12 (a) b) S 1" the letter two places after it is
    // S.
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

TEST(RunProcessTest, ReportsExitCodeOrSignal) {
    struct Case {
        const char* Name;
        const char* Script;
        int ExitCode;
        int Signal;
    };
    // $$ is the shell's own pid, so the shell itself dies of the signal. Such an end gives
    // ExitCode -1, while exit 255 must stay 255 and not turn into -1.
    const Case cases[] = {
        {"success", "exit 0", 0, 0},
        {"failure code", "exit 3", 3, 0},
        {"high code", "exit 255", 255, 0},
        {"terminated", "kill -TERM $$", -1, SIGTERM},
        {"killed", "kill -KILL $$", -1, SIGKILL},
        {"aborted by itself", "kill -ABRT $$", -1, SIGABRT},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProcess(Shell(c.Script));
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Name;
        EXPECT_EQ(result.Signal, c.Signal) << c.Name;
        // A signal the child sends itself is neither a time-out nor an abort; those flags are kept
        // for ends that RunProcess brings about.
        EXPECT_FALSE(result.TimedOut) << c.Name;
        EXPECT_FALSE(result.Aborted) << c.Name;
        EXPECT_EQ(result.Succeeded(), c.ExitCode == 0) << c.Name;
    }
}

TEST(RunProcessTest, ArgumentsReachTheProgramUntouched) {
    ProcessOptions options;
    // After -c and the script, sh takes the next argument as $0. The extra "sh" fills that place,
    // so "$@" starts at "two words". The empty last argument must arrive too, as [].
    options.Arguments = {"/bin/sh",  "-c",        "for a in \"$@\"; do printf '[%s]' \"$a\"; done",
                         "sh",       "two words", "$HOME",
                         "'quoted'", ";",         "*",
                         ""};
    const ProcessResult result = RunProcess(options);
    EXPECT_EQ(result.Stdout, "[two words][$HOME]['quoted'][;][*][]");
}

TEST(RunProcessTest, StdinTextIsDeliveredAndClosed) {
    // This makes about 2.3 MB, far more than a pipe holds. As cat writes while it reads,
    // RunProcess has to feed stdin and drain stdout in turns, or both sides would block.
    std::string text;
    for (int i = 0; i < 200'000; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    ProcessOptions options;
    options.Arguments = {"/bin/cat"};
    options.StdinText = text;
    options.Timeout = Safety;
    ProcessResult result = RunProcess(options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Stdout.size(), text.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text.
    EXPECT_TRUE(result.Stdout == text);

    // A text that is set but empty must still close stdin, or cat would wait until the time-out
    // and Succeeded would be false.
    options.StdinText = "";
    result = RunProcess(options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Stdout, "");

    // Without text, stdin is /dev/null: cat sees its end at once.
    options.StdinText.reset();
    result = RunProcess(options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_FALSE(result.TimedOut);
}

TEST(RunProcessTest, AChildThatIgnoresItsInputDoesNotBlockOrKillTheCaller) {
    // The shell closes its stdin at once, so most of the 4 MB meets a pipe without a reader. Such
    // a write raises SIGPIPE, whose default action would kill the caller; undelivered input must
    // not count as a failure either.
    ProcessOptions options = Shell("exec 0<&-; echo done");
    options.StdinText = std::string(4'000'000, 'x');
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Stdout, "done\n");
}

TEST(RunProcessTest, ReadsMegabytesFromBothStreamsAtOnce) {
    // Each stream alone overfills a pipe many times; reading one after the other would deadlock.
    const ProcessResult result = RunProcess(Shell("head -c 5000000 /dev/zero | tr '\\0' o &"
                                                  "head -c 3000000 /dev/zero | tr '\\0' e >&2; wait"));
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Stdout.size(), 5'000'000u);
    EXPECT_EQ(result.Stderr.size(), 3'000'000u);
    EXPECT_EQ(std::count(result.Stdout.begin(), result.Stdout.end(), 'o'), 5'000'000);
    EXPECT_EQ(std::count(result.Stderr.begin(), result.Stderr.end(), 'e'), 3'000'000);
    // Combined holds both streams, 5 + 3 million bytes. How they interleave is up to timing, so
    // just the counts are compared.
    EXPECT_EQ(result.Combined.size(), 8'000'000u);
    EXPECT_EQ(std::count(result.Combined.begin(), result.Combined.end(), 'e'), 3'000'000);
}

TEST(RunProcessTest, RawBytesAndArrivalOrderAreKept) {
    // \377 is the byte 0xFF, which with the NUL shows that output is not treated as C text. The
    // pauses let each piece arrive by itself, which makes the order in Combined predictable.
    const ProcessResult result = RunProcess(
        Shell("printf 'one\\0\\377\\n'; sleep 0.3; printf 'two\\n' >&2; sleep 0.3; printf 'three'"));
    EXPECT_EQ(result.Stdout, std::string("one\0\xff\nthree", 11));
    EXPECT_EQ(result.Stderr, "two\n");
    EXPECT_EQ(result.Combined, std::string("one\0\xff\ntwo\nthree", 15));
}

TEST(RunProcessTest, MergedStreamsKeepTheOrderWrittenWithoutPauses) {
    // Written back to back, the two pipes would both be readable at once and their order lost.
    ProcessOptions options = Shell("for i in 1 2 3 4 5 6 7 8; do echo out$i; echo err$i >&2; done");
    options.MergeStderrIntoStdout = true;
    const ProcessResult result = RunProcess(options);
    std::string expected;
    for (int i = 1; i <= 8; ++i) {
        expected += "out" + std::to_string(i) + "\nerr" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(result.Stdout, expected);
    EXPECT_EQ(result.Combined, expected);
    // Merged output is reported as stdout, so nothing may appear here.
    EXPECT_EQ(result.Stderr, "");
    EXPECT_TRUE(result.Succeeded());
}

TEST(RunProcessTest, CallbacksSeeEveryByte) {
    ProcessOptions options = Shell("echo out; echo err >&2; echo more");
    std::string seenOut, seenErr;
    // Chunks follow the reads and not the lines, so they are appended before anything is compared.
    options.OnStdout = [&](std::string_view chunk) { seenOut.append(chunk); };
    options.OnStderr = [&](std::string_view chunk) { seenErr.append(chunk); };
    const ProcessResult result = RunProcess(options);
    EXPECT_EQ(seenOut, "out\nmore\n");
    EXPECT_EQ(seenErr, "err\n");
    // What a callback takes is not kept a second time (a log of hundreds of megabytes).
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.Combined, "");
}

TEST(RunProcessTest, TheChildInheritsOnlyItsThreeStreams) {
    // A descriptor opened without close-on-exec, as a host or a library may leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // This rules out a failed open (-1) as well as a number below 3, which the child would have as
    // one of its own streams.
    ASSERT_GE(leaked, 3);
    const ProcessResult result = RunProcess(Shell("ls /proc/$$/fd"));
    ::close(leaked);
    // The listing is split into whole names because a plain text search for 3 would also hit 13.
    std::vector<std::string> names;
    std::string name;
    for (char c : result.Stdout) {
        if (c == '\n') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), std::to_string(leaked)), 0) << result.Stdout;
    EXPECT_EQ(std::count(names.begin(), names.end(), "0"), 1) << result.Stdout;
}

TEST(RunProcessTest, AThrowingCallbackEndsTheChild) {
    // exec keeps the pid, so the number printed by the shell is later that of sleep.
    ProcessOptions options = Shell("echo $$; exec /bin/sleep 1000");
    // A Timeout of 0 sets no limit, so nothing but the exception can end the child.
    options.Timeout = 0ms;
    std::string pid;
    options.OnStdout = [&](std::string_view chunk) {
        pid.assign(chunk);
        throw std::runtime_error("stop");
    };
    // The callback's own exception must come through with its type unchanged, after the child has
    // been dealt with.
    EXPECT_THROW(RunProcess(options), std::runtime_error);
    ASSERT_FALSE(pid.empty());
    // stoi stops at the newline that echo put after the pid.
    EXPECT_TRUE(EndsSoon(std::stoi(pid))) << "child " << pid << " still runs";
}

TEST(RunProcessTest, EnvironmentOverridesRemovalsAndIsolation) {
    ::setenv("VANTREL_TEST_INHERITED", "inherited", 1);
    ::setenv("VANTREL_TEST_REMOVED", "should not appear", 1);
    ::setenv("VANTREL_TEST_OVERRIDDEN", "old", 1);
    ProcessOptions options;
    options.Arguments = {"/usr/bin/env"};
    // An override has to replace the inherited entry. Were it merely added, the child would get
    // the name twice, and the search for "=old" below would find the first one.
    options.Environment = {{"VANTREL_TEST_OVERRIDDEN", "new value"}, {"LC_ALL", "C"}};
    options.RemoveEnvironment = {"VANTREL_TEST_REMOVED"};
    ProcessResult result = RunProcess(options);
    EXPECT_NE(result.Stdout.find("VANTREL_TEST_INHERITED=inherited\n"), std::string::npos);
    EXPECT_NE(result.Stdout.find("VANTREL_TEST_OVERRIDDEN=new value\n"), std::string::npos);
    EXPECT_NE(result.Stdout.find("LC_ALL=C\n"), std::string::npos);
    EXPECT_EQ(result.Stdout.find("VANTREL_TEST_REMOVED"), std::string::npos);
    EXPECT_EQ(result.Stdout.find("=old"), std::string::npos);

    // Without inheritance the child sees the listed variables alone, so env prints exactly one
    // line.
    options.InheritEnvironment = false;
    options.Environment = {{"ONLY", "1"}};
    result = RunProcess(options);
    EXPECT_EQ(result.Stdout, "ONLY=1\n");

    // The environment stores NAME=value strings, so BAD=NAME=1 would reach the child as BAD with
    // the value NAME=1. The name is refused instead.
    options.Environment = {{"BAD=NAME", "1"}};
    EXPECT_THROW(RunProcess(options), ProcessError);
    ::unsetenv("VANTREL_TEST_INHERITED");
    ::unsetenv("VANTREL_TEST_REMOVED");
    ::unsetenv("VANTREL_TEST_OVERRIDDEN");
}

TEST(RunProcessTest, RunsInTheGivenWorkingFolder) {
    TemporaryFolder folder;
    ProcessOptions options;
    options.Arguments = {"/bin/pwd", "-P"};
    options.WorkingDirectory = folder.Path();
    const ProcessResult result = RunProcess(options);
    char resolved[PATH_MAX];
    // pwd -P prints the path with symbolic links resolved, so the expected path must be resolved
    // as well; the temporary folder may lie behind a link.
    ASSERT_NE(::realpath(folder.Path().c_str(), resolved), nullptr);
    EXPECT_EQ(result.Stdout, std::string(resolved) + "\n");
}

TEST(RunProcessTest, AStartFailureNamesTheProgram) {
    TemporaryFolder folder;
    const std::string notExecutable = folder.Path() + "/script";
    WriteFileAtomically(notExecutable, "#!/bin/sh\necho hi\n", 0644);
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string WorkingDirectory;
        std::string Named;
    };
    // Named is the text the message must contain. The bare "sh" fails because RunProcess does not
    // search PATH, and a missing working folder is named in place of the program.
    const Case cases[] = {
        {"missing program", {"/nonexistent/vantrel-no-such-program"}, "", "vantrel-no-such-program"},
        {"not executable", {notExecutable}, "", notExecutable},
        {"a folder", {folder.Path()}, "", folder.Path()},
        {"relative name", {"sh", "-c", "true"}, "", "sh"},
        {"no arguments", {}, "", "no program"},
        {"missing working folder", {"/bin/true"}, folder.Path() + "/gone", folder.Path() + "/gone"},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.Arguments = c.Arguments;
        options.WorkingDirectory = c.WorkingDirectory;
        try {
            RunProcess(options);
            ADD_FAILURE() << c.Name << ": started";
        } catch (const ProcessError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << c.Name << ": " << e.what();
        }
    }
}

TEST(RunProcessTest, AChildOutlivingItsTimeOutIsTerminated) {
    // exec puts sleep in the shell's place, so SIGTERM ends the child directly and shows up as its
    // Signal. What was printed before the time-out is kept.
    ProcessOptions options = Shell("echo started; exec /bin/sleep 1000");
    options.Timeout = 300ms;
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(result.TimedOut);
    EXPECT_FALSE(result.Aborted);
    EXPECT_EQ(result.Signal, SIGTERM);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.Stdout, "started\n");
}

TEST(RunProcessTest, ATimeOutKillsTheWholeGroupEvenWhenItIgnoresSigterm) {
    // The grandchild inherits the ignored SIGTERM and keeps the streams open.
    ProcessOptions options = Shell("trap '' TERM; /bin/sleep 1000 & echo $!; wait; wait");
    options.Timeout = 300ms;
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(result.TimedOut);
    // The ignored SIGTERM has no effect, so the end has to come from the SIGKILL that follows it.
    EXPECT_EQ(result.Signal, SIGKILL);
    // The script's echo $! printed this pid. Killing the shell alone would leave the sleep
    // running, and its open end of the pipe could hold up the reading of the streams.
    const pid_t grandchild = std::stoi(result.Stdout);
    EXPECT_TRUE(EndsSoon(grandchild)) << "grandchild " << grandchild << " still runs";
}

TEST(RunProcessTest, InactivityEndsASilentChildButNotAChattyOne) {
    ProcessOptions silent = Shell("echo start; exec /bin/sleep 1000");
    // Shell's 60 s Timeout stays in force beside this limit. TimedOut reports either one, and here
    // silence after the first line runs out long before.
    silent.InactivityTimeout = 300ms;
    ProcessResult result = RunProcess(silent);
    EXPECT_TRUE(result.TimedOut);
    EXPECT_EQ(result.Stdout, "start\n");

    // The gaps of about 0.1 s stay far below the 10 s limit, so this child must end by itself with
    // all its output.
    ProcessOptions chatty = Shell("for i in 1 2 3 4 5 6; do echo $i; sleep 0.1; done");
    chatty.InactivityTimeout = 10s;
    result = RunProcess(chatty);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Stdout, "1\n2\n3\n4\n5\n6\n");
}

TEST(RunProcessTest, AbortEndsARunningChild) {
    AbortToken token;
    ProcessOptions options = Shell("echo running; exec /bin/sleep 1000");
    options.Timeout = 0ms;
    options.Abort = &token;
    // The abort is asked for from inside RunProcess, while it handles output. Options hold just a
    // pointer to the token, so the token has to live until the run is over.
    options.OnStdout = [&](std::string_view) { token.Abort(); };
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(result.Aborted);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.Signal, SIGTERM);
    EXPECT_FALSE(result.Succeeded());
}

TEST(RunProcessTest, AbortFromAnotherThreadEndsTheWait) {
    AbortToken token;
    // This child prints nothing, so no output wakes RunProcess; it must notice the abort while it
    // waits.
    ProcessOptions options = Shell("exec /bin/sleep 1000");
    options.Timeout = 0ms;
    options.Abort = &token;
    std::thread aborter([&] {
        std::this_thread::sleep_for(200ms);
        token.Abort();
    });
    const ProcessResult result = RunProcess(options);
    // Joining comes before the token goes out of scope, since the thread uses it by reference, and
    // destroying a thread that was not joined would end the program.
    aborter.join();
    EXPECT_TRUE(result.Aborted);
}

TEST(RunProcessTest, AnAbortBeforeTheStartStartsNothing) {
    TemporaryFolder folder;
    AbortToken token;
    token.Abort();
    ProcessOptions options = Shell("touch '" + folder.Path() + "/ran'");
    options.Abort = &token;
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(result.Aborted);
    EXPECT_FALSE(result.Succeeded());
    // An abort that came first is reported as a result, not as an exception, and the absent file
    // shows that the script never ran.
    EXPECT_FALSE(std::ifstream(folder.Path() + "/ran").good());
}

TEST(RunProcessTest, ChildLeadsItsOwnSessionWithCleanSignals) {
    // Ignored and blocked signals of the caller must not reach the child.
    auto savedUsr1 = ::signal(SIGUSR1, SIG_IGN);
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &block, &saved);
    ProcessOptions options;
    // grep reads its own status through /proc/self. The anchored pattern with its colon keeps out
    // similar lines such as PPid.
    options.Arguments = {"/bin/grep", "-E", "^(Sig(Blk|Ign)|NSsid|NSpgid|Pid):", "/proc/self/status"};
    ProcessResult result = RunProcess(options);
    // The caller's mask goes back right after the run, before any check, so that later tests do
    // not inherit the blocked signal.
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::signal(SIGUSR1, savedUsr1);

    std::map<std::string, std::string> fields;
    std::istringstream lines(result.Stdout);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        fields[line.substr(0, colon)] = line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    // The kernel prints these masks as hexadecimal digits without a prefix, hence base 16.
    EXPECT_EQ(std::stoull(fields["SigBlk"], nullptr, 16), 0u) << result.Stdout;
    // Signals 1-31 only: the C library keeps its own two real-time signals ignored in a child.
    EXPECT_EQ(std::stoull(fields["SigIgn"], nullptr, 16) & 0x7fffffffu, 0u) << result.Stdout;
    // A process whose session id and group id both equal its pid leads both. A signal to that
    // group then reaches its descendants there but not the caller.
    EXPECT_EQ(fields["NSsid"], fields["Pid"]);
    EXPECT_EQ(fields["NSpgid"], fields["Pid"]);

    // Without a new session the child stays in the caller's process group, whose id getpgrp gives.
    options.NewSession = false;
    result = RunProcess(options);
    EXPECT_NE(result.Stdout.find("NSpgid:\t" + std::to_string(::getpgrp()) + "\n"), std::string::npos)
        << result.Stdout;
}

TEST(RunProcessTest, AnEndNobodyCanTellIsNeverASuccess) {
    // With SIGCHLD ignored the kernel reaps the child itself and its exit status is lost.
    auto saved = ::signal(SIGCHLD, SIG_IGN);
    const ProcessResult result = RunProcess(Shell("echo ran; exit 0"));
    ::signal(SIGCHLD, saved);
    EXPECT_EQ(result.Stdout, "ran\n");
    // A lost status must not read as exit code 0, even though the script ran to its end and its
    // output is complete.
    EXPECT_EQ(result.ExitCode, -1);
    EXPECT_FALSE(result.Succeeded());
}

// ---- executable search --------------------------------------------------------------------

class FindExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        m_hadPath = path != nullptr;
        // The value is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        m_savedPath = m_hadPath ? path : "";
    }
    // This also runs when an ASSERT leaves the test early, so a changed PATH does not reach later
    // tests.
    void TearDown() override {
        if (m_hadPath) {
            ::setenv("PATH", m_savedPath.c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }

    // Tells an unset PATH from an empty one; an empty m_savedPath alone could mean either.
    bool m_hadPath = false;
    std::string m_savedPath;
};

TEST_F(FindExecutableTest, SearchesOnlyAbsoluteEntriesForExecutableFiles) {
    TemporaryFolder folder;
    const std::string bin = folder.Path() + "/bin";
    const std::string other = folder.Path() + "/other";
    CreateDirectories(bin);
    CreateDirectories(other + "/tool");
    WriteFileAtomically(bin + "/tool", "#!/bin/sh\n", 0755);
    WriteFileAtomically(other + "/plain", "not a program", 0644);
    WriteFileAtomically(bin + "/plain", "#!/bin/sh\n", 0755);

    // The current folder holds a "tool" too; relative and empty entries must not find it.
    WriteFileAtomically(folder.Path() + "/cwdtool", "#!/bin/sh\n", 0755);
    // chdir acts on the whole process, so the old folder is kept and entered again at the end.
    char savedCwd[PATH_MAX];
    ASSERT_NE(::getcwd(savedCwd, sizeof savedCwd), nullptr);
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    ::setenv("PATH", (":.:bin:" + other + ":" + bin + "/").c_str(), 1);

    // The search passes the empty entry, "." and the relative "bin", then the folder other/tool,
    // and ends in the last entry. Its trailing slash must not show up as a double slash in the
    // result.
    EXPECT_EQ(FindExecutable("tool"), bin + "/tool") << "a folder named like it is skipped";
    EXPECT_EQ(FindExecutable("plain"), bin + "/plain") << "a file without execute rights is skipped";
    EXPECT_EQ(FindExecutable("cwdtool"), std::nullopt);
    EXPECT_EQ(FindExecutable("absent"), std::nullopt);
    EXPECT_EQ(FindExecutable(""), std::nullopt);
    // A name with a slash is not looked up in PATH. It must be absolute and executable, and is
    // then returned as given.
    EXPECT_EQ(FindExecutable("bin/tool"), std::nullopt) << "relative path";
    EXPECT_EQ(FindExecutable(bin + "/tool"), bin + "/tool");
    EXPECT_EQ(FindExecutable(other + "/plain"), std::nullopt);
    ASSERT_EQ(::chdir(savedCwd), 0);
}

TEST_F(FindExecutableTest, FindsARealProgramItCanRun) {
    ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    const auto sh = FindExecutable("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_EQ(sh->front(), '/');
    ProcessOptions options;
    // RunProcess refuses relative program names, so the absolute path found here is what makes the
    // call work.
    options.Arguments = {*sh, "-c", "echo found"};
    EXPECT_EQ(RunProcess(options).Stdout, "found\n");
}

} // namespace
} // namespace vantrel::core
