#pragma once

#include "platform/core/DateTime.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::cvs {

class CVSHistoryItem;

// One tag of the module: the revisions it names, one per file. The tag holds its revisions; a
// revision refers back to its tags without holding them, so the two never keep each other alive.
struct CVSTag {
    explicit CVSTag(std::string name) : Name(std::move(name)) {}

    std::string Name;
    // The latest date of the tagged revisions.
    core::DateTime Date = core::DateTime::MinValue();
    // Sorted by item name once the log is parsed.
    std::vector<std::shared_ptr<CVSHistoryItem>> Revisions;
};

} // namespace vantrel::converters::cvs
