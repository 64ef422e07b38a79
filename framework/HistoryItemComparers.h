#pragma once

#include <memory>

namespace vantrel::framework {

class HistoryItemBase;

// The three orders of history items. Each has one shared instance and can be handed to a sort or
// a sorted container directly (it takes items by pointer or shared_ptr). All are strict weak
// orders; an absent item sorts before every present one.

// Identity order by Id: for sorted maps keyed by items.
class HistoryItemPrimaryComparer {
public:
    static const HistoryItemPrimaryComparer Instance;

    int Compare(const HistoryItemBase* a, const HistoryItemBase* b) const;
    template <class P> bool operator()(const P& a, const P& b) const {
        return Compare(std::to_address(a), std::to_address(b)) < 0;
    }
};

// By Name, ordinal and segment by segment with the separators ('/' and '\') below every other
// character, so that a folder sorts right before its own contents: "/a" < "/a/x" < "/a-b". The
// order never depends on the process locale.
class HistoryItemSecondaryComparer {
public:
    static const HistoryItemSecondaryComparer Instance;

    int Compare(const HistoryItemBase* a, const HistoryItemBase* b) const;
    template <class P> bool operator()(const P& a, const P& b) const {
        return Compare(std::to_address(a), std::to_address(b)) < 0;
    }
};

// By Name as if each name ended in a separator, so a folder path sorts as its own contents
// would. With the separators lowest (see the secondary order) that suffix changes no result, so
// this order equals the secondary one; it stays a class of its own because callers that need
// folder contents to follow their folder (binary searches over folder contents) name it.
class HistoryItemTertiaryComparer {
public:
    static const HistoryItemTertiaryComparer Instance;

    int Compare(const HistoryItemBase* a, const HistoryItemBase* b) const;
    template <class P> bool operator()(const P& a, const P& b) const {
        return Compare(std::to_address(a), std::to_address(b)) < 0;
    }
};

} // namespace vantrel::framework
