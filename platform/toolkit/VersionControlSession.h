#pragma once

#include "platform/core/Abort.h"
#include "platform/tfs/Failure.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/IMigrationProvider.h"
#include "platform/toolkit/IVersionControlEndpoint.h"
#include "platform/toolkit/SessionVariables.h"
#include "platform/toolkit/SettingsSection.h"
#include "platform/toolkit/Signal.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {

class SessionLock;
class SessionTraceFile;

// What the configuration gives a session before it runs.
struct SessionSetup {
    std::string Id;
    std::string ProviderId;
    SettingsSection Settings;
    std::vector<VersionControlMapping> Mappings;
    std::unique_ptr<IVersionControlEndpoint> Source;
    std::unique_ptr<IVersionControlEndpoint> Target;
    // Folder of the configuration file: the session's files (trace, logs) go there.
    std::string ConfigurationFolder;
    // The configuration's TFS server list (name -> collection URI), so that a session resolves a
    // server name through the configuration it was built from, not the process's current one.
    std::map<std::string, std::string> TfsServerUris;
};

// Base of a converter's session. The runner starts it (SynchronizeFull, Synchronize, Start),
// asks it to stop and polls IsRunning; the session runs its phases on threads of its own,
// raises the events below and ends with Complete() or Abort().
//
// Life cycle: Configure (at load) -> SynchronizeFull/Synchronize/Start, which call
// InitializeSession then DoSynchronizeFull/DoSynchronize (these return once the session's
// threads run) -> Complete or Abort -> CleanupSession (called by the runner).
class VersionControlSession : public IMigrationProvider {
public:
    VersionControlSession();
    ~VersionControlSession() override;
    VersionControlSession(const VersionControlSession&) = delete;
    VersionControlSession& operator=(const VersionControlSession&) = delete;

    void Configure(SessionSetup setup);

    const std::string& Id() const override { return m_id; }
    const std::string& ProviderId() const { return m_providerId; }
    IVersionControlEndpoint* Source() const { return m_source.get(); }
    IVersionControlEndpoint* Target() const { return m_target.get(); }
    // The session's mappings in order; the session may change them while it starts
    // (insert a root mapping first, move or remove one), before its threads run.
    std::vector<VersionControlMapping>& Mappings() { return m_mappings; }
    const std::vector<VersionControlMapping>& Mappings() const { return m_mappings; }
    const SettingsSection& Settings() const { return m_settings; }
    SettingsSection& Settings() { return m_settings; }
    SessionVariables& Variables() { return m_variables; }
    const std::string& ConfigurationFolder() const { return m_configurationFolder; }
    // The collection URI of a server of the session's configuration; none when it lacks the name.
    std::optional<std::string> TfsServerUri(const std::string& name) const;

    // Runner side.
    void SynchronizeFull() override;
    void Synchronize(SystemType primary) override;
    void Start() override;
    void Stop() override;
    void Abort() override;
    bool IsRunning() const override { return m_running.load(); }
    bool IsAborted() const override { return m_aborted.load(); }
    bool IsStopRequested() const { return m_stopRequested.load(); }
    // Signalled by both a stop request and an abort, so that waits end at once.
    const core::AbortToken& AbortToken() const { return m_abortToken; }

    // Raises MigrationAbortedException when the session was aborted or asked to stop.
    virtual void ThrowIfAborted();
    // The run ended normally.
    void Complete();
    // After the session ended: releases what InitializeSession took (its trace file).
    virtual void CleanupSession();

    // Workspace events of the target, routed to the session.
    virtual void Conflict(const void* sender, const tfs::ConflictEventArgs& e);
    // Base: traces the failure and sends it as a session message; a failure of severity Error is
    // then raised (tfs::VersionControlException with its code and item), a warning is not.
    virtual void NonFatalError(const void* sender, const tfs::ExceptionEventArgs& e);

    // Events. Callbacks run on the raising thread (the caller, or a session thread).
    using Self = VersionControlSession;
    Signal<Self&, const MigrationSessionEventArgs&> SessionStart;
    Signal<Self&, const MigrationSessionEventArgs&> SessionComplete;
    Signal<Self&, const MigrationSessionEventArgs&> SessionAborted;
    Signal<Self&, const MigrationSessionEventArgs&> SessionError;
    Signal<Self&, const MigrationEventArgs&> SessionMessage;
    Signal<Self&, const PhaseStartEventArgs&> AnalysisStarting;
    Signal<Self&, const VersionControlEventArgs&> AnalysisComplete;
    Signal<Self&, const VersionControlEventArgs&> AnalysisError;
    Signal<Self&, const VersionControlEventArgs&> AnalysisAborted;
    Signal<Self&, const PhaseStartEventArgs&> MigrationStarting;
    Signal<Self&, const VersionControlEventArgs&> MigrationComplete;
    Signal<Self&, const VersionControlEventArgs&> MigrationError;
    Signal<Self&, const VersionControlEventArgs&> MigrationAborted;
    Signal<Self&, const VersionControlEventArgs&> AnalyzingChangeStarting;
    Signal<Self&, const GroupProcessedEventArgs&> AnalyzingChangeComplete;
    Signal<Self&, const ChangeGroupEventArgs&> MigratingChangeStarting;
    Signal<Self&, const ChangeGroupEventArgs&> MigratingChangeComplete;
    Signal<Self&, const VersionControlEventArgs&> MigrationDownloadStarted;
    Signal<Self&, const VersionControlEventArgs&> MigrationDownloadCompleted;
    // Counts for a progress display: increments (pending +n after a change is analysed,
    // pending -1 and processed +1 after a group is migrated) or, at a phase start, absolutes.
    Signal<Self&, const Statistics&, bool> StatisticsChanged;
    // The run has wholly ended: IsRunning is false from now on. A session whose threads unwind
    // after Complete or Abort raises it again when the last one has ended, so a poll loop
    // waiting for the end wakes then, not an interval later.
    Signal<Self&> RunEnded;

    // Raisers, called by the session's engines.
    void OnSessionStart(const MigrationSessionEventArgs& e);
    void OnSessionError(const MigrationSessionEventArgs& e);
    void OnSessionMessage(const MigrationEventArgs& e);
    void OnSessionMessage(const std::string& text) { OnSessionMessage(MigrationEventArgs(text)); }
    void OnBeforeAnalysis(const PhaseStartEventArgs& e);
    void OnAnalysisComplete(const VersionControlEventArgs& e);
    void OnAnalysisError(const VersionControlEventArgs& e);
    void OnAnalysisAborted(const VersionControlEventArgs& e);
    void OnBeforeMigration(const PhaseStartEventArgs& e);
    void OnMigrationComplete(const VersionControlEventArgs& e);
    void OnMigrationError(const VersionControlEventArgs& e);
    void OnMigrationAborted(const VersionControlEventArgs& e);
    void OnAnalyzingChangeStarting(const VersionControlEventArgs& e);
    void OnAnalyzingChangeComplete(const GroupProcessedEventArgs& e);
    void OnMigratingChangeStarting(const ChangeGroupEventArgs& e);
    void OnMigratingChangeComplete(const ChangeGroupEventArgs& e);
    void OnDownloadStarting(const VersionControlEventArgs& e);
    void OnDownloadCompleted(const VersionControlEventArgs& e);

protected:
    // Base: opens the session's trace file in the configuration's folder.
    virtual void InitializeSession();
    // Returns once the threads of an earlier run have ended; base: no threads of its own.
    virtual void WaitForPreviousRun();
    // Base bodies do nothing; a converter starts its threads here and returns.
    virtual void DoSynchronize(SystemType primary);
    virtual void DoSynchronizeFull();

private:
    void BeginRun(bool full, SystemType primary);

    std::string m_id;
    std::string m_providerId;
    SettingsSection m_settings;
    std::vector<VersionControlMapping> m_mappings;
    std::unique_ptr<IVersionControlEndpoint> m_source;
    std::unique_ptr<IVersionControlEndpoint> m_target;
    std::string m_configurationFolder;
    std::map<std::string, std::string> m_tfsServerUris;
    SessionVariables m_variables{""};
    std::unique_ptr<SessionTraceFile> m_traceFile;
    // Held from the start of a run until CleanupSession, when the migration database is open.
    std::unique_ptr<SessionLock> m_sessionLock;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_stopRequested{false};
    core::AbortToken m_abortToken;
};

} // namespace vantrel::toolkit
