// vantrel-run: runs every session of a migration configuration without a window.
#include "runner/program/ProgressDisplay.h"

#include "framework/CommonVersionControlSession.h"
#include "platform/core/HeadlessUserPrompt.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/VersionControlSession.h"
#include "runner/MigrationRunner.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifndef VANTREL_VERSION
// Used when the build defines no version.
#define VANTREL_VERSION "unknown"
#endif

using namespace vantrel;

namespace {

// Keep this in step with the code: the default of 1 comes from Options, the lower limit from
// ParsePoll, and the option names from ParseArguments.
constexpr const char* Usage = R"(Usage: vantrel-run [OPTIONS] CONFIG.xml

Runs every session of the migration configuration CONFIG.xml until none runs, printing
the sessions' messages with their level and a progress line of the changes pending and
processed per session. A stopped run resumes where it left off when started again.

Options:
  --poll SECONDS   seconds between two looks at the sessions (default 1, at least 1)
  --quiet          print only warnings and errors, no progress
  --unattended     answer every question so that the run continues (sets UnattendedMode);
                   without it every question gets its safe answer (Cancel, No, Abort) and
                   the run stops cleanly
  --version        print the version and exit
  --help           print this text and exit

Ctrl-C or SIGTERM asks every session to stop after its current step; a second Ctrl-C
aborts them.

The run ends with one line, Summary: N changesets migrated, L labels, W warnings,
E errors; exit status S and its meaning. Warnings and errors are those this run wrote
to the sessions' message logs.

Exit status:
  0  migrated with no error, including a run that found nothing new to migrate
  1  failed: the configuration could not be loaded, the migration database could not be
     prepared, the running mode is unknown, the command line is wrong, or a session
     ended on a failure
  2  stopped by the user (Ctrl-C, SIGTERM); the next run resumes where it stopped
  3  completed, but with item errors in a session's message log
)";

struct Options {
    std::string Configuration;
    int PollSeconds = 1;
    bool Quiet = false;
    bool Unattended = false;
};

// A type of its own, so that main can add the hint about --help to a wrong command line but not to
// other failures.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Null while no runner can take a request; SignalTarget sets and clears it.
std::atomic<runner::MigrationRunner*> g_runner{nullptr};
// Counts SIGINT and SIGTERM together, so a Ctrl-C after a SIGTERM is already the second signal and
// aborts. Repeated SIGTERMs only ask for a stop.
std::atomic<int> g_interrupts{0};
// Handlers running now: the runner is not destroyed while one may still use it.
std::atomic<int> g_handlersInFlight{0};

// Only async-signal-safe work here: the runner's stop and abort are an atomic flag and a write
// to an eventfd.
void OnSignal(int signal) {
    // Must come before g_runner is read. SignalTarget clears the pointer and then waits for this
    // count, so a handler either finds null or is waited for.
    ++g_handlersInFlight;
    const int count = ++g_interrupts;
    // With no runner yet, the signal is only counted; Run looks at the count later.
    if (runner::MigrationRunner* runner = g_runner.load()) {
        if (signal == SIGINT && count > 1) {
            static const char text[] = "\nvantrel-run: aborting all sessions\n";
            [[maybe_unused]] auto written = write(STDERR_FILENO, text, sizeof text - 1);
            runner->AbortAllSessions();
        } else {
            static const char text[] = "\nvantrel-run: stopping all sessions (Ctrl-C again aborts them)\n";
            [[maybe_unused]] auto written = write(STDERR_FILENO, text, sizeof text - 1);
            runner->StopAllSessions();
        }
    }
    // Last, because the runner may be destroyed as soon as the count is back to zero.
    --g_handlersInFlight;
}

// Makes the runner reachable from the signal handlers while it lives; on the way out, makes it
// unreachable and waits for a handler still using it.
class SignalTarget {
public:
    explicit SignalTarget(runner::MigrationRunner& runner) { g_runner.store(&runner); }
    ~SignalTarget() {
        // Cleared before the wait, so that handlers starting from now on find no runner and the
        // wait can end.
        g_runner.store(nullptr);
        while (g_handlersInFlight.load() > 0) {
            // Yields instead of waiting on a lock or condition, which a signal handler could not
            // safely release or notify.
            sched_yield();
        }
    }
    SignalTarget(const SignalTarget&) = delete;
    SignalTarget& operator=(const SignalTarget&) = delete;
};

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // Nothing extra is blocked, so a SIGTERM can interrupt the handler of a SIGINT; the atomics
    // keep the counts right.
    sigemptyset(&action.sa_mask);
    // Restarts many interrupted system calls, so that ordinary reads and writes do not fail
    // because of a signal. On Linux poll is not among them and returns EINTR all the same.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int ParsePoll(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "5" is taken, while "5s", "0", an empty text and a number
    // too large for an int all end in the same message.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > runner::MigrationRunner::MaxPollIntervalSeconds) {
        throw UsageError("--poll takes a whole number of seconds from 1 to " +
                         std::to_string(runner::MigrationRunner::MaxPollIntervalSeconds) + ", not '" + text +
                         "'");
    }
    return value;
}

// nullopt when the command was --help or --version (already answered).
std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << Usage;
            // Answered as soon as it is met: "--help --bogus" prints the help, but "--bogus
            // --help" is a usage error.
            return std::nullopt;
        }
        if (argument == "--version") {
            std::cout << "vantrel-run " << VANTREL_VERSION << "\n";
            return std::nullopt;
        }
        if (argument == "--quiet" || argument == "-q") {
            options.Quiet = true;
        } else if (argument == "--unattended") {
            options.Unattended = true;
        } else if (argument == "--poll") {
            if (i + 1 >= argc) {
                throw UsageError("--poll needs a number of seconds");
            }
            // Steps over the value as well, so that it is not read again as the configuration
            // file.
            options.PollSeconds = ParsePoll(argv[++i]);
        } else if (argument.rfind("--poll=", 0) == 0) {
            // Seven is the length of "--poll=", so "--poll=5" passes "5" on. With nothing after
            // the equals sign, ParsePoll rejects the empty text.
            options.PollSeconds = ParsePoll(argument.substr(7));
        } else if (argument == "--") {
            // Takes everything that is left, which ends the outer loop too. This allows a
            // configuration file whose name starts with a dash.
            for (++i; i < argc; ++i) {
                positional.emplace_back(argv[i]);
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw UsageError("unknown option '" + argument + "'");
        } else {
            // A lone "-" also lands here, because the option test above asks for more than one
            // character.
            positional.push_back(argument);
        }
    }
    // Checked after the loop, so options may stand before or after the file name.
    if (positional.size() != 1) {
        throw UsageError(positional.empty() ? "no configuration file given"
                                            : "give one configuration file only");
    }
    options.Configuration = positional.front();
    return options;
}

// What --unattended and --quiet change in the loaded sessions (the runner itself has every
// session check its converter's client when it starts).
void AdjustSessions(toolkit::MigrationConfiguration& configuration, const Options& options) {
    if (options.Unattended) {
        // Set here for the configuration and below for each session, as each has its own settings.
        configuration.Settings().SetBool("UnattendedMode", true);
    }
    auto* vc = configuration.VC();
    if (!vc) {
        return;
    }
    for (auto& configured : vc->Sessions) {
        // An entry may hold no session; the others are still adjusted.
        if (!configured.Session) {
            continue;
        }
        if (options.Unattended) {
            configured.Session->Settings().SetBool("UnattendedMode", true);
        }
        // Console output is a feature of the framework's session class; sessions of other types
        // are left as they are.
        if (auto* common = dynamic_cast<framework::CommonVersionControlSession*>(configured.Session.get())) {
            common->SetConsoleOutput(!options.Quiet);
        }
    }
}

// Sets up the prompt, runner, display and signal target in that order, runs the configuration and
// turns the outcome into an exit status. Locals are destroyed in reverse, so the signal target
// goes first and no handler can reach a runner that is being torn down.
int Run(const Options& options) {
    // Never block on a terminal nobody may be watching: questions get answers at once.
    auto prompt = std::make_shared<core::HeadlessUserPrompt>(options.Unattended);
    core::UserPrompt::Install(prompt);

    runner::MigrationRunner runner;
    runner.SetPollIntervalSeconds(options.PollSeconds);
    runner::program::ProgressDisplay display(std::cout, isatty(STDOUT_FILENO) == 1, options.Quiet);
    auto messages =
        runner.MessageReported.Connect([&display](runner::RunnerMessageLevel level, const std::string& text) {
            display.Message(level, text);
        });
    // Quiet, the display shows neither progress nor info lines: the runner need not make them.
    toolkit::SignalConnection statistics;
    if (options.Quiet) {
        runner.SetLowestReportedLevel(runner::RunnerMessageLevel::Warning);
    } else {
        statistics = runner.StatisticsUpdated.Connect(
            [&display](toolkit::VersionControlSession& session, const toolkit::Statistics& counts,
                       bool incremental) { display.Statistics(session.Id(), counts, incremental); });
    }
    // Holds a reference to the options, which belong to the caller and outlive the runner.
    runner.SetConfigurationLoadedHandler([&options](toolkit::MigrationConfiguration& configuration) {
        AdjustSessions(configuration, options);
    });

    // Must precede the check of g_interrupts. A signal before this point is found by that check
    // and one after it reaches the runner directly; in the other order, one falling between the
    // two would be lost.
    SignalTarget target(runner);
    // A signal that came while loading the program still counts.
    if (g_interrupts.load() > 0) {
        // Even several early Ctrl-C presses amount to a stop here, not an abort.
        runner.StopAllSessions();
    }
    try {
        runner.RunConfiguration(options.Configuration);
    } catch (const std::exception& e) {
        // Ends a progress line still on the terminal, so that the error starts on its own line.
        display.Finish();
        std::cerr << "vantrel-run: " << core::Redacted(e.what()) << "\n";
        std::cout << "Summary: the run failed before its sessions started; exit status "
                  << runner::RunSummary::Failed << " (failed)" << std::endl;
        return runner::RunSummary::Failed;
    }
    display.Finish();
    auto summary = runner.Summary();
    // Both conditions are needed: a session that failed without any question getting its safe
    // answer remains a failure.
    if (summary.SessionFailed && prompt->SafeAnswers() > 0) {
        // A question got its safe answer: the run stopped as a user's Cancel stops it.
        summary.SessionFailed = false;
        summary.Stopped = true;
    }
    // One line that says how the run ended, also with --quiet.
    std::cout << core::Redacted(summary.Line()) << std::endl;
    return summary.ExitStatus();
}

} // namespace

int main(int argc, char** argv) {
    // First, so that a signal during argument parsing is counted instead of ending the process.
    InstallSignalHandlers();
    try {
        const auto options = ParseArguments(argc, argv);
        if (!options) {
            // The help or version text has been printed, which counts as success.
            return 0;
        }
        return Run(*options);
    } catch (const UsageError& e) {
        // This handler has to come before the one for std::exception, from which UsageError
        // derives and which would otherwise catch it.
        std::cerr << "vantrel-run: " << core::Redacted(e.what()) << "\nTry 'vantrel-run --help'.\n";
        return runner::RunSummary::Failed;
    } catch (const std::exception& e) {
        // Catches what Run's own handler does not cover, such as a failure while the runner is set
        // up or the summary is made. The exception is reported first and then shown on the error
        // stream.
        runner::MigrationRunner::ReportUnhandledFailure(std::current_exception());
        std::cerr << "vantrel-run: " << core::Redacted(e.what()) << "\n";
        return runner::RunSummary::Failed;
    }
}
