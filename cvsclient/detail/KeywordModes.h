#pragma once

#include <string>
#include <string_view>

namespace vantrel::cvs::detail {

// Keyword-expansion modes of cvs 1.12 ("-k" + mode): kv, kvl, k, o, b, v. On Linux "b" and "o"
// give the same bytes (no line-end conversion); "b" also marks the fetch as binary.
inline constexpr std::string_view BinaryMode = "b";
// What cvs prints when it rejects a mode.
inline constexpr std::string_view ModeRejectedText = "invalid RCS keyword expansion mode";

// The modes never replaced: each fallback is one of them, so a rejected mode is retried once.
inline bool IsFinalMode(std::string_view mode) {
    return mode == "b" || mode == "o";
}

// The keyword-expanding modes fall back to the unexpanded text; anything else to binary.
inline std::string FallbackMode(std::string_view mode) {
    return (mode == "kv" || mode == "kvl" || mode == "k") ? "o" : "b";
}

} // namespace vantrel::cvs::detail
