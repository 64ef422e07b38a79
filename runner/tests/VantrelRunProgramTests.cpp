// vantrel-run as users start it: a child process with its exit status and output.
#include "MigrationRunnerTestSupport.h"

#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/Secrets.h"
#include "runner/MigrationRunnerResources.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::runner {
namespace {

using testing::MigrationFolder;

const std::string Program = VANTREL_BINARY_DIR "/bin/vantrel-run";

core::ProcessResult RunProgram(std::vector<std::string> arguments) {
    core::ProcessOptions options;
    options.Arguments = {Program};
    options.Arguments.insert(options.Arguments.end(), arguments.begin(), arguments.end());
    return core::RunProcess(options);
}

// A started vantrel-run whose standard output and error come through one pipe.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {Program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
        if (m_pid < 0) {
            close(m_out);
            throw std::runtime_error("fork failed");
        }
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        close(m_out);
    }

    // Reads until `text` has appeared (true) or the output ended (false).
    bool ReadUntil(const std::string& text) {
        while (m_output.find(text) == std::string::npos) {
            if (!ReadSome()) {
                return false;
            }
        }
        return true;
    }
    void Signal(int signal) { kill(m_pid, signal); }
    // Reads the output to its end and waits for the exit status (-1 when killed by a signal).
    int Wait() {
        while (ReadSome()) {
        }
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Output() const { return m_output; }

private:
    bool ReadSome() {
        char buffer[4096];
        for (;;) {
            const auto n = read(m_out, buffer, sizeof buffer);
            if (n > 0) {
                m_output.append(buffer, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

TEST(VantrelRun, CtrlCStopsTheRunCleanlyAndTheNextRunResumes) {
    MigrationFolder folder;
    folder.AddTarget("target");
    // The pause before the second group ends only when the session is asked to stop.
    const auto paused = folder.WriteConfiguration(
        {{"demo", folder.Source(), "target", true, {{"DemoPauseBeforeGroupSeconds", "600"}}}});
    {
        Child child({"--poll", "1", paused});
        ASSERT_TRUE(child.ReadUntil("Migrated change group 1 ")) << child.Output();
        child.Signal(SIGINT);
        EXPECT_EQ(child.Wait(), RunSummary::StoppedByUser) << child.Output();
        EXPECT_NE(child.Output().find("; exit status 2 (stopped by the user)\n"), std::string::npos)
            << child.Output();
        EXPECT_NE(child.Output().find("[Info] " + MigrationRunnerResources::StopAllSessions()),
                  std::string::npos)
            << child.Output();
        EXPECT_EQ(child.Output().find("Migrated change group 2 "), std::string::npos) << child.Output();
    }
    EXPECT_EQ(folder.LatestChangeset("target"), 3);

    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
    const auto resumed = RunProgram({"--quiet", config});
    EXPECT_EQ(resumed.ExitCode, RunSummary::Migrated) << resumed.Combined;
    // The summary comes also when quiet.
    EXPECT_NE(
        resumed.Stdout.find("Summary: 6 changesets migrated, 0 labels, 0 warnings, 0 errors; exit status 0 "
                            "(migrated)\n"),
        std::string::npos)
        << resumed.Stdout;
    EXPECT_EQ(folder.Describe("target"), folder.Describe("source"));
    // Quiet: no informational lines and no progress.
    EXPECT_EQ(resumed.Stdout.find("[Info]"), std::string::npos) << resumed.Stdout;
    EXPECT_EQ(resumed.Stdout.find("Progress:"), std::string::npos) << resumed.Stdout;
}

TEST(VantrelRun, PrintsMessagesWithTheirLevelAndPlainProgressLinesWhenNotOnATerminal) {
    MigrationFolder folder;
    folder.AddTarget("target");
    const auto config = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
    const auto result = RunProgram({config});
    EXPECT_EQ(result.ExitCode, MigrationRunner::Succeeded) << result.Combined;
    EXPECT_NE(result.Stdout.find("[Info] Session 'demo': Migrated change group 7 ('C9')\n"),
              std::string::npos)
        << result.Stdout;
    EXPECT_NE(result.Stdout.find("\nProgress: demo 0 pending, 7 processed\n"), std::string::npos)
        << result.Stdout;
    EXPECT_EQ(result.Stdout.find('\r'), std::string::npos);
    EXPECT_NE(result.Stdout.find("Summary: 7 changesets migrated"), std::string::npos) << result.Stdout;
}

TEST(VantrelRun, AQuestionGetsItsSafeAnswerUnlessTheRunIsUnattended) {
    MigrationFolder folder;
    folder.AddTarget("target");
    const auto first = folder.WriteConfiguration({{"demo", folder.Source(), "target"}});
    ASSERT_EQ(RunProgram({"--quiet", first}).ExitCode, MigrationRunner::Succeeded);
    EXPECT_EQ(folder.LatestChangeset("target"), 9);

    // A later run asks whether to continue the earlier one: nobody is there to answer.
    const auto asking = folder.WriteConfiguration(
        {{"demo", folder.Source(), "target", true, {{"SessionContinuationWarning", "true"}}}});
    const auto refused = RunProgram({asking});
    EXPECT_EQ(refused.ExitCode, RunSummary::StoppedByUser) << refused.Combined;
    EXPECT_NE(refused.Stdout.find("The continuation of session 'demo' was cancelled."), std::string::npos)
        << refused.Stdout;

    const auto unattended = RunProgram({"--unattended", asking});
    EXPECT_EQ(unattended.ExitCode, RunSummary::Migrated) << unattended.Combined;
    EXPECT_EQ(folder.Describe("target"), folder.Describe("source"));

    // That run found nothing new: a success.
    EXPECT_NE(unattended.Stdout.find("Summary: 0 changesets migrated, 0 labels, 0 warnings, 0 errors; exit "
                                     "status 0 (nothing new to migrate)\n"),
              std::string::npos)
        << unattended.Stdout;
    EXPECT_EQ(folder.LatestChangeset("target"), 9);
}

TEST(VantrelRun, APasswordInTheConfigurationReachesNoFileConsoleOrDatabase) {
    MigrationFolder folder;
    folder.AddTarget("target");
    core::TemporaryFolder home;
    const std::string keyFile = home.Path() + "/vantrel/key";
    struct Place {
        const char* Where;
        std::string Password;
    };
    const std::vector<Place> places = {
        {"a setting named like a password", "Pw1-setting-qz"},
        {"a setting named like a secret", "Pw2-secret-qz"},
        {"a protected setting", "Pw3-protected-qz"},
        {"URI user info", "Pw4-uri-qz"},
        {"a CVS root", "Pw5-cvsroot-qz"},
        {"the database connection string", "Pw6-connection-qz"},
        {"an endpoint element", "Pw7-endpoint-qz"},
    };
    folder.SetDatabaseElement("<Database Provider=\"sqlite\"><ConnectionString>File=migration.db;Password=" +
                              places[5].Password + "</ConnectionString></Database>");
    std::string config =
        folder.WriteConfiguration({{"demo",
                                    folder.Source(),
                                    "target",
                                    true,
                                    {{"SourceServerPassword", places[0].Password},
                                     {"ClientSECRET", places[1].Password},
                                     {"ProtectedPassword", core::ProtectSecret(places[2].Password, keyFile)},
                                     {"ProxyUri", "https://ann:" + places[3].Password + "@proxy.example/tfs"},
                                     {"CvsRoot", ":pserver:ann:" + places[4].Password + "@cvs.example:/cvs"},
                                     {"LoggingMode", "Verbose"}}}});
    std::string text = core::ReadFile(config);
    const std::string source = "<Source Server=";
    text.replace(text.find(source), source.size(), "<Source Password=\"" + places[6].Password + "\" Server=");
    core::WriteFileAtomically(config, text, 0600);

    core::ProcessOptions options;
    options.Arguments = {Program, "--unattended", config};
    options.Environment["XDG_CONFIG_HOME"] = home.Path();
    const auto result = core::RunProcess(options);
    ASSERT_EQ(result.ExitCode, MigrationRunner::Succeeded) << result.Combined;
    ASSERT_NE(result.Stdout.find("Migrated change group"), std::string::npos) << "the run did its work";

    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
        if (entry.is_regular_file() && entry.path() != config) {
            written.push_back(entry.path().string());
        }
    }
    ASSERT_FALSE(written.empty());
    for (const auto& place : places) {
        SCOPED_TRACE(place.Where);
        EXPECT_EQ(result.Combined.find(place.Password), std::string::npos) << result.Combined;
        for (const auto& file : written) {
            // The migration database is searched byte by byte: its rows, its journal.
            EXPECT_EQ(core::ReadFile(file).find(place.Password), std::string::npos) << file;
        }
    }
}

TEST(VantrelRun, AnswersItsCommandLine) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* Output;
    };
    const std::string missing = "/nonexistent-folder/config.xml";
    const Case cases[] = {
        {"help documents the exit status", {"--help"}, 0, "Exit status:"},
        {"version", {"--version"}, 0, "vantrel-run "},
        {"no configuration", {}, 1, "no configuration file given"},
        {"two configurations", {"a.xml", "b.xml"}, 1, "one configuration file only"},
        {"poll below one second", {"--poll", "0", "a.xml"}, 1, "--poll takes a whole number"},
        {"poll not a number", {"--poll", "soon", "a.xml"}, 1, "--poll takes a whole number"},
        {"unknown option", {"--fast", "a.xml"}, 1, "unknown option '--fast'"},
        {"missing configuration file", {missing}, 1, missing.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = RunProgram(c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Combined;
        EXPECT_NE(result.Combined.find(c.Output), std::string::npos) << result.Combined;
    }
}

TEST(VantrelRun, AConfigurationOfAConverterNotDeliveredFailsAtOnceNamingItsModule) {
    // Setwright edits sessions of two converters that this system does not deliver; a run of one
    // stops before anything is opened and says which module is missing.
    struct Case {
        const char* Name;
        const char* Module;
        const char* Factory;
        const char* Source;
    };
    const Case cases[] = {
        {"Perforce", "vantrel_converter_perforce", "PerforceProviderFactory",
         "<Source Server=\"p4\"><Server>p4</Server><Port>1666</Port><Client>ws</Client><Depot>depot</Depot>"
         "<User>ann</User><Password>Pw-p4-qz</Password></Source>"},
        {"StarBase", "vantrel_converter_starbase", "StarBaseProviderFactory",
         "<Source Server=\"sb\"><Server>sb</Server><Port>49201</Port><Project>P</Project><User>ann</User>"
         "<Password>Pw-sb-qz</Password></Source>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MigrationFolder folder;
        folder.AddTarget("target");
        std::string text = core::ReadFile(folder.WriteConfiguration({{"s", folder.Source(), "target"}}));
        const auto replace = [&text](const std::string& from, const std::string& to) {
            const auto at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("vantrel_demo_converter:DemoProviderFactory", std::string(c.Module) + ":" + c.Factory);
        const auto source = text.find("<Source ");
        ASSERT_NE(source, std::string::npos);
        text.replace(source, text.find("/>", source) + 2 - source, c.Source);
        const std::string config = folder.Path() + "/" + c.Name + ".xml";
        core::WriteFileAtomically(config, text, 0600);

        const int before = folder.LatestChangeset("target");
        const auto result = RunProgram({config});
        EXPECT_NE(result.ExitCode, 0) << result.Combined;
        EXPECT_NE(result.Combined.find("module '" + std::string(c.Module) + "'"), std::string::npos)
            << result.Combined;
        EXPECT_NE(result.Combined.find("was not found"), std::string::npos) << result.Combined;
        EXPECT_EQ(result.Combined.find("Pw-"), std::string::npos) << result.Combined;
        // At once: no session ran, so no database and nothing in the target.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/migration.db"));
        EXPECT_EQ(folder.LatestChangeset("target"), before);
    }
}

} // namespace
} // namespace vantrel::runner
