/*
 * Orders changesets by id, by name or by date. Each Compare first lets CompareAbsent settle null
 * pointers and only then reads the fields. The comparers hold no state, so one shared instance of
 * each is enough.
 */
#include "framework/ChangesetComparers.h"

#include "framework/ChangesetBase.h"
#include "platform/core/Text.h"

namespace vantrel::framework {

namespace {

// Returns true when a side is null, with the outcome in result: 0 for two nulls, 1 when only b is
// null, -1 when only a is. On false, result is untouched.
bool CompareAbsent(const ChangesetBase* a, const ChangesetBase* b, int& result) {
    if (a && b) {
        return false;
    }
    result = (a == b) ? 0 : (a ? 1 : -1);
    return true;
}

template <class T> int Order(const T& a, const T& b) {
    const auto order = a <=> b;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

const ChangesetPrimaryComparer ChangesetPrimaryComparer::Instance;
const ChangesetSecondaryComparer ChangesetSecondaryComparer::Instance;
const ChangesetTertiaryComparer ChangesetTertiaryComparer::Instance;

int ChangesetPrimaryComparer::Compare(const ChangesetBase* a, const ChangesetBase* b) const {
    if (a == b) {
        return 0;
    }
    int result = 0;
    if (CompareAbsent(a, b, result)) {
        return result;
    }
    return Order(a->Id(), b->Id());
}

int ChangesetSecondaryComparer::Compare(const ChangesetBase* a, const ChangesetBase* b) const {
    int result = 0;
    if (CompareAbsent(a, b, result)) {
        return result;
    }
    return core::CompareOrdinal(a->Name(), b->Name());
}

int ChangesetTertiaryComparer::Compare(const ChangesetBase* a, const ChangesetBase* b) const {
    int result = 0;
    if (CompareAbsent(a, b, result)) {
        return result;
    }
    // Equal dates give 0, so a set or map sorted this way treats such changesets as one key.
    return Order(a->Date(), b->Date());
}

const ChangesetPrimaryComparer& ChangesetBase::PrimaryComparer() {
    return ChangesetPrimaryComparer::Instance;
}

} // namespace vantrel::framework
