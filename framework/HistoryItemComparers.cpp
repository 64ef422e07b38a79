#include "framework/HistoryItemComparers.h"

#include "framework/HistoryItemBase.h"

#include <string_view>

namespace vantrel::framework {

namespace {

// Both separators rank below every other byte, so the byte-wise order equals a segment-by-segment
// order in which a folder precedes its children. They rank apart, so different names never tie.
int Rank(unsigned char c) {
    if (c == '/') {
        return 0;
    }
    if (c == '\\') {
        return 1;
    }
    return c + 2;
}

int ComparePathNames(std::string_view a, std::string_view b) {
    const std::size_t length = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i) {
        const int left = Rank(static_cast<unsigned char>(a[i]));
        const int right = Rank(static_cast<unsigned char>(b[i]));
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

// Absent items first; returns true (with `result` set) when at least one is absent.
bool CompareAbsent(const HistoryItemBase* a, const HistoryItemBase* b, int& result) {
    if (a && b) {
        return false;
    }
    result = (a == b) ? 0 : (a ? 1 : -1);
    return true;
}

} // namespace

const HistoryItemPrimaryComparer HistoryItemPrimaryComparer::Instance;
const HistoryItemSecondaryComparer HistoryItemSecondaryComparer::Instance;
const HistoryItemTertiaryComparer HistoryItemTertiaryComparer::Instance;

int HistoryItemPrimaryComparer::Compare(const HistoryItemBase* a, const HistoryItemBase* b) const {
    if (a == b) {
        return 0;
    }
    int result = 0;
    if (CompareAbsent(a, b, result)) {
        return result;
    }
    const auto order = a->Id() <=> b->Id();
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int HistoryItemSecondaryComparer::Compare(const HistoryItemBase* a, const HistoryItemBase* b) const {
    int result = 0;
    if (CompareAbsent(a, b, result)) {
        return result;
    }
    return ComparePathNames(a->Name(), b->Name());
}

int HistoryItemTertiaryComparer::Compare(const HistoryItemBase* a, const HistoryItemBase* b) const {
    int result = 0;
    if (CompareAbsent(a, b, result)) {
        return result;
    }
    // Appending the lowest-ranked separator to both names keeps their order, so the folder suffix
    // needs no copy of the names.
    return ComparePathNames(a->Name(), b->Name());
}

const HistoryItemPrimaryComparer& HistoryItemBase::PrimaryComparer() {
    return HistoryItemPrimaryComparer::Instance;
}
const HistoryItemSecondaryComparer& HistoryItemBase::SecondaryComparer() {
    return HistoryItemSecondaryComparer::Instance;
}
const HistoryItemTertiaryComparer& HistoryItemBase::TertiaryComparer() {
    return HistoryItemTertiaryComparer::Instance;
}

} // namespace vantrel::framework
