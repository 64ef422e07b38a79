/*
 * Orders and matches views by their ViewID alone, as a three-way comparison, an equality test or a
 * less-than functor for sorted containers.
 */
#pragma once

#include "platform/starteam/View.h"

#include <optional>

namespace vantrel::converters::starteam {

// Views by ViewID, a missing view first. Compares, never subtracts, so no id can overflow it.
class StarTeamViewComparer {
public:
    static const StarTeamViewComparer& Instance() {
        static const StarTeamViewComparer instance;
        return instance;
    }
    static int Compare(const std::optional<vantrel::starteam::View>& a,
                       const std::optional<vantrel::starteam::View>& b) {
        // Missing against present gives -1, present against missing 1, and two missing views 0, so
        // Equals holds for them.
        if (!a || !b)
            return a ? 1 : (b ? -1 : 0);
        const int x = a->ViewID(), y = b->ViewID();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    static bool Equals(const std::optional<vantrel::starteam::View>& a,
                       const std::optional<vantrel::starteam::View>& b) {
        return Compare(a, b) == 0;
    }
    // Takes views, not optionals, so a missing view cannot be passed here.
    bool operator()(const vantrel::starteam::View& a, const vantrel::starteam::View& b) const {
        return a.ViewID() < b.ViewID();
    }
};

} // namespace vantrel::converters::starteam
