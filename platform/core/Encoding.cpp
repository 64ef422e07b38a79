/*
 * Converts text between UTF-8 and a named encoding through iconv. Both public functions hand the
 * work to Convert, which holds the iconv descriptor for one call and grows its output buffer as
 * needed. UTF-8 is validated on whichever side it stands: after the conversion in ToUtf8, before
 * it in FromUtf8. Failures become EncodingError, with the input offset where one is known.
 */
#include "platform/core/Encoding.h"

#include "platform/core/Error.h"
#include "platform/core/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>

namespace vantrel::core {

namespace {

class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from, const std::string& named) {
        m_handle = ::iconv_open(to.c_str(), from.c_str());
        // iconv_open reports failure as (iconv_t)-1, not null. Throwing here means the destructor
        // does not run, so iconv_close is not given that value.
        if (m_handle == reinterpret_cast<iconv_t>(-1)) {
            if (errno == EINVAL)
                throw EncodingError("Unknown encoding '" + named + "'");
            throw EncodingError("Cannot convert with encoding '" + named + "': " + std::strerror(errno));
        }
    }
    ~IconvHandle() { ::iconv_close(m_handle); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

std::string ByteText(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

enum class Direction { ToUtf8, FromUtf8 };

std::string Convert(std::string_view input, const std::string& encoding, Direction direction) {
    // glibc reads an empty name as the locale's own encoding, which would make the result depend
    // on the process.
    if (encoding.empty())
        throw EncodingError("Unknown encoding '' (no encoding named)");
    // The caller's encoding is passed a third time so that an error names it, whichever side UTF-8
    // is on.
    const IconvHandle cd(direction == Direction::ToUtf8 ? "UTF-8" : encoding,
                         direction == Direction::ToUtf8 ? encoding : "UTF-8", encoding);

    std::string out;
    // A first guess only: 100 input bytes get 166 output bytes, and one E2BIG raises that to 348.
    out.resize(input.size() + input.size() / 2 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t written = 0;
    // A null input flushes the shift state of stateful encodings at the end.
    bool flushing = false;
    while (true) {
        // Recomputed on each pass, because a resize may move the buffer.
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t rc = flushing ? ::iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft)
                                        : ::iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
        written = static_cast<std::size_t>(outPtr - out.data());
        // The whole input is consumed. One more pass flushes, and success there ends the loop.
        if (rc != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        // iconv stops at the start of the sequence it could not convert, so the bytes left give
        // its offset: 3 bytes with 1 left means offset 2.
        const std::size_t offset = input.size() - inLeft;
        // Output produced so far is kept, and `in` and `inLeft` have already moved on, so the next
        // pass resumes where this one stopped.
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        if (errno == EILSEQ) {
            if (direction == Direction::FromUtf8)
                throw EncodingError("The character at offset " + std::to_string(offset) +
                                    " cannot be written in encoding '" + encoding + "'");
            throw EncodingError("Invalid byte " + ByteText(static_cast<unsigned char>(input[offset])) +
                                " at offset " + std::to_string(offset) + " for encoding '" + encoding + "'");
        }
        // The input ends inside a character, such as 3 bytes of UTF-16LE, reported at offset 2.
        if (errno == EINVAL)
            throw EncodingError("Incomplete character at offset " + std::to_string(offset) +
                                " for encoding '" + encoding + "'");
        throw EncodingError("Conversion with encoding '" + encoding + "' failed at offset " +
                            std::to_string(offset) + ": " + std::strerror(errno));
    }
    out.resize(written);
    return out;
}

} // namespace

std::string ToUtf8(std::string_view bytes, const std::string& encoding) {
    std::string out = Convert(bytes, encoding, Direction::ToUtf8);
    // Some converters pass ill-formed input through unchanged (UTF-8 to UTF-8 among them); what we
    // return must be valid UTF-8 whatever the source named.
    if (const std::size_t bad = FindInvalidUtf8(out); bad != std::string::npos) {
        // An offset in the output is an offset in the input only when the two are identical;
        // otherwise no position can be given.
        if (out == bytes)
            throw EncodingError("Invalid byte " + ByteText(static_cast<unsigned char>(bytes[bad])) +
                                " at offset " + std::to_string(bad) + " for encoding '" + encoding + "'");
        throw EncodingError("Conversion from encoding '" + encoding + "' produced invalid UTF-8");
    }
    return out;
}

std::string FromUtf8(std::string_view utf8, const std::string& encoding) {
    // Check the input first, so that a bad input byte is reported as such rather than as a
    // character the target cannot hold.
    if (const std::size_t bad = FindInvalidUtf8(utf8); bad != std::string_view::npos)
        throw EncodingError("Invalid UTF-8 byte " + ByteText(static_cast<unsigned char>(utf8[bad])) +
                            " at offset " + std::to_string(bad));
    return Convert(utf8, encoding, Direction::FromUtf8);
}

} // namespace vantrel::core
