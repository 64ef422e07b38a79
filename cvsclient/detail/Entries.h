#pragma once

#include <optional>
#include <string>

namespace vantrel::cvs::detail {

// One line of a sandbox folder's CVS/Entries: "/name/revision/timestamp/options/tagdate".
struct Entry {
    std::string Revision; // "-1.3" for a file marked removed
    std::string Options;  // "-kb"
    std::string Sticky;   // "T<tag>", "D<date>" or empty
};

// The entry of `name` in `folder`/CVS/Entries, or none when the file or the entry is missing.
std::optional<Entry> FindEntry(const std::string& folder, const std::string& name);

} // namespace vantrel::cvs::detail
