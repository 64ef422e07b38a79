#include "platform/core/Trace.h"

#include "platform/core/DateTime.h"
#include "platform/core/Secrets.h"
#include "platform/core/detail/TraceFlusher.h"

#include <algorithm>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantrel::core {

namespace {

// Set while this thread is inside a sink, so that a sink which traces drops that line instead of
// locking the tracer a second time.
thread_local bool InsideSink = false;

// Asked once per thread: a system call for every line cost as much as writing it.
long CurrentThreadId() {
    thread_local const long id = static_cast<long>(::syscall(SYS_gettid));
    return id;
}

std::string ReplaceEvery(std::string text, std::string_view value, std::string_view mask) {
    std::size_t at = 0;
    while ((at = text.find(value, at)) != std::string::npos) {
        text.replace(at, value.size(), mask);
        at += mask.size();
    }
    return text;
}

} // namespace

std::string_view TraceLevelName(TraceLevel level) {
    switch (level) {
    case TraceLevel::Error:
        return "ERROR";
    case TraceLevel::Warning:
        return "WARNING";
    case TraceLevel::Info:
        return "INFO";
    case TraceLevel::Verbose:
        return "VERBOSE";
    }
    return "TRACE";
}

Tracer& Tracer::Instance() {
    // Never destroyed: threads may still trace while static objects are torn down at exit.
    static Tracer* instance = new Tracer();
    return *instance;
}

void Tracer::AddSink(std::shared_ptr<TraceSink> sink) {
    if (!sink)
        return;
    std::lock_guard lock(m_mutex);
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(std::move(sink));
    m_sinkCount.store(m_sinks.size());
}

void Tracer::RemoveSink(const std::shared_ptr<TraceSink>& sink) {
    // Writes hold the same lock while they call the sinks, so taking it waits for one in flight.
    std::lock_guard lock(m_mutex);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
    m_sinkCount.store(m_sinks.size());
}

void Tracer::SetLevel(TraceLevel level) {
    m_level.store(level);
}

TraceLevel Tracer::Level() const {
    return m_level.load();
}

bool Tracer::IsEnabled(TraceLevel level) const {
    return static_cast<int>(level) <= static_cast<int>(m_level.load());
}

void Tracer::RegisterSecret(std::string value) {
    if (value.empty())
        return;
    std::lock_guard lock(m_mutex);
    if (std::find(m_secrets.begin(), m_secrets.end(), value) != m_secrets.end())
        return;
    m_secrets.push_back(std::move(value));
    // Longest first, so a secret that contains another is masked whole.
    std::stable_sort(m_secrets.begin(), m_secrets.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Tracer::UnregisterSecret(const std::string& value) {
    std::lock_guard lock(m_mutex);
    m_secrets.erase(std::remove(m_secrets.begin(), m_secrets.end(), value), m_secrets.end());
}

std::string Tracer::Redact(std::string_view text) const {
    std::lock_guard lock(m_mutex);
    return RedactLocked(text);
}

std::string Tracer::RedactLocked(std::string_view text) const {
    if (m_secrets.empty())
        return RedactSecrets(text);
    // Registered values first: a password may itself look like part of a connection string.
    std::string redacted(text);
    for (const std::string& secret : m_secrets)
        redacted = ReplaceEvery(std::move(redacted), secret, "***");
    return RedactSecrets(redacted);
}

void Tracer::Write(TraceLevel level, std::string_view text) {
    // Nothing is formatted for a line no sink receives.
    if (!IsEnabled(level) || InsideSink || m_sinkCount.load() == 0)
        return;
    std::string line;
    line.reserve(48 + text.size());
    line += DateTime::UtcNow().ToIsoString();
    line += " [";
    line += std::to_string(CurrentThreadId());
    line += "] ";
    line += TraceLevelName(level);
    line += ' ';

    std::lock_guard lock(m_mutex);
    if (m_sinks.empty())
        return;
    if (m_secrets.empty())
        AppendRedactedSecrets(line, text);
    else
        line += RedactLocked(text);
    InsideSink = true;
    for (const auto& sink : m_sinks) {
        try {
            sink->Write(level, line);
        } catch (...) {
            // A failing sink (a full disk) must not stop the work being traced, nor the other sinks.
        }
    }
    InsideSink = false;
}

void Tracer::Flush() {
    detail::TraceFlusher::Instance().FlushAll();
}

std::string Redacted(std::string_view text) {
    return Tracer::Instance().Redact(text);
}

void TraceError(std::string_view text) {
    Tracer::Instance().Write(TraceLevel::Error, text);
}
void TraceWarning(std::string_view text) {
    Tracer::Instance().Write(TraceLevel::Warning, text);
}
void TraceInfo(std::string_view text) {
    Tracer::Instance().Write(TraceLevel::Info, text);
}
void TraceVerbose(std::string_view text) {
    Tracer::Instance().Write(TraceLevel::Verbose, text);
}

} // namespace vantrel::core
