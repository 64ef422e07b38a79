// Wraps PCRE2 so that a pattern is compiled once in the constructor and then only read by the
// searches. Each search allocates its own match data, which is what lets threads share one object.
// The width macro must stand before pcre2.h, which uses it to map the generic names to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "framework/detail/CompiledPattern.h"

#include <pcre2.h>

#include <stdexcept>

namespace vantrel::framework::detail {

// Defined here so that the header needs no PCRE2 include. Freeing a null handle does nothing,
// which covers a failed compilation.
struct CompiledPattern::Code {
    pcre2_code* Handle = nullptr;
    ~Code() { pcre2_code_free(Handle); }
};

namespace {

struct MatchData {
    // Sized from the pattern, so there is room for each of its groups.
    explicit MatchData(const pcre2_code* code) : Handle(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!Handle) {
            throw std::bad_alloc();
        }
    }
    ~MatchData() { pcre2_match_data_free(Handle); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* Handle;
};

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative length means PCRE2 has no text that fits, so the number is reported instead.
    return length < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(buffer));
}

} // namespace

CompiledPattern::CompiledPattern(std::string_view pattern, bool ignoreCase)
    : m_pattern(pattern), m_code(std::make_unique<Code>()) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // UCP makes classes such as \w and \d follow Unicode properties rather than ASCII.
    const std::uint32_t options = PCRE2_UTF | PCRE2_UCP | (ignoreCase ? PCRE2_CASELESS : 0u);
    m_code->Handle = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                   &error, &offset, nullptr);
    if (!m_code->Handle) {
        throw std::invalid_argument(ErrorText(error) + " at offset " + std::to_string(offset));
    }
}

CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::ContainsNonEmptyMatch(std::string_view text) const {
    MatchData match(m_code->Handle);
    // NOTEMPTY makes the search go on past empty matches, so "a*" finds the "a" of "bab".
    const int rc = pcre2_match(m_code->Handle, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                               PCRE2_NOTEMPTY, match.Handle, nullptr);
    // Negative codes cover both "no match" and errors such as invalid UTF-8 in the text; either
    // reads as false.
    return rc >= 0;
}

std::optional<std::string> CompiledPattern::MatchGroup(std::string_view text, const char* group) const {
    MatchData match(m_code->Handle);
    const int rc = pcre2_match(m_code->Handle, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               match.Handle, nullptr);
    if (rc < 0) {
        return std::nullopt;
    }
    PCRE2_UCHAR* value = nullptr;
    PCRE2_SIZE length = 0;
    // A name the pattern does not have also ends here and reads as "".
    if (pcre2_substring_get_byname(match.Handle, reinterpret_cast<PCRE2_SPTR>(group), &value, &length) != 0) {
        return std::string();
    }
    // PCRE2 allocated this copy, so it must be freed below; the explicit length keeps embedded
    // zero bytes.
    std::string result(reinterpret_cast<const char*>(value), length);
    pcre2_substring_free(value);
    return result;
}

} // namespace vantrel::framework::detail
