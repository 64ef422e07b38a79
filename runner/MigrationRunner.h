#pragma once

#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/Signal.h"
#include "runner/RunSummary.h"
#include "runner/RunnerMessageLevel.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::toolkit {
class ChangeGrouping;
class IMigrationProvider;
class MigrationConfiguration;
class VersionControlSession;
class WorkItemSession;
} // namespace vantrel::toolkit

namespace vantrel::runner {

namespace detail {
struct RunnerControl;
}

// Runs every session of one migration configuration to its end: loads the file, prepares the
// migration database, hooks the sessions' events, starts each session in the configuration's
// running mode and polls until none runs. Meanwhile it relays the sessions' events as three
// events of its own. One runner serves one run.
//
// Stopping asks each running session to stop (repeated every poll round until none runs); the
// sessions keep what they migrated and the next run resumes there.
class MigrationRunner {
public:
    // The level of a relayed message, also reachable as a member of the runner.
    using RunnerMessageLevel = runner::RunnerMessageLevel;
    using SessionChangeHandler =
        std::function<void(toolkit::VersionControlSession&, const std::shared_ptr<toolkit::ChangeGrouping>&)>;
    // With `incremental`, the counts are amounts to add to running totals (they may be
    // negative); without it they replace the totals.
    using SessionStatisticsHandler =
        std::function<void(toolkit::VersionControlSession&, const toolkit::Statistics&, bool incremental)>;
    using RunnerMessageHandler = std::function<void(RunnerMessageLevel, const std::string&)>;
    // Called once the configuration is loaded, before any session starts (a host adjusts the
    // sessions' settings here).
    using ConfigurationLoadedHandler = std::function<void(toolkit::MigrationConfiguration&)>;

    // Configuration-wide setting keys and the running modes.
    static constexpr std::string_view RunningModeKey = "RunningMode";
    static constexpr std::string_view ShowMethodDetailsKey = "ShowMethodDetails";
    static constexpr std::string_view FullMode = "Full";
    static constexpr std::string_view SourceMode = "Source";
    static constexpr std::string_view TfsMode = "Tfs";
    static constexpr std::string_view ServiceMode = "Service";
    static constexpr std::string_view DefaultRunningMode = FullMode;
    // The session setting that hooks the download events, and its value that does.
    static constexpr std::string_view LoggingModeKey = "LoggingMode";
    static constexpr std::string_view VerboseLoggingMode = "Verbose";
    // Longest accepted poll interval: a day.
    static constexpr int MaxPollIntervalSeconds = 86400;

    // Results of RunConfiguration.
    static constexpr int Succeeded = 0;
    static constexpr int NotStarted = 1;
    static constexpr int SessionAborted = 2;

    MigrationRunner();
    ~MigrationRunner();
    MigrationRunner(const MigrationRunner&) = delete;
    MigrationRunner& operator=(const MigrationRunner&) = delete;

    // Seconds of one wait (and one sleep) of the poll loop; default 60. Below 1 or above
    // MaxPollIntervalSeconds is refused with std::invalid_argument.
    int PollIntervalSeconds() const;
    void SetPollIntervalSeconds(int seconds);

    // The loaded configuration, or null before loading.
    const std::shared_ptr<toolkit::MigrationConfiguration>& Configuration() const { return m_configuration; }

    // Loads the file given to RunConfiguration and prepares the database: 0 on success, 1 on
    // failure (the reason is written to the console and the trace).
    int LoadConfiguration();

    // Runs the whole configuration and returns when no session runs: 0 when every session
    // ended without being aborted, 1 when nothing could be started (configuration, database,
    // running mode), 2 when a session ended aborted (a stopped run included, since its
    // sessions did not finish).
    int RunConfiguration(const std::string& configurationPath);
    // What the last RunConfiguration did: changesets and labels migrated, the warnings and errors
    // of the sessions' message logs, and how it ended (its ExitStatus for a host).
    const RunSummary& Summary() const { return m_summary; }

    // Asks the poll loop to stop every session; returns at once. Safe from any thread and from
    // a signal handler (an atomic flag and a write to an eventfd).
    void StopAllSessions();
    // As StopAllSessions, and the poll loop aborts every running session instead of asking
    // it to stop. Also safe from a signal handler.
    void AbortAllSessions();
    bool IsStopRequested() const;

    // Where the console lines go (default: standard output).
    void SetConsole(std::ostream& console) { m_console = &console; }
    // Messages below the level are not reported, nor their texts made (default: every message);
    // a host that shows only warnings and errors spares two texts per changeset.
    void SetLowestReportedLevel(RunnerMessageLevel level) { m_lowestReported.store(level); }
    void SetConfigurationLoadedHandler(ConfigurationLoadedHandler handler) { m_loaded = std::move(handler); }
    // The check every converter session makes of its source-system client when it starts
    // (default: the dependency checker on the session's plug-in file), whatever the host.
    using ClientCheck = std::function<std::optional<std::string>(const std::string& pluginFile)>;
    void SetClientCheck(ClientCheck check) { m_clientCheck = std::move(check); }

    // A failure that reached the top of a thread: traced as an error, and every live runner
    // is asked to stop all sessions. Threads of a host call it from their outermost catch.
    static void ReportUnhandledFailure(std::exception_ptr failure);

    // The three relayed events. Subscribers are called on the sessions' threads, concurrently
    // from several sessions; destroying a connection waits for calls in flight.
    toolkit::Signal<toolkit::VersionControlSession&, const std::shared_ptr<toolkit::ChangeGrouping>&>
        ChangeGroupStarting;
    toolkit::Signal<toolkit::VersionControlSession&, const toolkit::Statistics&, bool> StatisticsUpdated;
    toolkit::Signal<RunnerMessageLevel, const std::string&> MessageReported;

private:
    struct Entry {
        std::shared_ptr<toolkit::IMigrationProvider> Provider;
        // The same session when it is a version-control one (null for a work-item session).
        toolkit::VersionControlSession* VersionControl = nullptr;
    };

    bool StartSessions(const std::string& mode);
    int Poll();
    void StopSessions();
    void WaitRound();
    void CleanupSessions();
    // Every framework session checks its converter's source-system client when it starts.
    void InstallClientChecks();
    void Summarize(int result);
    void CountMigrated(const std::shared_ptr<toolkit::ChangeGrouping>& group);
    void HookVersionControlSession(toolkit::VersionControlSession& session);
    void HookWorkItemSession(toolkit::WorkItemSession& session);
    void Report(RunnerMessageLevel level, const std::string& text);
    // Raises one of the three events when it has subscribers. A subscriber's failure is traced
    // and goes no further: it must not fail the session whose thread raised the event.
    template <typename Event, typename... Args> void Relay(Event& event, Args&&... args) {
        if (!event.HasSubscribers()) {
            return;
        }
        try {
            event.Raise(std::forward<Args>(args)...);
        } catch (const std::exception& e) {
            TraceSubscriberFailure(e.what());
        }
    }
    static void TraceSubscriberFailure(const char* what);
    bool Reports(RunnerMessageLevel level) const {
        return level >= m_lowestReported.load() && MessageReported.HasSubscribers();
    }
    void RelayGeneral(const std::string& sender, const toolkit::MigrationEventArgs& e);
    void WriteConsole(const std::string& line);

    std::string m_configurationPath;
    std::shared_ptr<toolkit::MigrationConfiguration> m_configuration;
    std::shared_ptr<detail::RunnerControl> m_control;
    std::atomic<int> m_pollIntervalSeconds{60};
    std::atomic<RunnerMessageLevel> m_lowestReported{RunnerMessageLevel::Debug};
    std::ostream* m_console;
    ConfigurationLoadedHandler m_loaded;
    std::vector<Entry> m_sessions;
    RunSummary m_summary;
    ClientCheck m_clientCheck;
    // Counted on the sessions' threads as groups complete.
    std::atomic<int> m_changesetsMigrated{0};
    std::atomic<int> m_labelsMigrated{0};
    // The labels counted (session and group name): a large label is migrated as several groups
    // of one name, and is still one label.
    std::mutex m_labelsCountedMutex;
    std::set<std::pair<std::string, std::string>> m_labelsCounted;
    // Last, so that they are disconnected (and calls in flight finished) before anything else
    // of the runner goes.
    std::vector<toolkit::SignalConnection> m_connections;
};

} // namespace vantrel::runner
