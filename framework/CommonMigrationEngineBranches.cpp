// Branches, merges and undeletes of the migration engine, the versions they start from, and the
// contexts that carry the engine's label work.

#include "framework/CommonMigrationEngine.h"

#include "framework/CommonVersionControlSession.h"
#include "framework/ResourceStrings.h"
#include "framework/SessionMessageLog.h"
#include "framework/detail/LabelBatch.h"
#include "framework/detail/MessagePattern.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/BatchingContext2010.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <charconv>

namespace vantrel::framework {

using toolkit::TraceManager;
using toolkit::VersionControlMigrationException;

namespace {

// A whole positive changeset number.
std::optional<int> ParsePositive(const std::string& text) {
    int value = 0;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

toolkit::TfsMigrationItem* AsTfsItem(const std::shared_ptr<toolkit::IMigrationItem>& item) {
    return dynamic_cast<toolkit::TfsMigrationItem*>(item.get());
}

} // namespace

std::string CommonMigrationEngine::LookupRecordedChangeset(const std::string& sourceChangeId) {
    return LookupRecordedChangeset(Manager().SessionId(), sourceChangeId);
}

std::string CommonMigrationEngine::LookupRecordedChangeset(const std::string& first,
                                                           const std::string& sourceChangeId) {
    if (sourceChangeId.empty()) {
        return {};
    }
    return m_history.LookupTfsChangeset(
        first, sourceChangeId,
        [this](const std::string& f, const std::string& id, std::string& result) {
            return OnGetChangeIdFromConversionHistoryFailure(f, id, result);
        },
        ConversionHistory::Unrecorded::Empty);
}

void CommonMigrationEngine::LogItemError(const toolkit::IMigrationAction* action, const std::string& item,
                                         const std::string& text) {
    LogItemMessage(static_cast<int>(SessionMessageLog::MessageType::Error), action, item, text);
}

void CommonMigrationEngine::LogItemWarning(const toolkit::IMigrationAction* action, const std::string& item,
                                           const std::string& text) {
    LogItemMessage(static_cast<int>(SessionMessageLog::MessageType::Warning), action, item, text);
}

void CommonMigrationEngine::LogItemMessage(int type, const toolkit::IMigrationAction* action,
                                           const std::string& item, const std::string& text) {
    std::string where;
    if (m_currentChangeGroup) {
        where = DescribeGroup(*m_currentChangeGroup);
    }
    if (action) {
        where += (where.empty() ? "" : ", ") + DescribeAction(*action);
    }
    const std::string message = where.empty() ? text : where + ": " + text;
    TraceManager::TraceWarning(item + ": " + message);
    auto log = m_messageLog;
    if (!log) {
        if (auto* common = dynamic_cast<CommonVersionControlSession*>(&Session())) {
            log = common->MessageLog();
        }
    }
    if (log) {
        log->AddMessage(static_cast<SessionMessageLog::MessageType>(type),
                        SessionMessageLog::Phase::Migration, item, message);
    }
}

void CommonMigrationEngine::Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const std::string target = TargetPathOf(action);
    if (!action.TargetSourceItem()) {
        if (m_changeToAddOnBranchSourceNotFound) {
            const bool folder = action.GetItemType() == toolkit::ItemType::Folder;
            const auto subtree =
                folder && action.Recursive() ? BranchedSubtree(action, target) : std::nullopt;
            LogItemError(&action, target,
                         "The branch source of " + target + " is not in TFS; the item" +
                             (subtree ? " and the " + std::to_string(subtree->size()) + " items below it are"
                                      : std::string(" is")) +
                             " added instead (ChangeToAddOnBranchSourceNotFound).");
            Add(action, context);
            if (subtree) {
                // A folder alone would lose what the branch brings below it.
                for (const auto& item : *subtree) {
                    context.PendAdd(item.TargetPath, item.Content,
                                    !item.Content || item.Content->IsDirectory());
                }
            }
            return;
        }
        throw VersionControlMigrationException(
            detail::FormatPattern(ResourceStrings::BranchParentVersionNotFound(), {target, action.Version()}),
            false);
    }
    const std::string source = TargetSourcePathOf(action);
    const auto changeset = ParsePositive(LookupRecordedChangeset(action.Version()));
    if (!changeset) {
        throw VersionControlMigrationException(
            detail::FormatPattern(ResourceStrings::BranchParentVersionNotFound(), {source, action.Version()}),
            false);
    }
    const bool folder = action.GetItemType() == toolkit::ItemType::Folder ||
                        (action.TargetTargetItem() && action.TargetTargetItem()->IsDirectory());
    context.PendBranch(source, target, *changeset, folder, action.Recursive(), action.SourceItem());
}

void CommonMigrationEngine::Merge(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const std::string target = TargetPathOf(action);
    if (!action.TargetSourceItem()) {
        // Nothing to merge from in TFS: the merge is left out, as the merge rule has it, but never
        // without a word, since the target's merge history then differs from the source's.
        LogItemWarning(&action, target,
                       "The merge into " + target + " from version " + action.Version() +
                           " is dropped: its source is not in TFS; the target records no merge.");
        action.SetState(toolkit::ActionState::NoWorkspaceMapping);
        return;
    }
    const std::string source = TargetSourcePathOf(action);
    const auto recursion = action.Recursive() ? tfs::RecursionType::Full : tfs::RecursionType::None;
    const auto from = ParsePositive(LookupRecordedChangeset(action.Version()));
    if (!from) {
        throw VersionControlMigrationException(
            detail::FormatPattern(ResourceStrings::MergeVersionNotFound(), {source, action.Version()}),
            false);
    }
    const std::string toVersion =
        action.MergeVersionTo().empty() ? action.Version() : action.MergeVersionTo();
    const auto to = ParsePositive(LookupRecordedChangeset(toVersion));
    if (!to) {
        throw VersionControlMigrationException(
            detail::FormatPattern(ResourceStrings::MergeVersionNotFound(), {source, toVersion}), false);
    }
    try {
        toolkit::TfsUtil::GetLocalPathForServerItem(context.Workspace(), target);
    } catch (const tfs::MappingNotFoundException&) {
        LogItemWarning(&action, target,
                       "The merge into " + target +
                           " is dropped: no working folder of the workspace maps it.");
        action.SetState(toolkit::ActionState::NoWorkspaceMapping);
        return;
    }
    context.PendMerge(source, target, recursion, *from, *to, action.SourceItem());
}

void CommonMigrationEngine::Undelete(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    if (auto* deleted = AsTfsItem(action.TargetSourceItem());
        deleted && deleted->Changeset() == toolkit::TfsMigrationItem::UnknownChangeset) {
        try {
            const auto items = TargetServer().GetItems(deleted->ServerPath(), tfs::VersionSpec::Latest(),
                                                       tfs::RecursionType::None, tfs::DeletedState::Any);
            if (!items.empty() && items.front().ChangesetId > 0) {
                deleted->SetChangeset(items.front().ChangesetId);
            }
        } catch (const std::exception& failure) {
            // Only a hint for the base, which finds the deletion itself.
            TraceManager::TraceVerbose("Looking up the deleted item " + deleted->ServerPath() +
                                       " failed: " + failure.what());
        }
    }
    SourceToTfsMigrationEngine::Undelete(action, context);
}

} // namespace vantrel::framework
