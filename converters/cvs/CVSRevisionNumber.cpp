/*
 * Answers questions about dotted revision numbers by cutting them into parts with Split and
 * comparing the parts. The branch tests compare parts as text and look at how many there are,
 * while the two comparisons turn parts into whole numbers through PartValue and throw on a
 * malformed one. IsValid scans the characters itself and never throws.
 */
#include "converters/cvs/CVSRevisionNumber.h"

#include <charconv>
#include <stdexcept>

namespace vantrel::converters::cvs {

// The parts are views into `number`, so they must not outlive its characters. "1..2" gives 1 and
// 2, and an empty string gives no parts.
std::vector<std::string_view> CVSRevisionNumber::Split(std::string_view number) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound includes size() itself: after "1." the last round starts at the end, finds an
    // empty part and drops it.
    while (start <= number.size()) {
        std::size_t end = number.find('.', start);
        if (end == std::string_view::npos)
            end = number.size();
        if (end > start)
            parts.push_back(number.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

namespace {

bool BeginsWith(const std::vector<std::string_view>& a, const std::vector<std::string_view>& prefix) {
    if (prefix.size() > a.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (a[i] != prefix[i])
            return false;
    return true;
}

} // namespace

bool CVSRevisionNumber::IsDirectBranchOf(std::string_view a, std::string_view b) {
    auto A = Split(a);
    auto B = Split(b);
    return !A.empty() && !B.empty() && A.size() == B.size() + 2 && BeginsWith(A, B);
}

bool CVSRevisionNumber::IsSameBranch(std::string_view a, std::string_view b) {
    auto A = Split(a);
    auto B = Split(b);
    if (A.empty() || A.size() != B.size())
        return false;
    if (A.size() == 2)
        return true; // the trunk, whatever its first number
    for (std::size_t i = 0; i + 1 < A.size(); ++i)
        if (A[i] != B[i])
            return false;
    return true;
}

bool CVSRevisionNumber::IsOnBranch(std::string_view revision, std::string_view branch) {
    auto A = Split(revision);
    auto B = Split(branch);
    if (A.empty() || B.empty())
        return false;
    if (B.size() % 2 == 1)
        return A.size() == B.size() + 1 && BeginsWith(A, B);
    if (A.size() != B.size() || B.size() < 2)
        return false;
    for (std::size_t i = 0; i + 2 < B.size(); ++i)
        if (A[i] != B[i])
            return false;
    return B[B.size() - 2] == BranchMarker && A[A.size() - 2] == B.back();
}

bool CVSRevisionNumber::IsBranchPointOf(std::string_view revision, std::string_view branch) {
    auto A = Split(revision);
    auto B = Split(branch);
    if (A.empty() || B.empty())
        return false;
    if (B.size() % 2 == 1)
        return A.size() + 1 == B.size() && BeginsWith(B, A);
    return A.size() + 2 == B.size() && B[A.size()] == BranchMarker && BeginsWith(B, A);
}

long long CVSRevisionNumber::PartValue(std::string_view part, std::string_view number) {
    long long value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first foreign character, so the end check rejects "12a". It reports
    // overflow through `error` and accepts a minus sign, hence the test for negative values.
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0)
        throw std::invalid_argument("The CVS revision number \"" + std::string(number) +
                                    "\" has a part that is not a whole number");
    return value;
}

int CVSRevisionNumber::CompareRevisions(std::string_view a, std::string_view b) {
    auto A = Split(a);
    auto B = Split(b);
    if (A.size() != B.size() || A.empty())
        throw std::invalid_argument("The CVS revisions \"" + std::string(a) + "\" and \"" + std::string(b) +
                                    "\" do not have the same number of parts and cannot be compared");
    // Part by part: on one branch only the last part differs, and on the trunk 2.1 follows 1.9.
    for (std::size_t i = 0; i < A.size(); ++i) {
        // Both values are zero or more, so the subtraction cannot overflow. The result is then
        // held within one billion either way to fit an int: 1.9 against 1.4 gives 5.
        long long difference = PartValue(A[i], a) - PartValue(B[i], b);
        if (difference != 0)
            return difference < -1'000'000'000  ? -1'000'000'000
                   : difference > 1'000'000'000 ? 1'000'000'000
                                                : static_cast<int>(difference);
    }
    return 0;
}

int CVSRevisionNumber::CompareNumerically(std::string_view a, std::string_view b) {
    auto A = Split(a);
    auto B = Split(b);
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i) {
        long long x = PartValue(A[i], a);
        long long y = PartValue(B[i], b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

bool CVSRevisionNumber::IsValid(std::string_view number) {
    bool inPart = false;
    int parts = 0;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            if (!inPart)
                ++parts;
            inPart = true;
        } else if (c == '.' && inPart) {
            inPart = false;
        } else {
            return false;
        }
    }
    // A trailing dot leaves inPart false, so "1.2." fails, as does "1" with its single part. The
    // length of a part is not limited, so a valid number can still overflow in PartValue.
    return inPart && parts >= 2;
}

} // namespace vantrel::converters::cvs
