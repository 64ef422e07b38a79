#pragma once

#include <memory>

namespace vantrel::framework {

class ChangesetBase;

// The three orders of changesets, each with one shared instance; usable directly with sorts and
// sorted containers (changesets by pointer or shared_ptr). An absent changeset sorts first.

// Identity order by Id: for sorted maps keyed by changesets.
class ChangesetPrimaryComparer {
public:
    static const ChangesetPrimaryComparer Instance;

    int Compare(const ChangesetBase* a, const ChangesetBase* b) const;
    template <class P> bool operator()(const P& a, const P& b) const {
        return Compare(std::to_address(a), std::to_address(b)) < 0;
    }
};

// By Name, ordinal (never the process locale).
class ChangesetSecondaryComparer {
public:
    static const ChangesetSecondaryComparer Instance;

    int Compare(const ChangesetBase* a, const ChangesetBase* b) const;
    template <class P> bool operator()(const P& a, const P& b) const {
        return Compare(std::to_address(a), std::to_address(b)) < 0;
    }
};

// By Date.
class ChangesetTertiaryComparer {
public:
    static const ChangesetTertiaryComparer Instance;

    int Compare(const ChangesetBase* a, const ChangesetBase* b) const;
    template <class P> bool operator()(const P& a, const P& b) const {
        return Compare(std::to_address(a), std::to_address(b)) < 0;
    }
};

} // namespace vantrel::framework
