#pragma once

#include "platform/core/Trace.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::toolkit {

class SessionTraceFile;

// The framework's trace facade over the process-wide core::Tracer. Every line passes the
// tracer's secret redaction. Lines written on a thread that runs a session (see
// TraceManager::SessionScope) carry the session id and reach that session's trace file;
// lines written outside any session reach every open session trace file.
class TraceManager {
public:
    TraceManager() = delete;

    static void TraceInformation(std::string_view text);
    static void TraceWarning(std::string_view text);
    static void TraceError(std::string_view text);
    // Verbose-level line, the detail that is only wanted when diagnosing.
    static void TraceVerbose(std::string_view text);
    // Whether verbose lines reach the trace: a caller skips building one that nothing takes.
    static bool VerboseEnabled();
    // Information-level line, kept for callers that write plain lines.
    static void WriteLine(std::string_view text);

    // The failure's type-independent message and, for a MigrationException, its inner chain.
    static void TraceException(const std::exception& failure);
    static void TraceException(std::exception_ptr failure);
    static void TraceException(std::string_view context, const std::exception& failure);

    // Method entry and exit lines, written only while ShowMethodDetails is on (a
    // configuration-wide setting).
    static bool ShowMethodDetails();
    static void SetShowMethodDetails(bool show);
    static void EnterMethod(std::string_view name);
    static void ExitMethod(std::string_view name);

    // Scoped method trace: EnterMethod now, ExitMethod when the scope ends.
    class MethodScope {
    public:
        explicit MethodScope(std::string name);
        ~MethodScope();
        MethodScope(const MethodScope&) = delete;
        MethodScope& operator=(const MethodScope&) = delete;

    private:
        std::string m_name;
    };

    // Scoped logical operation: lines written on this thread inside it are prefixed with the
    // operation's name (nested operations join with '/').
    class LogicalOperation {
    public:
        explicit LogicalOperation(std::string_view name);
        ~LogicalOperation();
        LogicalOperation(const LogicalOperation&) = delete;
        LogicalOperation& operator=(const LogicalOperation&) = delete;

    private:
        std::size_t m_previousLength;
    };
    static LogicalOperation StartLogicalOperation(std::string_view name) { return LogicalOperation(name); }

    // Marks the current thread as working for a session until the scope ends; a session's
    // worker threads open one too so that their lines reach the session's trace file.
    class SessionScope {
    public:
        explicit SessionScope(std::string sessionId);
        ~SessionScope();
        SessionScope(const SessionScope&) = delete;
        SessionScope& operator=(const SessionScope&) = delete;

    private:
        std::string m_previous;
    };
    // The session id of the current thread ("" outside a session).
    static std::string CurrentSessionId();

    // Named listeners: sinks registered with the process tracer under a name, so that a
    // session can find one (say, the process's log file), take it away while the session
    // writes its own log, and put it back afterwards. Adding a name that exists replaces it.
    static void AddListener(const std::string& name, std::shared_ptr<core::TraceSink> sink);
    // Removes the listener from the tracer and returns it (null when there is none).
    static std::shared_ptr<core::TraceSink> RemoveListener(const std::string& name);
    static std::shared_ptr<core::TraceSink> FindListener(const std::string& name);

    // Opens the trace file of a session in the configuration's folder (never the process's
    // current folder), named after a file-safe form of the session id. The file receives
    // lines until the returned object is destroyed.
    static std::unique_ptr<SessionTraceFile> OpenSessionTraceFile(const std::string& configurationFolder,
                                                                  std::string_view sessionId);
};

// RAII registration of a session's trace file with the process-wide tracer.
class SessionTraceFile {
public:
    SessionTraceFile(const std::string& folder, std::string sessionId);
    ~SessionTraceFile();
    SessionTraceFile(const SessionTraceFile&) = delete;
    SessionTraceFile& operator=(const SessionTraceFile&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& SessionId() const { return m_sessionId; }

private:
    std::string m_sessionId;
    std::string m_path;
    std::shared_ptr<core::TraceSink> m_sink;
};

} // namespace vantrel::toolkit
