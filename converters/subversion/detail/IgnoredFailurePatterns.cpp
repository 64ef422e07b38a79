#include "converters/subversion/detail/IgnoredFailurePatterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

namespace vantrel::converters::subversion::detail {

namespace {

// A TFS path holds no ':' and no line break, so the item cannot swallow the rest of a message.
constexpr const char* ItemPattern = R"(\$/[^:\r\n]*)";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

class Pattern {
public:
    explicit Pattern(const std::string& text) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Anchored at the start, and at the very end: '$' alone would also match before a final
        // line break. Bytes are compared as they are, so a message that is not UTF-8 still matches.
        m_code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(),
                                   PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_CASELESS | PCRE2_DOLLAR_ENDONLY,
                                   &error, &offset, nullptr));
        if (!m_code) {
            throw std::logic_error("an ignored-failure pattern does not compile: " + text);
        }
    }

    bool Matches(std::string_view message) const {
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(m_code.get(), nullptr), &pcre2_match_data_free);
        return pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(message.data()), message.size(), 0, 0,
                           data.get(), nullptr) >= 0;
    }

private:
    std::unique_ptr<pcre2_code, CodeDeleter> m_code;
};

const std::vector<Pattern>& CompiledPatterns() {
    static const std::vector<Pattern> compiled = [] {
        std::vector<Pattern> patterns;
        for (const std::string& text : IgnoredFailurePatterns()) {
            patterns.emplace_back(text);
        }
        return patterns;
    }();
    return compiled;
}

} // namespace

const std::vector<std::string>& IgnoredFailurePatterns() {
    static const std::vector<std::string> patterns{
        std::string("^The item ") + ItemPattern + R"( already has a pending edit\.$)",
        std::string("^The item ") + ItemPattern + R"( already has a pending delete\.$)",
    };
    return patterns;
}

std::optional<std::string> MatchIgnoredFailure(std::string_view message) {
    const auto& compiled = CompiledPatterns();
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        if (compiled[i].Matches(message)) {
            return IgnoredFailurePatterns()[i];
        }
    }
    return std::nullopt;
}

} // namespace vantrel::converters::subversion::detail
