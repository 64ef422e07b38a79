#pragma once

#include "converters/subversion/SVNChangeset.h"

#include <memory>
#include <vector>

namespace vantrel::converters::subversion {

// The changesets built for one revision, as the analysis keeps them for the revisions it
// converted recently: the revision changeset and its tag changesets.
struct ChangesetLink {
    std::shared_ptr<SVNChangeset> Changeset;
    std::vector<std::shared_ptr<SVNChangeset>> TagChangesets;
};

} // namespace vantrel::converters::subversion
