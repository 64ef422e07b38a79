#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace vantrel::cvs::detail {
class LogTranscoder;
}

namespace vantrel::converters::cvs::detail {

// Reads a cvs log line by line, decoding each line strictly from the log's encoding into UTF-8:
// a byte that does not decode is kept as \xNN (as the client writes it), so two names never
// merge. Lines can be looked at ahead of reading them. Knows the number of the line last read.
class LogLineReader {
public:
    // Throws MigrationException when the file cannot be opened or the encoding is unknown.
    LogLineReader(const std::string& path, const std::string& encoding);
    ~LogLineReader();
    LogLineReader(const LogLineReader&) = delete;
    LogLineReader& operator=(const LogLineReader&) = delete;

    // The next line (without its line end), or none at the end of the file.
    std::optional<std::string> Next();
    // The line `ahead` lines after the last one read (0 = the next), without reading it.
    const std::string* Peek(std::size_t ahead = 0);
    // The number of the line last read (1 = the first).
    long long LineNumber() const { return m_lineNumber; }
    // Bytes kept as \xNN since the last call.
    std::size_t TakeEscapedBytes();

private:
    std::optional<std::string> ReadRaw();
    std::string Decode(std::string line);

    std::FILE* m_file = nullptr;
    std::unique_ptr<vantrel::cvs::detail::LogTranscoder> m_transcoder;
    std::deque<std::string> m_ahead;
    long long m_lineNumber = 0;
    std::size_t m_escapedSeen = 0;
    std::string m_buffer;
};

} // namespace vantrel::converters::cvs::detail
