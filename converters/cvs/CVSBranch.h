#pragma once

#include "platform/core/DateTime.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::cvs {

class CVSHistoryItem;

// One branch of the module: the revisions it sprouts from (its branch points, one per file that
// has the branch) and the dates of the first revisions on it. Held like CVSTag.
struct CVSBranch {
    explicit CVSBranch(std::string name) : Name(std::move(name)) {}

    std::string Name;
    // The latest date of the branch points.
    core::DateTime Date = core::DateTime::MinValue();
    // The earliest and latest dates of a first revision on the branch; MaxValue and MinValue when
    // the branch has no revision of its own.
    core::DateTime EarliestFirstCommit = core::DateTime::MaxValue();
    core::DateTime LatestFirstCommit = core::DateTime::MinValue();
    // The branch points, sorted by item name once the log is parsed.
    std::vector<std::shared_ptr<CVSHistoryItem>> Revisions;
};

} // namespace vantrel::converters::cvs
