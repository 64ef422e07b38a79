#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// A PCRE2 regular expression over UTF-8 text, compiled once and safe to use from several
// threads (each search makes its own match data).
class CompiledPattern {
public:
    // Throws std::invalid_argument with PCRE2's message and the offset of the fault.
    CompiledPattern(std::string_view pattern, bool ignoreCase);
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    const std::string& Pattern() const { return m_pattern; }

    // True when the text holds a match that is not empty, anywhere.
    bool ContainsNonEmptyMatch(std::string_view text) const;
    // The text of the named group of the first match, or nullopt without a match (an unset
    // group reads as "").
    std::optional<std::string> MatchGroup(std::string_view text, const char* group) const;

private:
    struct Code;
    std::string m_pattern;
    std::unique_ptr<Code> m_code;
};

} // namespace vantrel::framework::detail
