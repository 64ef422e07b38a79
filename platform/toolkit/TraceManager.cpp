/*
 * Routes trace lines to the process-wide tracer and tags them with the session and logical
 * operation of the writing thread. Both tags are thread-local, set and restored by scope objects,
 * so a new thread starts with neither and must open its own scopes. Lines at an enabled level are
 * decorated and handed to the tracer, whose sinks include named listeners and session files. A
 * session file filters by the same thread-local id. The listener map has its own lock, which is
 * released before the tracer is called.
 */
#include "platform/toolkit/TraceManager.h"

#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace vantrel::toolkit {

namespace {

// Atomic because any thread may read the switch while another changes it.
std::atomic<bool> g_showMethodDetails{false};

std::mutex g_listenersLock;
// Callers must hold g_listenersLock while they use the returned map. The function-local static is
// built on first use, so listeners can be added during static initialisation.
std::map<std::string, std::shared_ptr<core::TraceSink>>& Listeners() {
    static std::map<std::string, std::shared_ptr<core::TraceSink>> listeners;
    return listeners;
}

// Per thread: the session it works for and the logical operations it is inside.
thread_local std::string t_sessionId;
// Holds the whole nested path, such as `sync/read`, as one string that LogicalOperation extends
// and cuts back.
thread_local std::string t_operation;

std::string Decorate(std::string_view text) {
    std::string line;
    // The extra 5 covers the punctuation: one opening bracket, two characters after the id and two
    // after the operation. Session `s1` in operation `sync` turns `done` into `[s1] sync: done`.
    line.reserve(t_sessionId.size() + t_operation.size() + text.size() + 5);
    if (!t_sessionId.empty()) {
        line += '[';
        line += t_sessionId;
        line += "] ";
    }
    if (!t_operation.empty()) {
        line += t_operation;
        line += ": ";
    }
    line += text;
    return line;
}

void Write(core::TraceLevel level, std::string_view text) {
    auto& tracer = core::Tracer::Instance();
    // Checked before decorating, so a disabled level costs no string building.
    if (tracer.IsEnabled(level)) {
        tracer.Write(level, Decorate(text));
    }
}

// A session's trace file receives the lines of its own threads and the lines written outside
// any session; lines of other sessions go to their own files.
class SessionFileSink : public core::TraceSink {
public:
    SessionFileSink(const std::string& folder, const std::string& fileName, std::string sessionId)
        : m_file(folder, fileName), m_sessionId(std::move(sessionId)) {}

    void Write(core::TraceLevel level, const std::string& line) override {
        // Compares the id of the thread making this call, not the text of the line, so the sink
        // has to be called on the thread that wrote the line.
        if (t_sessionId.empty() || t_sessionId == m_sessionId) {
            m_file.Write(level, line);
        }
    }
    const std::string& Path() const { return m_file.Path(); }

private:
    core::FileTraceSink m_file;
    std::string m_sessionId;
};

} // namespace

void TraceManager::TraceInformation(std::string_view text) {
    Write(core::TraceLevel::Info, text);
}
void TraceManager::TraceWarning(std::string_view text) {
    Write(core::TraceLevel::Warning, text);
}
void TraceManager::TraceError(std::string_view text) {
    Write(core::TraceLevel::Error, text);
}
void TraceManager::TraceVerbose(std::string_view text) {
    Write(core::TraceLevel::Verbose, text);
}
bool TraceManager::VerboseEnabled() {
    return core::Tracer::Instance().IsEnabled(core::TraceLevel::Verbose);
}
void TraceManager::WriteLine(std::string_view text) {
    Write(core::TraceLevel::Info, text);
}

void TraceManager::TraceException(const std::exception& failure) {
    TraceException({}, failure);
}

void TraceManager::TraceException(std::string_view context, const std::exception& failure) {
    std::string text = context.empty() ? std::string() : std::string(context) + ": ";
    // The cast finds a MigrationException even when the caller holds it as a std::exception, so
    // the inner chain is not lost on the way here.
    if (const auto* migration = dynamic_cast<const MigrationException*>(&failure)) {
        text += migration->FullMessage();
    } else {
        text += failure.what();
    }
    Write(core::TraceLevel::Error, text);
}

void TraceManager::TraceException(std::exception_ptr failure) {
    if (!failure) {
        return;
    }
    // An exception_ptr cannot be inspected directly; rethrowing it here recovers the type. The
    // last handler keeps thrown values of other types from escaping the trace call.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        TraceException(e);
    } catch (...) {
        Write(core::TraceLevel::Error, "unknown failure (not a std::exception)");
    }
}

bool TraceManager::ShowMethodDetails() {
    return g_showMethodDetails.load();
}
void TraceManager::SetShowMethodDetails(bool show) {
    g_showMethodDetails.store(show);
}

void TraceManager::EnterMethod(std::string_view name) {
    // Two switches apply: this flag, and the tracer's verbose level inside Write. The flag is
    // tested first, so the line is not built when details are off.
    if (ShowMethodDetails()) {
        Write(core::TraceLevel::Verbose, "enter " + std::string(name));
    }
}

void TraceManager::ExitMethod(std::string_view name) {
    if (ShowMethodDetails()) {
        Write(core::TraceLevel::Verbose, "exit " + std::string(name));
    }
}

TraceManager::MethodScope::MethodScope(std::string name) : m_name(std::move(name)) {
    EnterMethod(m_name);
}
// The flag is read anew on exit, so changing it inside a scope leaves an enter or exit line
// without its partner.
TraceManager::MethodScope::~MethodScope() {
    ExitMethod(m_name);
}

// Remembers the length before the name is added. Entering `read` inside `sync` stores 4 and makes
// `sync/read`; the destructor cuts back to 4 characters.
TraceManager::LogicalOperation::LogicalOperation(std::string_view name)
    : m_previousLength(t_operation.size()) {
    if (!t_operation.empty()) {
        t_operation += '/';
    }
    t_operation += name;
}

// Truncation is right only if nested operations end in reverse order and on the thread that
// started them, as scoped locals do.
TraceManager::LogicalOperation::~LogicalOperation() {
    t_operation.resize(m_previousLength);
}

// The earlier id is saved rather than cleared, so scopes can nest. The object must be destroyed on
// the thread that created it, since the id is thread-local.
TraceManager::SessionScope::SessionScope(std::string sessionId)
    : m_previous(std::exchange(t_sessionId, sessionId)) {}
TraceManager::SessionScope::~SessionScope() {
    t_sessionId = std::move(m_previous);
}

std::string TraceManager::CurrentSessionId() {
    return t_sessionId;
}

void TraceManager::AddListener(const std::string& name, std::shared_ptr<core::TraceSink> sink) {
    if (!sink) {
        return;
    }
    std::shared_ptr<core::TraceSink> previous;
    {
        std::lock_guard guard(g_listenersLock);
        auto& slot = Listeners()[name];
        // Swapping under the lock gives each replaced sink to exactly one caller, which then
        // unregisters it.
        previous = std::exchange(slot, sink);
    }
    if (previous) {
        // Removal comes before the add, so adding the same sink again under its name ends with it
        // registered; the other order would take it out again.
        core::Tracer::Instance().RemoveSink(previous);
    }
    core::Tracer::Instance().AddSink(sink);
}

std::shared_ptr<core::TraceSink> TraceManager::RemoveListener(const std::string& name) {
    std::shared_ptr<core::TraceSink> sink;
    {
        std::lock_guard guard(g_listenersLock);
        auto found = Listeners().find(name);
        if (found == Listeners().end()) {
            return nullptr;
        }
        sink = found->second;
        Listeners().erase(found);
    }
    // The returned pointer keeps the sink alive, so a caller can put it back later with
    // AddListener.
    core::Tracer::Instance().RemoveSink(sink);
    return sink;
}

std::shared_ptr<core::TraceSink> TraceManager::FindListener(const std::string& name) {
    std::lock_guard guard(g_listenersLock);
    auto found = Listeners().find(name);
    return found == Listeners().end() ? nullptr : found->second;
}

std::unique_ptr<SessionTraceFile> TraceManager::OpenSessionTraceFile(const std::string& configurationFolder,
                                                                     std::string_view sessionId) {
    return std::make_unique<SessionTraceFile>(configurationFolder, std::string(sessionId));
}

// The file name uses the file-safe form of the id, while the sink filters on the raw id, which is
// what SessionScope stores.
SessionTraceFile::SessionTraceFile(const std::string& folder, std::string sessionId)
    : m_sessionId(std::move(sessionId)) {
    const std::string fileName = core::FileSafeName(m_sessionId) + ".trace.log";
    try {
        core::CreateDirectories(folder);
        auto sink = std::make_shared<SessionFileSink>(folder, fileName, m_sessionId);
        // Taken while the concrete sink type is at hand, because m_sink holds it as a plain
        // TraceSink.
        m_path = sink->Path();
        m_sink = sink;
    } catch (const std::exception& e) {
        throw MigrationException("The trace file of session '" + m_sessionId + "' cannot be opened in '" +
                                     folder + "': " + e.what() +
                                     ". Check that the folder of the configuration is writable.",
                                 std::current_exception());
    }
    // Registration is the last step: a constructor that throws gets no destructor call, so an
    // earlier registration would stay behind if opening the file failed.
    core::Tracer::Instance().AddSink(m_sink);
}

// Unregisters before the member is released, so the tracer stops feeding the file once this object
// is gone.
SessionTraceFile::~SessionTraceFile() {
    core::Tracer::Instance().RemoveSink(m_sink);
}

} // namespace vantrel::toolkit
