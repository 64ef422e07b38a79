#pragma once

namespace vantrel::tfs {

// The client's small enumerations, with the numeric values callers store and compare.
enum class ItemType { Any = 0, Folder = 1, File = 2 };
// OneLevel lists the folder itself and its direct children.
enum class RecursionType { None = 0, OneLevel = 1, Full = 2 };
enum class DeletedState { NonDeleted = 0, Deleted = 1, Any = 2 };
// The request a failure belongs to, as NonFatalError reports it.
enum class RequestType {
    None = 0,
    Add = 1,
    Branch = 2,
    Encoding = 3,
    Edit = 4,
    Delete = 5,
    Lock = 6,
    Rename = 7,
    Undelete = 8,
    Merge = 9
};
enum class SeverityType { Error = 0, Warning = 1 };
// Replace: the label holds exactly the items given. Merge: the items given are added or moved to the
// version given; items already labelled stay.
enum class LabelChildOption { Fail = 0, Replace = 1, Merge = 2 };
enum class LabelResultStatus { Created = 0, Updated = 1, Deleted = 2 };
// AlwaysAcceptMine records the merge and keeps the target as it is (no content, no delete).
enum class MergeOptions { None = 0, AlwaysAcceptMine = 1 };
enum class GetOptions { None = 0, Overwrite = 1, GetAll = 2 };
constexpr GetOptions operator|(GetOptions a, GetOptions b) {
    return static_cast<GetOptions>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasOption(GetOptions value, GetOptions option) {
    return (static_cast<int>(value) & static_cast<int>(option)) != 0;
}
// Only AcceptYours (2) is used by the converters; the rest exist for completeness of the value set.
enum class Resolution { None = 0, AcceptMerge = 1, AcceptYours = 2, AcceptTheirs = 3 };
// The operation kinds OperationStarting and OperationFinished report.
enum class OperationType {
    Get,
    PendChanges,
    UndoPendingChanges,
    Checkin,
    QueryPendingChanges,
    QueryItems,
    QueryHistory,
    QueryChangeset,
    QueryMerges,
    Label,
    QueryLabels,
    Unlabel,
    DeleteLabel
};
const char* ToString(OperationType type);

} // namespace vantrel::tfs
