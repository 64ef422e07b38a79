#pragma once

#include "framework/AnalysisEngineBase.h"
#include "framework/PathMatcher.h"
#include "framework/SessionMessageLog.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/IMigrationItem.h"
#include "platform/toolkit/VersionControlMapping.h"
#include "platform/toolkit/VersionControlSession.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::tfs {
class Workspace;
}
namespace vantrel::toolkit {
class SourceToTfsMigrationEngine;
}

namespace vantrel::framework {

class CommonMigrationEngine;
class MigrationLogFile;

// The base of every converter's session: a one-way migration from a source system into TFS.
// It checks the converter's client, reads the settings it owns, tells a first run from a
// continuation, traces a settings report, runs the analysis on one thread and the migration on a
// second one (each framed by the framework's notifications), turns selected TFS workspace
// failures into per-item conflicts for the migration engine, and answers folder-mapping
// questions for the engines.
//
// A converter overrides the factory methods (serialisers and engines) and, where its source
// differs, PathSeparator and ValidateMappingRoot.
class CommonVersionControlSession : public toolkit::VersionControlSession {
public:
    using ManagerPtr = std::shared_ptr<toolkit::ChangeGroupingMananger>;
    using SerializerPtr = std::shared_ptr<toolkit::IMigrationItemSerializer>;
    using MappingList = std::vector<toolkit::VersionControlMapping>;
    // The result of the converter's client check: an error message, or nullopt when installed.
    using ClientCheck = std::function<std::optional<std::string>(const std::string& pluginFile)>;

    CommonVersionControlSession();
    // Aborts and waits for the session's threads (never from one of them). The threads may use
    // the converter's own members, which are gone by then: a host calls CleanupSession (which
    // waits) before it destroys a session that ran.
    ~CommonVersionControlSession() override;

    // The separator of source paths (one character). Base: "/".
    virtual const std::string& PathSeparator() const;

    const std::string& ConverterName() const { return m_converterName; }
    void SetConverterName(std::string name) { m_converterName = std::move(name); }

    // The session's message log, opened in the configuration's folder on first use.
    std::shared_ptr<SessionMessageLog> MessageLog();

    // Source-path comparisons: by default under PathSeparator, case-sensitive. A converter that
    // installs its own does so before the session's threads use it.
    PathMatcher& GetPathMatcher() const;
    void SetPathMatcher(std::shared_ptr<PathMatcher> matcher);

    using MigrationEnginePtr = std::shared_ptr<toolkit::SourceToTfsMigrationEngine>;

    // The forward migration engine, once the migration thread made it (when it is the converter
    // framework's engine).
    std::shared_ptr<CommonMigrationEngine> MigrationEngine() const;
    void SetMigrationEngine(std::shared_ptr<CommonMigrationEngine> engine);

    bool DropLongPaths() const { return m_dropLongPaths; }
    bool ChangeToAddOnBranchSourceNotFound() const { return m_changeToAddOnBranchSourceNotFound; }
    bool SkipLabelFailures() const { return m_skipLabelFailures; }
    bool UsePlaceholders() const { return m_usePlaceholders; }

    bool ForwardAnalysisDone() const;
    // The newest change group the session held when this run started (0: none): groups up to it
    // were left by an earlier run.
    std::int64_t LastChangeGroupBeforeRun() const { return m_lastChangeGroupBeforeRun.load(); }
    bool ForwardMigrationDone() const;
    bool BackwardAnalysisDone() const;

    // The host's check that the converter's source-system client is installed (the runner
    // installs its dependency checker); without one the start does not check.
    void SetClientCheck(ClientCheck check) { m_clientCheck = std::move(check); }
    // Whether LogInformation and the console lines reach standard output; a desktop host turns it
    // off and keeps the trace only.
    void SetConsoleOutput(bool on) { m_consoleOutput = on; }
    bool ConsoleOutput() const { return m_consoleOutput; }

    // --- the framework's calls ---
    void Abort() override;
    // Running until both session threads have ended, also after an abort or a stop, so a
    // runner polling it never returns while a thread still works on the session.
    bool IsRunning() const override;
    void ThrowIfAborted() override;
    void CleanupSession() override;
    void Conflict(const void* sender, const tfs::ConflictEventArgs& e) override;
    void NonFatalError(const void* sender, const tfs::ExceptionEventArgs& e) override;
    // Waits until both session threads have ended; a call from one of them returns at once.
    void WaitForThreads();

    // How the last run ended, for a host's summary: it found nothing new to migrate (and ended
    // the way the framework ends such a run), and the warnings and errors it wrote to the
    // session's message log.
    bool FoundNothingToMigrate() const { return m_nothingToMigrate.load(); }
    int LoggedWarnings() const;
    int LoggedErrors() const;

    // --- mapping look-ups (a path that is empty raises std::invalid_argument) ---
    std::optional<toolkit::VersionControlMapping> GetMappingForPath(std::string_view path,
                                                                    bool includeCloaked = false) const;
    std::optional<toolkit::VersionControlMapping>
    GetMappingForPath(std::string_view path, std::string_view branch, bool includeCloaked = false) const;
    MappingList GetMappingsBelow(std::string_view folder, bool includeCloaked) const;
    MappingList GetMappingsBelow(std::string_view folder, std::string_view branch, bool includeCloaked) const;
    bool IsFolderMapped(std::string_view folder, std::string_view branch, bool includeCloaked = false) const;
    // Virtual for a converter whose whole-tree mapping of a branch is a mapping like any other (CVS:
    // "/" and "BR:/" map the module's root on the trunk and on BR).
    virtual MappingList GetBranchMappings(std::string_view branch) const;
    std::vector<std::string> GetMappedBranches(bool all) const;
    std::string GetMappingRoot(bool sourceSide, std::optional<std::string> under = std::nullopt) const;
    void InsertRootMapping();
    // Splits "branch:path"; without exactly one ':' the branch is empty and the path is whole.
    static void SplitBranchPrefix(std::string_view source, std::string& path, std::string& branch);

    // --- lines for the user ---
    // "<UTC time> <message>" to the console (when on) and the trace as information.
    void LogInformation(std::string_view message);
    // The same line with a warning marker, traced only.
    void LogWarning(std::string_view message);
    // A line for the console only (and the trace when the console is off).
    void WriteConsole(std::string_view line);

    // The two wordings of the TFS message of a conflicting item.
    bool IsKnownConflictMessage(std::string_view message);
    bool TryGetConflictItem(std::string_view message, std::string& item);

    // Fixed texts of the mapping tables.
    static constexpr std::string_view SourceRootText = "/";
    static constexpr std::string_view TfsRootText = "$/";
    static constexpr std::string_view BranchTemplateKey = "*";
    static constexpr std::string_view DefaultBranchKey = "*";
    static constexpr std::string_view BranchPlaceholder = "{branch}";
    static constexpr std::string_view NoRootText = "$";
    // Setting and session-variable keys this class owns.
    static constexpr std::string_view PlaceholderSettingKey = "UsePlaceholders";
    static constexpr std::string_view LastStartTimeVariable = "LastStartTime";

protected:
    // --- factories a converter overrides (base: none) ---
    virtual SerializerPtr CreateSourceSerializer();
    virtual SerializerPtr CreateTargetSerializer();
    virtual std::shared_ptr<AnalysisEngineBase>
    CreateForwardAnalysisEngine(std::shared_ptr<SessionMessageLog> log);
    virtual std::shared_ptr<AnalysisEngineBase>
    CreateBackwardAnalysisEngine(std::shared_ptr<SessionMessageLog> log);
    virtual MigrationEnginePtr CreateForwardMigrationEngine(std::shared_ptr<SessionMessageLog> log);
    virtual MigrationEnginePtr CreateBackwardMigrationEngine(std::shared_ptr<SessionMessageLog> log);
    // The root to use for a candidate root (absent when none) on one side. Base: on the TFS side
    // an absent or shorter than two characters candidate becomes "$/"; source side unchanged.
    virtual std::string ValidateMappingRoot(const std::optional<std::string>& root, bool sourceSide) const;
    // The change-group manager of one direction; base: the SQL manager over the serialisers.
    virtual ManagerPtr CreateChangeGroupingManager(toolkit::MigrationDirection direction);
    // The workspace whose pending changes the conflict handling works on; base: the target
    // endpoint's workspace (none without a TFS target).
    virtual tfs::Workspace* ConflictWorkspace();
    // The plug-in's file and its compiled-in version (base: found from the converter's module).
    virtual std::string PluginFileName() const;
    virtual std::string PluginFileVersion() const;
    // For a converter's PluginFileName: the file of the module that holds `code` (one of the
    // converter's own functions), else the base's answer.
    std::string PluginFileOf(const void* code) const;

    void InitializeSession() override;
    // A new start waits for the threads of an aborted run that still unwind.
    void WaitForPreviousRun() override;
    void DoSynchronize(toolkit::SystemType primary) override;
    void DoSynchronizeFull() override;

    const ManagerPtr& ForwardManager() const { return m_forwardManager; }
    const ManagerPtr& BackwardManager() const { return m_backwardManager; }

    void EnsureRootMapping() { InsertRootMapping(); }
    void BuildBranchMappings();

    // The phase statistics of the session's change groups, or nullopt when unknown.
    std::optional<toolkit::Statistics> PhaseStatistics();

private:
    void StartRun();
    void CheckClient();
    void ReadSettings();
    void CheckContinuation();
    void TraceSettingsReport();
    void RunAnalysis();
    void RunMigration();
    bool WaitForFlag(const bool& flag);
    void SetFlag(bool& flag);
    void TraceOutOfMemory();
    bool IsSessionThread() const;
    std::string CommonTargetRoot() const;
    std::optional<std::size_t> DeepestMapping(const MappingList& mappings, std::string_view path) const;

    ManagerPtr m_forwardManager;
    ManagerPtr m_backwardManager;
    std::thread m_analysisThread;
    std::thread m_migrationThread;
    std::atomic<int> m_liveThreads{0};
    std::string m_converterName;
    std::shared_ptr<SessionMessageLog> m_messageLog;
    bool m_dropLongPaths = false;
    bool m_changeToAddOnBranchSourceNotFound = true;
    bool m_skipLabelFailures = true;
    bool m_usePlaceholders = false;
    mutable std::mutex m_lock;
    std::condition_variable m_flagChanged;
    mutable std::shared_ptr<PathMatcher> m_pathMatcher;
    std::unique_ptr<MigrationLogFile> m_logFile;
    bool m_forwardAnalysisDone = false;
    std::atomic<std::int64_t> m_lastChangeGroupBeforeRun{0};
    bool m_forwardMigrationDone = false;
    bool m_backwardAnalysisDone = false;
    // Which conflict pattern matched first in this session: it is tried first from then on.
    std::atomic<int> m_provenPattern{-1};
    std::map<std::string, MappingList, std::less<>> m_branchMappings;
    std::shared_ptr<CommonMigrationEngine> m_migrationEngine;
    ClientCheck m_clientCheck;
    bool m_consoleOutput = true;
    std::atomic<bool> m_nothingToMigrate{false};
    // The message counts of the last run, kept when its log is closed.
    int m_loggedWarnings = 0;
    int m_loggedErrors = 0;
};

} // namespace vantrel::framework

// Declares, in a converter's Plugin.cpp, the version text the session's start banner shows.
#define VANTREL_EXPORT_PLUGIN_VERSION(text)                                                                  \
    extern "C" __attribute__((visibility("default"))) const char* VantrelPluginVersion() {                   \
        return text;                                                                                         \
    }
