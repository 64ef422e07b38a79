#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

enum class TraceLevel { Error = 1, Warning = 2, Info = 3, Verbose = 4 };

// "ERROR", "WARNING", "INFO", "VERBOSE".
std::string_view TraceLevelName(TraceLevel level);

// Receives finished trace lines (time, thread, level and redacted text; no line break).
// The tracer never calls one sink from two threads at once.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void Write(TraceLevel level, const std::string& line) = 0;
};

namespace detail {
class TraceFlusher;
}

// Appends lines to `folder`/`fileName` (created 0600). `fileName` must be a plain name.
// Info and verbose lines are held back and written together, a tenth of a second after the first
// of them at the latest, when 64 KiB are held, at Flush, on destruction and at exit; a warning or
// an error is written at once with every line before it.
class FileTraceSink : public TraceSink {
public:
    static constexpr std::size_t MaxHeldBytes = 64 * 1024;

    FileTraceSink(std::string folder, std::string fileName);
    ~FileTraceSink() override;
    FileTraceSink(const FileTraceSink&) = delete;
    FileTraceSink& operator=(const FileTraceSink&) = delete;

    void Write(TraceLevel level, const std::string& line) override;
    // Writes what is held back.
    void Flush();
    const std::string& Path() const { return m_path; }

private:
    friend class detail::TraceFlusher;
    void WriteHeldLocked();

    std::string m_path;
    int m_fd = -1;
    std::mutex m_mutex; // the flusher writes from its own thread
    std::string m_pending;
};

class StderrTraceSink : public TraceSink {
public:
    void Write(TraceLevel level, const std::string& line) override;
};

// Keeps every line in memory, for tests.
class MemoryTraceSink : public TraceSink {
public:
    void Write(TraceLevel level, const std::string& line) override;
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The process-wide tracer. Each line reads "2024-01-02T10:00:00.000Z [1234] INFO text" and has
// passed RedactSecrets and the registered secret values before any sink sees it.
class Tracer {
public:
    static Tracer& Instance();

    void AddSink(std::shared_ptr<TraceSink> sink);
    // Returns once no write to the sink is in flight; after that the sink receives nothing more.
    // Not to be called from inside a sink's Write.
    void RemoveSink(const std::shared_ptr<TraceSink>& sink);

    // Lines above this level are dropped; the default is Info.
    void SetLevel(TraceLevel level);
    TraceLevel Level() const;
    bool IsEnabled(TraceLevel level) const;

    // Every later line has each occurrence of `value` replaced; empty values are ignored.
    void RegisterSecret(std::string value);
    void UnregisterSecret(const std::string& value);

    void Write(TraceLevel level, std::string_view text);
    // Writes out what every trace file holds back.
    void Flush();

    // The text as a sink would see it, without time, thread or level.
    std::string Redact(std::string_view text) const;

private:
    Tracer() = default;
    std::string RedactLocked(std::string_view text) const;

    mutable std::mutex m_mutex; // guards the sinks, the secrets, and serialises writes
    std::vector<std::shared_ptr<TraceSink>> m_sinks;
    std::atomic<std::size_t> m_sinkCount{0}; // read without the lock, to skip lines nobody takes
    std::vector<std::string> m_secrets;
    std::atomic<TraceLevel> m_level{TraceLevel::Info};
};

// The text as every sink shows it: what goes to a console or a window passes here too, so no
// password reaches a screen that the trace would hide.
std::string Redacted(std::string_view text);

void TraceError(std::string_view text);
void TraceWarning(std::string_view text);
void TraceInfo(std::string_view text);
void TraceVerbose(std::string_view text);

} // namespace vantrel::core
