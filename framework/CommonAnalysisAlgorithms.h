#pragma once

#include "framework/HistoryItemBase.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/IMigrationAction.h"
#include "platform/toolkit/IMigrationItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::framework {

// The text form of a history item in messages: its path, revision and change-kind bits.
std::string DescribeHistoryItem(const HistoryItemBase& item);
// Raises the unknown-change-type failure for the item (std::invalid_argument for null).
[[noreturn]] void ThrowUnhandledChange(const HistoryItemBase* item);
// The TFS path of a source path under the session's deepest folder mapping (of the branch, when
// one is given), or nullopt when no mapping covers it. See CommonAnalysisAlgorithms::GetTargetPath.
std::optional<std::string> TargetPathOf(toolkit::VersionControlSession* session, std::string_view sourcePath,
                                        const std::optional<std::string>& branch, char sourceSeparator,
                                        char targetSeparator);

// The base of a converter's change-action algorithms: one handler per change kind, and one per
// combination of kinds, each turning one history item into migration actions of a change group.
// The single kinds are the converter's; every combination calls them (through the virtual
// operations, so an override takes effect inside each combination) in a fixed order.
template <class TItem> class CommonAnalysisAlgorithms {
public:
    using ItemPtr = std::shared_ptr<TItem>;
    using GroupPtr = std::shared_ptr<toolkit::ChangeGrouping>;
    using ChangeHandler = std::function<void(const ItemPtr&, const GroupPtr&)>;

    virtual ~CommonAnalysisAlgorithms() = default;

    // A kind no handler is registered for: VersionControlMigrationException.
    virtual void Unhandled(const ItemPtr& item, const GroupPtr& group) { ThrowUnhandledChange(item.get()); }
    virtual void None(const ItemPtr& item, const GroupPtr& group) {}

    virtual void Merge(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Undelete(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Delete(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Edit(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Add(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Rename(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Branch(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void Label(const ItemPtr& item, const GroupPtr& group) = 0;
    virtual void DeleteLabel(const ItemPtr& item, const GroupPtr& group) = 0;

    virtual void DeleteUndelete(const ItemPtr& item, const GroupPtr& group) {
        Undelete(item, group);
        Delete(item, group);
    }
    virtual void EditUndelete(const ItemPtr& item, const GroupPtr& group) {
        Undelete(item, group);
        Edit(item, group);
    }
    virtual void EditUndeleteMerge(const ItemPtr& item, const GroupPtr& group) {
        MergeUndelete(item, group);
        Edit(item, group);
    }
    virtual void BranchMerge(const ItemPtr& item, const GroupPtr& group) {
        Branch(item, group);
        Merge(item, group);
    }
    virtual void RenameEdit(const ItemPtr& item, const GroupPtr& group) {
        Rename(item, group);
        Edit(item, group);
    }
    virtual void RenameDeleteMerge(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        Rename(item, group);
        Delete(item, group);
    }
    virtual void RenameMerge(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        Rename(item, group);
    }
    virtual void RenameEditMerge(const ItemPtr& item, const GroupPtr& group) {
        RenameMerge(item, group);
        Edit(item, group);
    }
    // Only the converters whose sources can bring a deleted item back under a new name have it.
    virtual void RenameUndelete(const ItemPtr& item, const GroupPtr& group) {
        throw std::logic_error("This converter does not bring back deleted items under a new name (" +
                               (item ? DescribeHistoryItem(*item) : std::string("no item")) + ").");
    }
    virtual void RenameUndeleteMerge(const ItemPtr& item, const GroupPtr& group) {
        RenameUndelete(item, group);
        Merge(item, group);
    }
    virtual void RenameEditUndeleteMerge(const ItemPtr& item, const GroupPtr& group) {
        RenameUndelete(item, group);
        Merge(item, group);
        Edit(item, group);
    }
    virtual void MergeUndelete(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        Undelete(item, group);
    }
    virtual void MergeDelete(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        Delete(item, group);
    }
    virtual void BranchEdit(const ItemPtr& item, const GroupPtr& group) {
        Branch(item, group);
        Edit(item, group);
    }
    virtual void BranchDelete(const ItemPtr& item, const GroupPtr& group) {
        Branch(item, group);
        Delete(item, group);
    }
    virtual void BranchMergeDelete(const ItemPtr& item, const GroupPtr& group) {
        BranchMerge(item, group);
        Delete(item, group);
    }
    virtual void BranchMergeEdit(const ItemPtr& item, const GroupPtr& group) {
        BranchMerge(item, group);
        Edit(item, group);
    }
    virtual void MergeDeleteUndelete(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        DeleteUndelete(item, group);
    }
    virtual void RenameDeleteUndelete(const ItemPtr& item, const GroupPtr& group) {
        Undelete(item, group);
        RenameDelete(item, group);
    }
    virtual void RenameDeleteUndeleteMerge(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        Undelete(item, group);
        RenameDelete(item, group);
    }
    virtual void RenameEditUndelete(const ItemPtr& item, const GroupPtr& group) {
        RenameUndelete(item, group);
        Edit(item, group);
    }
    virtual void MergeEditUndelete(const ItemPtr& item, const GroupPtr& group) {
        MergeUndelete(item, group);
        Edit(item, group);
    }
    virtual void MergeEdit(const ItemPtr& item, const GroupPtr& group) {
        Merge(item, group);
        Edit(item, group);
    }
    virtual void RenameDelete(const ItemPtr& item, const GroupPtr& group) {
        Rename(item, group);
        Delete(item, group);
    }

    // The TFS path of a source path: the deepest folder mapping's target followed by the rest of
    // the path below the mapping's source, with the separators turned into the target's. A null
    // branch looks among the plain mappings, a branch among that branch's mappings. Nullopt when
    // no mapping covers the path.
    std::optional<std::string> GetTargetPath(std::string_view sourcePath,
                                             const std::optional<std::string>& branch, char sourceSeparator,
                                             char targetSeparator) const {
        return TargetPathOf(Session(), sourcePath, branch, sourceSeparator, targetSeparator);
    }

protected:
    virtual ItemPtr GetPreviousRevision(const ItemPtr& item) = 0;
    virtual bool IsItemMapped(const ItemPtr& item) = 0;
    virtual std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) = 0;
    virtual std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) = 0;
    // A new action of the kind for the item, made by the group, with item type, source item and
    // target item filled in; the caller adds it to the group.
    virtual std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction action) = 0;
    virtual toolkit::VersionControlSession* Session() const = 0;

    static void ValidateArguments(const ItemPtr& item, const GroupPtr& group) {
        if (!item) {
            throw std::invalid_argument("item must not be null");
        }
        if (!group) {
            throw std::invalid_argument("group must not be null");
        }
    }
};

} // namespace vantrel::framework
