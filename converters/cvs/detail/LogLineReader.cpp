/*
 * Reads a log through getline, decodes the lines that are not plain ASCII and hands them out in
 * order. Peek decodes lines early and parks them in m_ahead, which Next empties before it reads
 * the file again, so both see the same sequence.
 */
#include "converters/cvs/detail/LogLineReader.h"

#include "cvsclient/detail/LogTranscoder.h"
#include "platform/toolkit/MigrationException.h"

#include <cerrno>
#include <cstring>

namespace vantrel::converters::cvs::detail {

LogLineReader::LogLineReader(const std::string& path, const std::string& encoding) {
    m_file = std::fopen(path.c_str(), "rbe");
    if (!m_file)
        throw toolkit::MigrationException("Cannot open the CVS log \"" + path +
                                          "\": " + std::strerror(errno));
    try {
        m_transcoder = std::make_unique<vantrel::cvs::detail::LogTranscoder>(
            encoding.empty() ? "UTF-8" : encoding, "UTF-8");
    } catch (const std::exception& failure) {
        // A constructor that throws gets no destructor call, so the file is closed here.
        std::fclose(m_file);
        throw toolkit::MigrationException("The encoding \"" + encoding + "\" of the CVS log \"" + path +
                                          "\" is not known: " + failure.what());
    }
}

LogLineReader::~LogLineReader() {
    if (m_file)
        std::fclose(m_file);
}

std::optional<std::string> LogLineReader::ReadRaw() {
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length = ::getline(&line, &capacity, m_file);
    if (length < 0) {
        // getline may have allocated the buffer even when it reads nothing.
        std::free(line);
        return std::nullopt;
    }
    std::string text(line, static_cast<std::size_t>(length));
    std::free(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return Decode(std::move(text));
}

std::string LogLineReader::Decode(std::string line) {
    bool ascii = true;
    for (unsigned char c : line)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII is itself in every encoding a cvs log is written in.
    if (ascii)
        return line;
    return m_transcoder->Convert(line, true);
}

std::optional<std::string> LogLineReader::Next() {
    ++m_lineNumber;
    if (!m_ahead.empty()) {
        std::string line = std::move(m_ahead.front());
        m_ahead.pop_front();
        return line;
    }
    auto line = ReadRaw();
    // The end of the file is no line, so the count is taken back and stays at the last line read.
    if (!line)
        --m_lineNumber;
    return line;
}

const std::string* LogLineReader::Peek(std::size_t ahead) {
    // With nothing parked, Peek(2) reads three lines; a later Peek(0) reads none.
    while (m_ahead.size() <= ahead) {
        auto line = ReadRaw();
        if (!line)
            return nullptr;
        m_ahead.push_back(std::move(*line));
    }
    // Further peeks leave the pointer valid, since a deque's push_back does not move its elements;
    // it ends when Next takes that line.
    return &m_ahead[ahead];
}

std::size_t LogLineReader::TakeEscapedBytes() {
    // The transcoder's count is a running total: 5 at one call and 8 at the next gives 3. Lines
    // that were merely peeked at are already included.
    std::size_t total = m_transcoder->EscapedBytes();
    std::size_t fresh = total - m_escapedSeen;
    m_escapedSeen = total;
    return fresh;
}

} // namespace vantrel::converters::cvs::detail
