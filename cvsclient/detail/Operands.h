#pragma once

#include <string>
#include <string_view>

namespace vantrel::cvs::detail {

// Checks on everything that reaches a cvs command line from outside (a configuration, a history,
// a browser). Each throws core::Error naming the value and the reason, so a bad value stops the
// command before it starts rather than being read by cvs as an option or a path elsewhere.

// A revision ("1.4", "1.2.2.1") or a tag name (a letter, then letters, digits, '-' or '_').
void CheckRevision(std::string_view revision);
// A module or a path inside one: relative, '/'-separated, no "..", no empty segment, no control
// characters. A leading '-' is allowed: every operand follows "--".
void CheckRepositoryPath(std::string_view path, std::string_view what);
// A keyword-expansion mode without its "-k": letters only, at most four.
void CheckKeywordMode(std::string_view mode);

bool IsRevisionNumber(std::string_view revision);

} // namespace vantrel::cvs::detail
