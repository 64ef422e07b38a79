#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::converters::cvs {

// Tests on dotted CVS revision and branch numbers ("1.2", "1.2.4.1", the magic branch number
// "1.2.0.4", the branch number "1.2.4"). Every number is split at '.', empty parts dropped.
class CVSRevisionNumber {
public:
    // The part cvs puts second to last in a magic branch number.
    static constexpr std::string_view BranchMarker = "0";

    static std::vector<std::string_view> Split(std::string_view number);

    // `a` lies on a branch that sprouts from revision `b` (1.2.2.1 from 1.2).
    static bool IsDirectBranchOf(std::string_view a, std::string_view b);
    // Both lie on one line of development. Two-part numbers are the trunk: 1.9 and 2.1 are one
    // line, since `cvs commit -r 2.0` only renumbers it.
    static bool IsSameBranch(std::string_view a, std::string_view b);
    // `revision` lies on the branch `branch` names (plain "1.2.4" or magic "1.2.0.4").
    static bool IsOnBranch(std::string_view revision, std::string_view branch);
    // `revision` is the revision the branch `branch` sprouts from.
    static bool IsBranchPointOf(std::string_view revision, std::string_view branch);
    // The difference of the first parts that differ (on one branch: of the last parts; on the
    // trunk 2.1 after 1.9). Numbers of different lengths throw std::invalid_argument naming both,
    // a part that is not a whole number too.
    static int CompareRevisions(std::string_view a, std::string_view b);
    // Part by part as whole numbers: a shorter number that begins the longer one comes first, so
    // a branch point precedes its branches and 1.9 precedes 1.10. Parts that are not numbers
    // throw std::invalid_argument.
    static int CompareNumerically(std::string_view a, std::string_view b);
    // The whole-number value of one part; std::invalid_argument naming the number otherwise.
    static long long PartValue(std::string_view part, std::string_view number);
    // True for digits separated by single dots, with at least two parts.
    static bool IsValid(std::string_view number);
};

} // namespace vantrel::converters::cvs
