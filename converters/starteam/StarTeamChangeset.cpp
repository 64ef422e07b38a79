#include "converters/starteam/StarTeamChangeset.h"

#include <algorithm>

namespace vantrel::converters::starteam {

void StarTeamChangeset::SortFiles() {
    // A missing item sorts first, so the order is a strict weak one and the identifier stable.
    auto& files = Files();
    std::stable_sort(files.begin(), files.end(), [](const ItemPtr& a, const ItemPtr& b) {
        if (!a || !b)
            return !a && b;
        return a->Name() < b->Name();
    });
}

} // namespace vantrel::converters::starteam
