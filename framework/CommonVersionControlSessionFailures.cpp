// How CommonVersionControlSession turns TFS workspace failures into per-item conflicts.

#include "framework/CommonMigrationEngine.h"
#include "framework/CommonVersionConflictException.h"
#include "framework/CommonVersionControlSession.h"
#include "framework/detail/CompiledPattern.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/TraceManager.h"

#include <array>

namespace vantrel::framework {

namespace {

using toolkit::TraceManager;
namespace Codes = tfs::FailureCodes;

// The two wordings in which the TFS client reports an item whose change conflicts with another.
const std::array<detail::CompiledPattern, 2>& ConflictPatterns() {
    // The entry order is part of the contract: m_provenPattern stores an index into this array,
    // and TryGetConflictItem finds the other entry as 1 - first, which works for exactly two
    // patterns. The static local is built on the first call and shared by later ones.
    static const std::array<detail::CompiledPattern, 2> patterns{
        detail::CompiledPattern(R"(^The item '?(?<item>\$/[^:]+?)'? (?:already has|has) a pending )", true),
        detail::CompiledPattern(R"(^The item '?(?<item>\$/[^:]+?)'? changed in changeset \d+ after )", true),
    };
    return patterns;
}

// A change below a folder whose rename is pending cannot be pended until that rename is undone.
constexpr std::string_view RenameConflictPattern =
    R"(^The item '?(?<item>\$/[^:]+?)'? cannot be changed: a parent folder has a pending rename)";

// The text cut from a matched item, a sentence's full stop taken into the path.
constexpr std::string_view ConflictItemTrailer = ".";

// Failures that are conflicts of one item (set A), paths the target cannot hold (set B), and the
// single codes of a missing item (C), a change already pending (D) and a missing local file (E).
constexpr std::array<std::string_view, 5> ItemConflictCodes{
    Codes::VersionConflict, Codes::PendingDeleteConflict, Codes::PendingChild,
    Codes::TeamProjectPendingChange, Codes::ItemExists};
constexpr std::array<std::string_view, 4> BadPathCodes{Codes::PathTooLong, Codes::InvalidPathCharacter,
                                                       Codes::InvalidPathSegment, Codes::ReservedName};
constexpr std::string_view NotFoundCode = Codes::ItemNotFound;
constexpr std::string_view AlreadyPendingCode = Codes::ChangeAlreadyPending;
constexpr std::string_view LocalMissingCode = Codes::LocalItemMissing;

// Message texts that mark a conflict, and a harmless answer.
constexpr std::string_view ConflictText = "conflict";
// Tested after ConflictText, so a message holding both texts counts as a conflict.
constexpr std::string_view HarmlessText = "is already up to date";

template <std::size_t N> bool IsOneOf(const std::string& code, const std::array<std::string_view, N>& codes) {
    for (std::string_view candidate : codes) {
        if (code == candidate) {
            return true;
        }
    }
    return false;
}

// Either code only says that something is missing; NonFatalError then decides by the request type
// whether that matters.
bool IsNotFound(const std::string& code) {
    return code == NotFoundCode || code == Codes::BranchSourceNotFound;
}

} // namespace

// Writes item only on a match; on false the caller's string is unchanged.
bool CommonVersionControlSession::TryGetConflictItem(std::string_view message, std::string& item) {
    const auto& patterns = ConflictPatterns();
    // Both wordings are always tried; the one that matched first in this session goes first.
    const int proven = m_provenPattern.load();
    // With proven at -1 the order is 0, 1; with proven at 1, first is 1 and the second round tries
    // 1 - 1 = 0.
    const int first = proven < 0 ? 0 : proven;
    for (int round = 0; round < 2; ++round) {
        const int index = round == 0 ? first : 1 - first;
        if (auto match = patterns[index].MatchGroup(message, "item")) {
            // Threads that race here may both store an index. That is harmless, since the index
            // sets only the order of the tries and not their result.
            if (proven < 0) {
                m_provenPattern.store(index);
            }
            std::string text = std::move(*match);
            // Cuts one full stop at most: "$/P/a.c." becomes "$/P/a.c".
            if (text.ends_with(ConflictItemTrailer)) {
                text.resize(text.size() - ConflictItemTrailer.size());
            }
            item = std::move(text);
            return true;
        }
    }
    return false;
}

// Not a pure test: a first match also sets the pattern order for the session through
// TryGetConflictItem.
bool CommonVersionControlSession::IsKnownConflictMessage(std::string_view message) {
    std::string item;
    return TryGetConflictItem(message, item);
}

// Ends in one of three ways: a known wording is thrown as a version conflict, a blocking folder
// rename is replaced in the workspace and the call returns normally, or the base class decides.
void CommonVersionControlSession::Conflict(const void* sender, const tfs::ConflictEventArgs& e) {
    if (IsKnownConflictMessage(e.Message)) {
        throw tfs::VersionControlException(e.Message, Codes::VersionConflict, e.ServerItem);
    }
    const detail::CompiledPattern renameConflict(RenameConflictPattern, true);
    const auto item = renameConflict.MatchGroup(e.Message, "item");
    // The workspace is requested only when the rename wording matched; without one the repair is
    // skipped and the base class takes over.
    tfs::Workspace* workspace = item ? ConflictWorkspace() : nullptr;
    if (workspace) {
        for (const tfs::PendingChange& change : workspace->GetPendingChanges()) {
            const bool renamed = tfs::HasFlag(change.ChangeType, tfs::ChangeType::Rename) ||
                                 tfs::HasFlag(change.ChangeType, tfs::ChangeType::SourceRename);
            // The added slash keeps the match on whole folder names: "$/P/Lib" covers
            // "$/P/Lib/a.c" but neither "$/P/Library/a.c" nor the folder itself. Case is ignored.
            if (!renamed || !core::StartsWithIgnoreCase(*item, change.ServerItem + "/")) {
                continue;
            }
            // The folder's rename becomes a branch and a delete, which the item below can join.
            workspace->Undo(std::vector<tfs::PendingChange>{change});
            // The branch puts the latest content of the old path at the new one and the delete
            // removes the old path, so the pair yields the rename's result. Both need the undo
            // above first, as the rename still holds these paths.
            workspace->PendBranch(change.SourceServerItem, change.ServerItem, tfs::VersionSpec::Latest());
            workspace->PendDelete(change.SourceServerItem);
            MessageLog()->AddMessage(SessionMessageLog::MessageType::Warning,
                                     SessionMessageLog::Phase::Migration, change.ServerItem,
                                     "The rename of " + change.SourceServerItem + " to " + change.ServerItem +
                                         " was pended as a branch and a delete, because " + *item +
                                         " below it could not be changed otherwise.");
            // Stops at the first matching rename, so the loop doesn't go on over a list that the
            // undo has made stale.
            return;
        }
    }
    // Not a conflict this session repairs: the framework's handling decides.
    toolkit::VersionControlSession::Conflict(sender, e);
}

// The checks run from specific to general, and the first that applies wins. A plain return ignores
// the failure, a CommonVersionConflictException makes it a conflict of one item, and what no check
// settles goes to the base class.
void CommonVersionControlSession::NonFatalError(const void* sender, const tfs::ExceptionEventArgs& e) {
    if (e.Exception) {
        std::rethrow_exception(e.Exception);
    }
    if (!e.Failure) {
        toolkit::VersionControlSession::NonFatalError(sender, e);
        return;
    }
    const tfs::Failure& failure = *e.Failure;
    // Traced before the severity test, so failures below Error, which are otherwise ignored, still
    // leave a line.
    TraceManager::TraceError((failure.Code.empty() ? std::string("(no code)") : failure.Code) + " - " +
                             failure.Message);
    if (failure.Severity != tfs::SeverityType::Error) {
        return;
    }
    const std::string& code = failure.Code;
    if (IsOneOf(code, ItemConflictCodes)) {
        throw CommonVersionConflictException(e, failure.Message);
    }
    // With m_dropLongPaths off, a bad path code falls through to the message checks and, if none
    // match, to the base class.
    if (IsOneOf(code, BadPathCodes) && m_dropLongPaths) {
        MessageLog()->AddMessage(
            SessionMessageLog::MessageType::Error, SessionMessageLog::Phase::Migration, failure.ServerItem,
            "The path cannot be created in TFS and is dropped (DropLongPaths): " + failure.Message);
        throw CommonVersionConflictException(e, failure.Message);
    }
    if (IsNotFound(code)) {
        // A break leaves only the switch: the failure still passes the checks below.
        switch (failure.RequestType) {
        case tfs::RequestType::Branch:
            if (m_changeToAddOnBranchSourceNotFound) {
                throw CommonVersionConflictException(e, failure.Message);
            }
            break;
        // The item to delete is already absent, so the wanted state is reached.
        case tfs::RequestType::Delete:
            return;
        case tfs::RequestType::None:
            if (m_skipLabelFailures) {
                std::string what = "A label could not be applied to this item and was skipped";
                // Engine or current group may be null; the general wording then stays. A group
                // without actions supplies its name instead of a label.
                if (auto engine = MigrationEngine()) {
                    if (auto group = engine->CurrentChangeGroup()) {
                        const std::string label =
                            group->Actions().empty() ? group->Name() : group->Actions().front()->Label();
                        what = "The label " + label + " could not be applied to this item and was skipped";
                    }
                }
                MessageLog()->AddMessage(SessionMessageLog::MessageType::Error,
                                         SessionMessageLog::Phase::Migration, failure.ServerItem,
                                         what + ": " + failure.Message);
                return;
            }
            break;
        default:
            break;
        }
    }
    if (code == AlreadyPendingCode) {
        tfs::Workspace* workspace = ConflictWorkspace();
        if (workspace && failure.RequestType == tfs::RequestType::Delete) {
            // RecursionType::None restricts the query to the item itself, so deletes pending below
            // a folder don't count as its own.
            const auto pending = workspace->GetPendingChanges(failure.ServerItem, tfs::RecursionType::None);
            if (pending.size() == 1 && pending.front().IsDelete()) {
                return; // the delete is pended already
            }
        }
        // Reached for other request types, without a workspace, or when the pending change isn't a
        // single delete.
        throw CommonVersionConflictException(e, failure.Message);
    }
    if (code == LocalMissingCode && failure.RequestType == tfs::RequestType::Delete) {
        return;
    }
    // The search is case-sensitive and ignores the failure code, so it catches conflicts reported
    // under codes not listed above.
    if (IsKnownConflictMessage(failure.Message) || failure.Message.find(ConflictText) != std::string::npos) {
        throw CommonVersionConflictException(e, failure.Message);
    }
    if (failure.Message.find(HarmlessText) != std::string::npos) {
        return;
    }
    toolkit::VersionControlSession::NonFatalError(sender, e);
}

} // namespace vantrel::framework
