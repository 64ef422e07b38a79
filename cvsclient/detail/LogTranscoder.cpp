#include "cvsclient/detail/LogTranscoder.h"

#include "platform/core/Error.h"

#include <cctype>
#include <cerrno>

namespace vantrel::cvs::detail {
namespace {

std::string Normalized(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

iconv_t Open(const std::string& to, const std::string& from) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw core::EncodingError("The encoding \"" + (from == "UTF-8" ? to : from) + "\" is not known");
    return cd;
}

// Bytes in one UTF-8 sequence, from its lead byte (1 for anything unexpected).
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xf0 && lead < 0xf8)
        return 4;
    if (lead >= 0xe0)
        return lead < 0xf0 ? 3 : 1;
    if (lead >= 0xc0)
        return 2;
    return 1;
}

std::string Escape(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 0xf];
    }
    return out;
}

} // namespace

bool SameEncoding(std::string_view a, std::string_view b) {
    return a.empty() || b.empty() || Normalized(a) == Normalized(b);
}

LogTranscoder::LogTranscoder(const std::string& from, const std::string& to) {
    m_toUtf8 = Open("UTF-8", from);
    try {
        m_fromUtf8 = Open(to, "UTF-8");
    } catch (...) {
        ::iconv_close(m_toUtf8);
        throw;
    }
}

LogTranscoder::~LogTranscoder() {
    ::iconv_close(m_toUtf8);
    ::iconv_close(m_fromUtf8);
}

std::string LogTranscoder::Convert(std::string_view piece, bool last) {
    std::string middle = Step(m_toUtf8, m_carryIn, piece, last, false);
    return Step(m_fromUtf8, m_carryMid, middle, last, true);
}

std::string LogTranscoder::Step(iconv_t cd, std::string& carry, std::string_view input, bool last,
                                bool utf8Input) {
    std::string in = carry + std::string(input);
    carry.clear();
    std::string out;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::string buffer(in.size() * 4 + 64, '\0');

    auto emit = [&](std::string_view text) {
        // An escape is ASCII: as the target text it goes through the same converter.
        if (!utf8Input) {
            out += text;
            return;
        }
        std::string ascii(text);
        char* p = ascii.data();
        std::size_t left = ascii.size();
        char small[256];
        char* o = small;
        std::size_t oLeft = sizeof(small);
        if (::iconv(cd, &p, &left, &o, &oLeft) == static_cast<std::size_t>(-1))
            out += text; // a target without ASCII: keep the escape readable in the raw bytes
        else
            out.append(small, static_cast<std::size_t>(o - small));
    };

    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL && !last) {
            carry.assign(inPtr, inLeft);
            break;
        }
        // EILSEQ, or a sequence cut off at the very end: escape what cannot be converted.
        std::size_t count = utf8Input ? std::min(Utf8Length(static_cast<unsigned char>(*inPtr)), inLeft) : 1;
        emit(Escape(std::string_view(inPtr, count)));
        m_escaped += count;
        inPtr += count;
        inLeft -= count;
    }
    if (last) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
    }
    return out;
}

} // namespace vantrel::cvs::detail
