/*
 * Shares open logs by base path through a process-wide registry of weak pointers, and turns
 * messages into XML elements for a log's messages file. Open builds and registers a log,
 * AddMessage and AddMessageOnce consult WrittenByAKilledRun before WriteMessage, and Close or the
 * destructor ends the run and drops the registration. There are two kinds of lock, the registry's
 * and one per log; where both are needed the registry's comes first, so code holding a log's lock
 * must not call Unregister. A shared pointer obtained under the registry lock is released after
 * it, because a log's destructor takes that lock again.
 */
#include "framework/SessionMessageLog.h"

#include "framework/detail/MessagesFile.h"
#include "framework/detail/RunSummary.h"
#include "framework/detail/UnfinishedRunMessages.h"
#include "framework/detail/XmlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Secrets.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <pugixml.hpp>

#include <map>
#include <sstream>

namespace vantrel::framework {

namespace {

// Open logs by base path. Entries do not own their log: the session does, and a log that nobody
// holds any more closes itself.
// Never destroyed, so a log that outlives static destruction can still unregister itself.
std::mutex& RegistryLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<std::string, std::weak_ptr<SessionMessageLog>>& Registry() {
    static auto* registry = new std::map<std::string, std::weak_ptr<SessionMessageLog>>;
    return *registry;
}

// Erases the entry only if it has expired or still points at `log`. Between a log's closing and
// this call, Open may have registered a new log under the same path, and that one must stay. When
// the destructor calls, the weak pointer to its own log no longer locks, hence the test for an
// empty holder.
void Unregister(const std::string& basePath, const SessionMessageLog* log) {
    std::shared_ptr<SessionMessageLog> holder; // released after the lock, in case it is the last owner
    std::lock_guard guard(RegistryLock());
    auto& registry = Registry();
    auto found = registry.find(basePath);
    if (found == registry.end()) {
        return;
    }
    holder = found->second.lock();
    if (!holder || holder.get() == log) {
        registry.erase(found);
    }
}

// Context and message are made XML-safe first and redacted second. WrittenByAKilledRun applies the
// same two calls in the same order, so a change here has to be made there too, or repeats no
// longer match the stored text.
std::string Element(std::string_view time, std::string_view type, std::string_view phase,
                    std::string_view context, std::string_view message) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("message");
    node.append_child("time").text().set(std::string(time).c_str());
    node.append_child("type").text().set(std::string(type).c_str());
    node.append_child("phase").text().set(std::string(phase).c_str());
    node.append_child("context").text().set(core::RedactSecrets(detail::XmlSafeText(context)).c_str());
    node.append_child("text").text().set(core::RedactSecrets(detail::XmlSafeText(message)).c_str());
    std::ostringstream text;
    // Elements are appended one after another to the same file, so none may carry an XML
    // declaration of its own.
    document.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return text.str();
}

} // namespace

// With the file-safe name "s1", the folders "logs" and "logs/" both give "logs/s1", and an empty
// folder gives the relative "s1". The result is also the registry key and is compared as plain
// text, so callers share a log only if they spell the folder alike.
std::string SessionMessageLog::BasePathFor(const std::string& folder, std::string_view sessionId) {
    const std::string name = core::FileSafeName(sessionId);
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::shared_ptr<SessionMessageLog>
SessionMessageLog::Open(const std::string& folder, std::string_view sessionId, const SessionLogRun& run) {
    const std::string basePath = BasePathFor(folder, sessionId);
    std::shared_ptr<SessionMessageLog> existing; // released after the lock
    std::lock_guard guard(RegistryLock());
    auto& registry = Registry();
    if (auto found = registry.find(basePath); found != registry.end()) {
        existing = found->second.lock();
        if (existing && !existing->IsClosed()) {
            // The caller's `run` is not used here: the log keeps the settings and mappings it was
            // opened with.
            return existing;
        }
    }
    // Built under the registry lock, so two threads opening the same session cannot both start a
    // run. The constructor is private, which rules out make_shared. If it throws, nothing has been
    // registered and a later Open starts afresh.
    std::shared_ptr<SessionMessageLog> log(new SessionMessageLog(basePath, run));
    registry[basePath] = log;
    return log;
}

std::shared_ptr<SessionMessageLog> SessionMessageLog::CreateLog(const std::string& basePath) {
    std::shared_ptr<SessionMessageLog> log;
    {
        std::lock_guard guard(RegistryLock());
        auto& registry = Registry();
        if (auto found = registry.find(basePath); found != registry.end()) {
            log = found->second.lock();
        }
    }
    // A log can be closed while its entry is still registered, since Close unregisters only after
    // it has let go of the log's lock; such a log counts as not open.
    if (!log || log->IsClosed()) {
        throw toolkit::MigrationException("No session message log is open for " + basePath + ".");
    }
    return log;
}

// The order matters: the summary tells since when earlier messages may be repeated, and the
// messages file must be open before they are read back from its path. The closing Save records
// this run before its first message, with no end set yet.
SessionMessageLog::SessionMessageLog(std::string basePath, const SessionLogRun& run)
    : m_basePath(std::move(basePath)) {
    m_summary = std::make_unique<detail::RunSummary>(m_basePath + std::string(SummarySuffix), run);
    m_messages = std::make_unique<detail::MessagesFile>(m_basePath + std::string(MessagesSuffix));
    if (const auto& since = m_summary->UnfinishedSince()) {
        m_unfinished = std::make_unique<detail::UnfinishedRunMessages>(m_messages->Path(), *since);
    }
    m_summary->Save();
}

// Closes a log its owners let go without calling Close. Nothing may escape a destructor, so a
// failure is traced. The inner scope frees the log's lock before Unregister takes the registry's.
SessionMessageLog::~SessionMessageLog() {
    try {
        std::unique_lock guard(m_lock);
        if (!m_closed) {
            CloseLocked();
        }
    } catch (const std::exception& failure) {
        toolkit::TraceManager::TraceException("Closing the session message log " + m_basePath, failure);
    }
    try {
        Unregister(m_basePath, this);
    } catch (...) {
    }
}

std::string SessionMessageLog::SummaryPath() const {
    std::lock_guard guard(m_lock);
    return m_summary->Path();
}

std::string SessionMessageLog::MessagesPath() const {
    std::lock_guard guard(m_lock);
    return m_messages->Path();
}

bool SessionMessageLog::IsClosed() const {
    std::lock_guard guard(m_lock);
    return m_closed;
}

std::string_view SessionMessageLog::ToString(MessageType type) {
    switch (type) {
    case MessageType::Warning:
        return "Warning";
    case MessageType::Info:
        return "Info";
    case MessageType::Error:
        return "Error";
    }
    return "Unknown";
}

std::string_view SessionMessageLog::ToString(Phase phase) {
    switch (phase) {
    case Phase::Analysis:
        return "Analysis";
    case Phase::Migration:
        return "Migration";
    }
    return "Unknown";
}

void SessionMessageLog::WriteMessage(MessageType type, Phase phase, std::string_view context,
                                     std::string_view message) {
    m_messages->Append(
        Element(core::DateTime::UtcNow().ToIsoString(), ToString(type), ToString(phase), context, message));
}

// Take runs only for analysis messages and only if an unfinished run was found; a migration
// message is therefore written even when an identical one exists. The caller must hold m_lock, as
// for WriteMessage.
bool SessionMessageLog::WrittenByAKilledRun(MessageType type, Phase phase, std::string_view context,
                                            std::string_view message) {
    return m_unfinished && phase == Phase::Analysis &&
           m_unfinished->Take(ToString(type), core::RedactSecrets(detail::XmlSafeText(context)),
                              core::RedactSecrets(detail::XmlSafeText(message)));
}

void SessionMessageLog::AddMessage(MessageType type, Phase phase, std::string_view context,
                                   std::string_view message) {
    std::lock_guard guard(m_lock);
    if (m_closed) {
        toolkit::TraceManager::TraceWarning("A message for the closed session message log " + m_basePath +
                                            " was dropped: " + detail::VisibleText(message));
        return;
    }
    if (!WrittenByAKilledRun(type, phase, context, message)) {
        WriteMessage(type, phase, context, message);
    }
    // Reached only after the write succeeded or was found unnecessary, so a message whose write
    // threw is not counted.
    ++m_counts[static_cast<int>(type)];
}

int SessionMessageLog::Count(MessageType type) const {
    std::lock_guard guard(m_lock);
    return m_counts[static_cast<int>(type)];
}

bool SessionMessageLog::AddMessageOnce(MessageType type, Phase phase, std::string_view context,
                                       std::string_view message) {
    std::lock_guard guard(m_lock);
    // Tested before the closed state, so a repeat sent to a closed log returns false without a
    // trace.
    if (m_writtenOnce.contains(message)) {
        return false;
    }
    if (m_closed) {
        toolkit::TraceManager::TraceWarning("A message for the closed session message log " + m_basePath +
                                            " was dropped: " + detail::VisibleText(message));
        return false;
    }
    if (!WrittenByAKilledRun(type, phase, context, message)) {
        WriteMessage(type, phase, context, message);
    }
    ++m_counts[static_cast<int>(type)];
    // Remembered last: a text whose write threw, or that was dropped because the log was closed,
    // is not taken as written.
    m_writtenOnce.emplace(message);
    return true;
}

void SessionMessageLog::AnalysisLostSince(std::chrono::system_clock::time_point since) {
    std::lock_guard guard(m_lock);
    if (m_closed) {
        return;
    }
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, core::DateTime::TicksPerSecond>>;
    // Converts the system clock's time since 1970 to DateTime ticks. The cast drops any fraction
    // of a tick, so for times after 1970 the result is never later than `since`.
    core::DateTime from(core::DateTime::UnixEpochTicks +
                        std::chrono::duration_cast<Ticks>(since.time_since_epoch()).count());
    // A repeat this run did not write is in the file from the earlier run's time on.
    if (const auto& earlier = m_summary->UnfinishedSince()) {
        // The earlier of the two times wins: with 10:00 from the summary and 10:30 from `since`,
        // messages from 10:00 on are matched. An earlier time that does not parse is ignored.
        if (const auto parsed = core::DateTime::TryParseIso(*earlier); parsed && *parsed < from) {
            from = *parsed;
        }
    }
    m_summary->SetAnalysisLostSince(from);
    // The session may be started again in this process, with this log still open: its redo
    // finds those messages here, as the next process's would in the file.
    m_unfinished = std::make_unique<detail::UnfinishedRunMessages>(m_messages->Path(), from.ToIsoString());
}

// The caller holds m_lock. The closed flag is set first, so a close that fails is not attempted
// again by the destructor. A failed Save does not keep the messages file from being closed; if
// both fail, the first failure is the one rethrown.
void SessionMessageLog::CloseLocked() {
    m_closed = true;
    m_summary->SetEnd();
    std::exception_ptr failure;
    try {
        m_summary->Save();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        m_messages->Close();
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SessionMessageLog::Close() {
    std::exception_ptr failure;
    {
        std::lock_guard guard(m_lock);
        if (m_closed) {
            return;
        }
        // The failure is held back so that the log is unregistered even when closing it went
        // wrong.
        try {
            CloseLocked();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Outside the log's lock: Open takes the registry lock first and then this log's lock.
    Unregister(m_basePath, this);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vantrel::framework
