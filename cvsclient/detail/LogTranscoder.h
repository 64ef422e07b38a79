#pragma once

#include <cstddef>
#include <iconv.h>
#include <string>
#include <string_view>

namespace vantrel::cvs::detail {

// True when two encoding names name the same encoding as far as we can tell without asking
// iconv ("UTF-8" and "utf8", "ISO-8859-1" and "iso_8859-1"), or when either is empty.
bool SameEncoding(std::string_view a, std::string_view b);

// Converts a byte stream fed in pieces from one encoding into another, strictly: a byte that is
// not valid in the source encoding, and a character the target cannot hold, are written as
// "\xNN" (upper-case hex of each byte) instead of being replaced or dropped, and counted. The
// conversion pivots through UTF-8, so each step knows whose fault a failure is.
class LogTranscoder {
public:
    // Throws core::EncodingError naming an encoding iconv does not know.
    LogTranscoder(const std::string& from, const std::string& to);
    ~LogTranscoder();
    LogTranscoder(const LogTranscoder&) = delete;
    LogTranscoder& operator=(const LogTranscoder&) = delete;

    // Converts the next piece; a character split between pieces is carried over. `last` flushes.
    std::string Convert(std::string_view piece, bool last);
    std::size_t EscapedBytes() const { return m_escaped; }

private:
    std::string Step(iconv_t cd, std::string& carry, std::string_view input, bool last, bool utf8Input);

    iconv_t m_toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t m_fromUtf8 = reinterpret_cast<iconv_t>(-1);
    std::string m_carryIn;
    std::string m_carryMid;
    std::size_t m_escaped = 0;
};

} // namespace vantrel::cvs::detail
