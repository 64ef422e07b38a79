#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::converters::subversion::detail {

// The TFS workspace failures that a Subversion migration may pass over: a request that the
// workspace already holds. One revision can ask twice for the same change of an item (a file's
// text and its properties both edited, a file deleted with the folder that holds it), and the
// change already pending is the one wanted. Each pattern is anchored at both ends and ignores
// case, so only the whole wording matches, never a text that merely contains it.
const std::vector<std::string>& IgnoredFailurePatterns();

// The pattern that the whole message matches, or nothing.
std::optional<std::string> MatchIgnoredFailure(std::string_view message);

} // namespace vantrel::converters::subversion::detail
