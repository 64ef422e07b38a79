#pragma once

#include <string>
#include <vector>

namespace vantrel::support {

// The common server folder of a list of TFS server paths.
struct ServerPathListFormatter {
    // Segments agreeing (ignoring case) from the first, spelled as in the first path; "$/" when
    // only the root is common (the trim of trailing separators never eats the root). One path gives
    // itself without trailing separators; an empty list the empty text.
    static std::string Format(const std::vector<std::string>& paths);
};

} // namespace vantrel::support
