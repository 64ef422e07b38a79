/*
 * Orders changesets by date and settles ties with the name and revision of their first files,
 * ending at the first key that differs.
 */
#include "converters/cvs/CVSChangesetComparer.h"

#include "converters/cvs/CVSChangeset.h"
#include "converters/cvs/CVSRevisionNumber.h"

namespace vantrel::converters::cvs {

const CVSChangesetComparer CVSChangesetComparer::Instance;

int CVSChangesetComparer::Compare(const CVSChangeset& x, const CVSChangeset& y) const {
    if (x.Date() != y.Date())
        return x.Date() < y.Date() ? -1 : 1;
    const auto& xs = x.ReadOnlyFiles();
    const auto& ys = y.ReadOnlyFiles();
    // front() below needs a file on both sides; two changesets of one date that are both empty tie
    // as 0.
    if (xs.empty() || ys.empty())
        return xs.empty() == ys.empty() ? 0 : xs.empty() ? -1 : 1;
    const CVSHistoryItem& fx = *xs.front();
    const CVSHistoryItem& fy = *ys.front();
    if (int byName = fx.Name().compare(fy.Name()); byName != 0)
        return byName < 0 ? -1 : 1;
    return CVSRevisionNumber::CompareNumerically(fx.Revision(), fy.Revision());
}

} // namespace vantrel::converters::cvs
