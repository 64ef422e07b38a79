/*
 * Gives each operation kind a fixed name identical to its enumerator, returned as a string literal
 * that the caller must not free.
 */
#include "platform/tfs/Enums.h"

namespace vantrel::tfs {

const char* ToString(OperationType type) {
    switch (type) {
    case OperationType::Get:
        return "Get";
    case OperationType::PendChanges:
        return "PendChanges";
    case OperationType::UndoPendingChanges:
        return "UndoPendingChanges";
    case OperationType::Checkin:
        return "Checkin";
    case OperationType::QueryPendingChanges:
        return "QueryPendingChanges";
    case OperationType::QueryItems:
        return "QueryItems";
    case OperationType::QueryHistory:
        return "QueryHistory";
    case OperationType::QueryChangeset:
        return "QueryChangeset";
    case OperationType::QueryMerges:
        return "QueryMerges";
    case OperationType::Label:
        return "Label";
    case OperationType::QueryLabels:
        return "QueryLabels";
    case OperationType::Unlabel:
        return "Unlabel";
    case OperationType::DeleteLabel:
        return "DeleteLabel";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. The switch has no
    // default label, so compilers that check enum switches can warn when a new kind lacks its
    // case.
    return "Unknown";
}

} // namespace vantrel::tfs
