#pragma once

#include <string>
#include <string_view>

namespace vantrel::cvs {

// Rewrites every CR LF pair of a file into `lineEnd`; a lone CR (one at the very end too) stays.
// The new content goes to a temporary file in the same folder that is renamed over the original
// with the original's mode, so a failure (thrown as core::Error naming the file) leaves the file
// as it was and never half rewritten.
void RewriteLineEnds(const std::string& path, std::string_view lineEnd);

// The same rewrite on bytes in memory.
std::string RewriteLineEndsInText(std::string_view bytes, std::string_view lineEnd);

} // namespace vantrel::cvs
