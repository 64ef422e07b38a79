/*
 * Runs one converter session from start to clean-up. DoSynchronize and DoSynchronizeFull build the
 * change grouping managers for the wanted directions, then StartRun checks the client and the
 * continuation, opens the message log and starts one analysis and one migration thread. Abort only
 * signals these threads; WaitForThreads joins them, and CleanupSession does so before it closes
 * the logs. m_lock guards what callers and threads share: the message log, the path matcher, the
 * migration engine, the done flags and the saved message counts. m_liveThreads is counted apart
 * from it and keeps IsRunning true until both threads have ended.
 */
#include "framework/CommonVersionControlSession.h"

#include "framework/CommonMigrationEngine.h"
#include "framework/CommonProvider.h"
#include "framework/MigrationLogFile.h"
#include "platform/core/DateTime.h"
#include "platform/core/Secrets.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"

#include <dlfcn.h>

#include <iostream>
#include <typeinfo>

namespace vantrel::framework {

namespace {

using toolkit::MigrationException;
using toolkit::TraceManager;

const std::string& MessageBoxCaption() {
    static const std::string caption("Vantrel migration");
    return caption;
}

} // namespace

CommonVersionControlSession::CommonVersionControlSession() = default;

CommonVersionControlSession::~CommonVersionControlSession() {
    // A session destroyed before its threads ended would leave them running on a dead object.
    for (std::thread* thread : {&m_analysisThread, &m_migrationThread}) {
        if (thread->joinable()) {
            // The session may be destroyed on one of its own threads. A thread cannot join itself,
            // and destroying a std::thread that is still joinable ends the process, so this one is
            // detached.
            if (thread->get_id() == std::this_thread::get_id()) {
                thread->detach();
            } else {
                // Abort comes before the join: otherwise the destructor would wait for the whole
                // remaining work, or for a thread that sleeps until it is notified.
                Abort();
                thread->join();
            }
        }
    }
}

const std::string& CommonVersionControlSession::PathSeparator() const {
    static const std::string separator("/");
    return separator;
}

// The log is opened on the first call and shared by later ones until CleanupSession takes it away;
// a call after that opens a new log. The settings and mappings are copied into the run record at
// that moment, so the log's opening data does not follow later changes.
std::shared_ptr<SessionMessageLog> CommonVersionControlSession::MessageLog() {
    std::lock_guard guard(m_lock);
    if (!m_messageLog) {
        if (ConfigurationFolder().empty()) {
            throw MigrationException("Session '" + Id() +
                                     "' has no configuration folder, so its message log has no place to go.");
        }
        SessionLogRun run;
        for (const auto& setting : Settings().Entries()) {
            run.Settings.push_back({setting.Name, setting.Value});
        }
        for (const auto& mapping : Mappings()) {
            run.Mappings.push_back({mapping.Source, mapping.Target, mapping.Cloak});
        }
        m_messageLog = SessionMessageLog::Open(ConfigurationFolder(), Id(), run);
    }
    return m_messageLog;
}

// The matcher is built on first use; setting a null matcher brings this default back at the next
// call. The reference outlives the lock, so it is valid only while the matcher has an owner: set
// another matcher before references are handed out, not while they are in use.
PathMatcher& CommonVersionControlSession::GetPathMatcher() const {
    std::lock_guard guard(m_lock);
    if (!m_pathMatcher) {
        // Only the first character of PathSeparator counts here, and the separator must not be
        // empty, because front() of an empty string is undefined.
        m_pathMatcher = std::make_shared<PathMatcher>(PathSeparator().front(), true);
    }
    return *m_pathMatcher;
}

void CommonVersionControlSession::SetPathMatcher(std::shared_ptr<PathMatcher> matcher) {
    std::lock_guard guard(m_lock);
    m_pathMatcher = std::move(matcher);
}

// Returned by value, so the caller's copy keeps the engine alive even if another thread replaces
// it meanwhile.
std::shared_ptr<CommonMigrationEngine> CommonVersionControlSession::MigrationEngine() const {
    std::lock_guard guard(m_lock);
    return m_migrationEngine;
}

void CommonVersionControlSession::SetMigrationEngine(std::shared_ptr<CommonMigrationEngine> engine) {
    std::lock_guard guard(m_lock);
    m_migrationEngine = std::move(engine);
}

bool CommonVersionControlSession::ForwardAnalysisDone() const {
    std::lock_guard guard(m_lock);
    return m_forwardAnalysisDone;
}

bool CommonVersionControlSession::ForwardMigrationDone() const {
    std::lock_guard guard(m_lock);
    return m_forwardMigrationDone;
}

bool CommonVersionControlSession::BackwardAnalysisDone() const {
    std::lock_guard guard(m_lock);
    return m_backwardAnalysisDone;
}

// --- factories ---

CommonVersionControlSession::SerializerPtr CommonVersionControlSession::CreateSourceSerializer() {
    return nullptr;
}
CommonVersionControlSession::SerializerPtr CommonVersionControlSession::CreateTargetSerializer() {
    return nullptr;
}

// This and the three engine factories after it give null, so a caller must test the result before
// using it.
std::shared_ptr<AnalysisEngineBase>
CommonVersionControlSession::CreateForwardAnalysisEngine(std::shared_ptr<SessionMessageLog>) {
    return nullptr;
}
std::shared_ptr<AnalysisEngineBase>
CommonVersionControlSession::CreateBackwardAnalysisEngine(std::shared_ptr<SessionMessageLog>) {
    return nullptr;
}
CommonVersionControlSession::MigrationEnginePtr
CommonVersionControlSession::CreateForwardMigrationEngine(std::shared_ptr<SessionMessageLog>) {
    return nullptr;
}
CommonVersionControlSession::MigrationEnginePtr
CommonVersionControlSession::CreateBackwardMigrationEngine(std::shared_ptr<SessionMessageLog>) {
    return nullptr;
}

// A source root passes through unchanged, with an absent one becoming empty. A target root that is
// absent or shorter than two characters becomes TfsRootText: "$" is replaced, while "$/" has two
// characters and is kept. Nothing else about the root is checked.
std::string CommonVersionControlSession::ValidateMappingRoot(const std::optional<std::string>& root,
                                                             bool sourceSide) const {
    if (sourceSide) {
        return root.value_or(std::string());
    }
    if (!root || root->size() < 2) {
        return std::string(TfsRootText);
    }
    return *root;
}

// The source serialiser is passed first in both directions; only the direction argument tells
// which way the manager works. C++ leaves the order of the two factory calls open, so neither may
// rely on the other having run.
CommonVersionControlSession::ManagerPtr
CommonVersionControlSession::CreateChangeGroupingManager(toolkit::MigrationDirection direction) {
    // The serialiser factories are called anew for each manager.
    return std::make_shared<toolkit::SqlChangeGroupingMananger>(CreateSourceSerializer(),
                                                                CreateTargetSerializer(), this, direction);
}

// Null when there is no target or when it is another kind of endpoint, since dynamic_cast gives
// null in both cases.
tfs::Workspace* CommonVersionControlSession::ConflictWorkspace() {
    auto* target = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(Target());
    return target ? &target->Workspace() : nullptr;
}

std::string CommonVersionControlSession::PluginFileName() const {
    // The type information of the converter's session lives in the converter's module.
    Dl_info info{};
    // typeid(*this) names the most derived class only once the object is fully constructed; called
    // from a base constructor it would find the base's module instead.
    if (dladdr(static_cast<const void*>(&typeid(*this)), &info) != 0 && info.dli_fname) {
        return info.dli_fname;
    }
    return {};
}

std::string CommonVersionControlSession::PluginFileOf(const void* code) const {
    Dl_info info{};
    if (dladdr(code, &info) != 0 && info.dli_fname) {
        return info.dli_fname;
    }
    // The qualified name bypasses virtual dispatch, so an override of PluginFileName may call
    // PluginFileOf without the two calling each other forever.
    return CommonVersionControlSession::PluginFileName();
}

std::string CommonVersionControlSession::PluginFileVersion() const {
    const std::string file = PluginFileName();
    if (file.empty()) {
        return "unknown";
    }
    // RTLD_NOLOAD gives a handle only if the module is already in the process and never loads a
    // second one. The handle still raises the module's reference count, which the dlclose below
    // balances.
    void* module = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!module) {
        return "unknown";
    }
    using VersionEntry = const char* (*)();
    auto entry = reinterpret_cast<VersionEntry>(dlsym(module, "VantrelPluginVersion"));
    // The text is copied while the handle is held, because the returned pointer may lead into the
    // module's own memory.
    std::string version = entry ? std::string(entry()) : std::string("unknown");
    dlclose(module);
    return version;
}

// --- start ---

void CommonVersionControlSession::InitializeSession() {
    toolkit::VersionControlSession::InitializeSession();
    const std::string logPath = Settings().GetValue("MigrationLogFile");
    // A second initialisation keeps the open log file; CleanupSession resets it, so a later one
    // opens it again.
    if (!logPath.empty() && !m_logFile) {
        TraceManager::TraceInformation("session '" + Id() + "' writes its log to " +
                                       MigrationLogFile::ResolvePath(logPath, ConfigurationFolder()));
        m_logFile = std::make_unique<MigrationLogFile>(logPath, ConfigurationFolder(), Id());
    }
    if (Mappings().empty()) {
        const std::string message =
            "Session '" + Id() +
            "' has no folder mappings, so there is nothing to migrate. Add at least one "
            "folder mapping to the session.";
        TraceManager::TraceError(message);
        core::UserPrompt::Current()->ShowMessage(MessageBoxCaption(), message, core::PromptLevel::Error);
        throw MigrationException(message);
    }
}

// WaitForThreads returns silently on a session thread, which would let a restart go on with the
// old threads still there. Here that case is an error instead.
void CommonVersionControlSession::WaitForPreviousRun() {
    if (IsSessionThread()) {
        throw MigrationException("Session '" + Id() +
                                 "' cannot be started again from one of its own threads.");
    }
    WaitForThreads();
}

// The manager of the unused direction is set to null, so one left from an earlier full run cannot
// be taken for part of this run.
void CommonVersionControlSession::DoSynchronize(toolkit::SystemType primary) {
    if (primary == toolkit::SystemType::Source) {
        m_forwardManager = CreateChangeGroupingManager(toolkit::MigrationDirection::SourceToTfs);
        m_backwardManager = nullptr;
    } else {
        m_forwardManager = nullptr;
        m_backwardManager = CreateChangeGroupingManager(toolkit::MigrationDirection::TfsToSource);
    }
    StartRun();
}

void CommonVersionControlSession::DoSynchronizeFull() {
    m_forwardManager = CreateChangeGroupingManager(toolkit::MigrationDirection::SourceToTfs);
    m_backwardManager = CreateChangeGroupingManager(toolkit::MigrationDirection::TfsToSource);
    StartRun();
}

// The steps that can refuse the start (client check, continuation question, opening the log) come
// before the threads, so an exception from them reaches the caller with no new thread running.
void CommonVersionControlSession::StartRun() {
    const std::string banner = (ConverterName().empty() ? std::string("Converter") : ConverterName()) +
                               " version " + PluginFileVersion();
    TraceManager::TraceInformation(banner);
    OnSessionStart(toolkit::MigrationSessionEventArgs(banner));

    CheckClient();
    ReadSettings();
    auto* provider = dynamic_cast<CommonProvider*>(Source());
    if (provider) {
        provider->SetUsePlaceHolders(m_usePlaceholders);
    }
    CheckContinuation();
    // Stored only after CheckContinuation has read the former value. A start refused or cancelled
    // there leaves that value as it was, so a refused first run still counts as a first run next
    // time.
    Variables().SetSessionVariable(LastStartTimeVariable, core::DateTime::UtcNow().ToIsoString());
    TraceSettingsReport();
    if (provider) {
        provider->SetMessageLog(MessageLog());
    } else {
        (void)MessageLog();
    }

    {
        std::lock_guard guard(m_lock);
        m_forwardAnalysisDone = false;
        m_forwardMigrationDone = false;
        m_backwardAnalysisDone = false;
        m_loggedWarnings = 0;
        m_loggedErrors = 0;
    }
    m_nothingToMigrate = false;
    // Assigning to a std::thread that is still joinable ends the process, so the threads of an
    // earlier run must be joined before the assignments below.
    WaitForThreads();
    // Read before the threads start, so nothing this run adds can be in it. It stays 0 without a
    // database, or when the query gives no value or one that is not a 64-bit integer.
    m_lastChangeGroupBeforeRun = 0;
    if (auto database = toolkit::DataAccessManager::Current()) {
        const auto last = database->ExecuteScalar(toolkit::Statements::LastChangeGroupId,
                                                  {toolkit::SqlParameter::Text("SessionId", Id())});
        if (last && std::holds_alternative<std::int64_t>(*last)) {
            m_lastChangeGroupBeforeRun = std::get<std::int64_t>(*last);
        }
    }
    // Counted before they start, so IsRunning holds from the start call until both have ended.
    m_liveThreads = 2;
    // The last thread to end says so: the session may have raised its end while a thread still
    // unwound, and whoever waits for IsRunning to fall must not wait an interval more.
    const auto ended = [this] {
        // The count goes from 2 to 1 for the first thread, which does nothing more, and to 0 for
        // the second, which raises RunEnded if the base session has ended too. The decrement and
        // the test are one expression, so just one thread can see 0.
        if (--m_liveThreads == 0 && !toolkit::VersionControlSession::IsRunning()) {
            RunEnded.Raise(*this);
        }
    };
    // Each thread takes its own copy of ended, because the local one is gone when StartRun
    // returns. RunAnalysis and RunMigration must handle their own exceptions: one that leaves a
    // thread function ends the process.
    m_analysisThread = std::thread([this, ended] {
        RunAnalysis();
        ended();
    });
    m_migrationThread = std::thread([this, ended] {
        RunMigration();
        ended();
    });
}

void CommonVersionControlSession::CheckClient() {
    if (!m_clientCheck) {
        return;
    }
    const std::string plugin = PluginFileName();
    // The check returns a reason when the client is missing and nothing when it is found; a
    // session with no check set skips this step.
    if (const auto failure = m_clientCheck(plugin)) {
        throw MigrationException("The source-system client that " +
                                 (ConverterName().empty() ? std::string("the converter") : ConverterName()) +
                                 " needs is not installed: " + *failure);
    }
}

// Read at each start, so a changed setting takes effect with the next run. When absent,
// placeholders and dropping long paths are off, while changing to add and skipping label failures
// are on.
void CommonVersionControlSession::ReadSettings() {
    const toolkit::SettingsSection& settings = Settings();
    m_usePlaceholders = settings.GetBool(PlaceholderSettingKey, false);
    m_dropLongPaths = settings.GetBool("DropLongPaths", false);
    m_changeToAddOnBranchSourceNotFound = settings.GetBool("ChangeToAddOnBranchSourceNotFound", true);
    m_skipLabelFailures = settings.GetBool("SkipLabelFailures", true);
}

void CommonVersionControlSession::CheckContinuation() {
    const std::string lastStart = Variables().GetSessionVariable(LastStartTimeVariable);
    if (lastStart.empty()) {
        if (Settings().GetBool("SkipAnalysis", false)) {
            const std::string message =
                "Session '" + Id() +
                "' has never run, but SkipAnalysis is set: a first run must analyse the "
                "source history. Turn SkipAnalysis off for the first run.";
            TraceManager::TraceError(message);
            core::UserPrompt::Current()->ShowMessage(MessageBoxCaption(), message, core::PromptLevel::Error);
            throw MigrationException(message);
        }
        TraceManager::TraceInformation("session '" + Id() + "': first run");
        return;
    }
    const std::string message = "Session '" + Id() + "' continues the run that started at " + lastStart + ".";
    // Absent, the question is asked: the safer default, and the one the migration engine uses.
    if (Settings().GetBool("SessionContinuationWarning", true)) {
        const auto answer = core::UserPrompt::Current()->AskOkCancel(MessageBoxCaption(), message);
        // Any answer but Ok stops the start with an exception, so the caller cannot mistake a
        // cancelled run for a started one.
        if (answer != core::PromptAnswer::Ok) {
            TraceManager::TraceInformation("session '" + Id() + "': continuation of the run of " + lastStart +
                                           " cancelled");
            throw MigrationException("The continuation of session '" + Id() + "' was cancelled.");
        }
    }
    TraceManager::TraceInformation(message);
}

void CommonVersionControlSession::TraceSettingsReport() {
    std::string report = "Settings of session '" + Id() + "':\n";
    for (const auto& setting : Settings().Entries()) {
        // An empty secret is not masked, so the report still shows that it has no value.
        const bool hidden = core::IsSecretSettingName(setting.Name) && !setting.Value.empty();
        report += "  " + setting.Name + " = " +
                  (hidden ? std::string(core::HiddenSettingValue) : setting.Value) + "\n";
    }
    report += "  ----\n";
    for (const auto& mapping : Mappings()) {
        report += "  " + mapping.Source + " -> " + mapping.Target + " (cloak " +
                  (mapping.Cloak ? "true" : "false") + ")\n";
    }
    // Drops the last line break. The report is never empty here, as its heading already ends with
    // one.
    report.pop_back();
    TraceManager::TraceInformation(report);
}

// --- stop and clean-up ---

void CommonVersionControlSession::Abort() {
    toolkit::VersionControlSession::Abort();
    // Wakes the migration thread if it waits for the analysis; the threads unwind at their next
    // abort check and are never joined from here, so Abort is safe on either of them.
    std::lock_guard guard(m_lock);
    // Notifying under m_lock closes the gap between a waiter's test and its sleep: a thread that
    // tests the state while holding m_lock is either not yet testing or already asleep, and so
    // cannot miss the signal.
    m_flagChanged.notify_all();
}

bool CommonVersionControlSession::IsRunning() const {
    return m_liveThreads.load() > 0 || toolkit::VersionControlSession::IsRunning();
}

void CommonVersionControlSession::ThrowIfAborted() {
    toolkit::VersionControlSession::ThrowIfAborted();
}

// Counts come from the log while it is open and from the totals CleanupSession saved once it is
// gone; LoggedErrors works the same way.
int CommonVersionControlSession::LoggedWarnings() const {
    std::lock_guard guard(m_lock);
    return m_messageLog ? m_messageLog->Count(SessionMessageLog::MessageType::Warning) : m_loggedWarnings;
}

int CommonVersionControlSession::LoggedErrors() const {
    std::lock_guard guard(m_lock);
    return m_messageLog ? m_messageLog->Count(SessionMessageLog::MessageType::Error) : m_loggedErrors;
}

// A std::thread that was never started, or was joined or detached, has an id equal to that of no
// running thread, so it never matches here.
bool CommonVersionControlSession::IsSessionThread() const {
    const auto me = std::this_thread::get_id();
    return m_analysisThread.get_id() == me || m_migrationThread.get_id() == me;
}

void CommonVersionControlSession::WaitForThreads() {
    // On a session thread neither thread is joined, not even the other one: two threads joining
    // each other would wait forever. A caller there cannot take the threads as ended.
    if (IsSessionThread()) {
        return;
    }
    for (std::thread* thread : {&m_analysisThread, &m_migrationThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void CommonVersionControlSession::CleanupSession() {
    WaitForThreads();
    std::shared_ptr<SessionMessageLog> log;
    {
        std::lock_guard guard(m_lock);
        // Taking the log and saving its counts under one lock leaves no moment when a reader finds
        // neither. The move sets the member to null, so a second clean-up keeps the saved totals
        // and closes nothing twice.
        log = std::move(m_messageLog);
        if (log) {
            m_loggedWarnings = log->Count(SessionMessageLog::MessageType::Warning);
            m_loggedErrors = log->Count(SessionMessageLog::MessageType::Error);
        }
    }
    if (log) {
        // Closed outside the lock, so readers of the flags and counts do not wait for it.
        log->Close();
    }
    m_logFile.reset();
    toolkit::VersionControlSession::CleanupSession();
}

// --- lines for the user ---

void CommonVersionControlSession::WriteConsole(std::string_view line) {
    // The line goes to one place only, the console or the trace, whereas LogInformation always
    // traces and adds the console. Console text passes through Redacted first, and std::endl
    // flushes it so that the user sees it at once.
    if (m_consoleOutput) {
        std::cout << core::Redacted(line) << std::endl;
    } else {
        TraceManager::TraceInformation(line);
    }
}

void CommonVersionControlSession::LogInformation(std::string_view message) {
    const std::string line = core::DateTime::UtcNow().ToIsoString() + " " + std::string(message);
    if (m_consoleOutput) {
        std::cout << core::Redacted(line) << std::endl;
    }
    TraceManager::TraceInformation(line);
}

// Warnings go to the trace alone, even when console output is on.
void CommonVersionControlSession::LogWarning(std::string_view message) {
    TraceManager::TraceWarning(core::DateTime::UtcNow().ToIsoString() + " WARNING " + std::string(message));
}

} // namespace vantrel::framework
