#pragma once

// Which migrated changesets `cvs checkout -D` can show. cvs dates revisions to the second and a
// commit's files can lie seconds apart, while a group takes the date of its latest file: a
// checkout at a group's second can already hold a file of the next commit.

#include "CvsMigrationTestSupport.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::cvs::test {

// (file below the module, revision) -> "YYYY-MM-DDTHH:MM:SS" in UTC.
using RevisionDates = std::map<std::pair<std::string, std::string>, std::string>;

// Every revision's date as `cvs rlog` of the module gives it.
RevisionDates ReadRevisionDates(const std::string& repositoryRoot, const std::string& module,
                                const std::string& scratch);

// For each group, whether a checkout at its second shows exactly the groups up to it: no later
// group has a revision dated within or before that second (nor, lacking revisions, a date there).
std::vector<bool> ComparableAtTheirSecond(const std::vector<MigratedGroup>& groups,
                                          const RevisionDates& dates);

} // namespace vantrel::converters::cvs::test
