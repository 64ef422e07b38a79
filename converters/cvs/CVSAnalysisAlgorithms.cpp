/*
 * Builds the migration actions for analysed CVS revisions and adds them to the group the caller
 * passes. Each supported handler validates its arguments, creates an action with a source item
 * (the CVS revision) and a target item (its mapped TFS path), and hands it to the group. Branch
 * and undelete also name the earlier item they start from and its changeset identifier as version.
 * Paths without a mapping yield an action without a target item, not an exception.
 */
#include "converters/cvs/CVSAnalysisAlgorithms.h"

#include "converters/cvs/CVSChangeset.h"
#include "converters/cvs/CVSMappingHelper.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"

#include <stdexcept>

namespace vantrel::converters::cvs {

using framework::CommonItemType;
using toolkit::ChangeAction;
using toolkit::TraceManager;

namespace {

// An item without a changeset gives an empty identifier, which callers pass on as it is.
std::string IdentifierOf(const std::shared_ptr<CVSChangeset>& changeset) {
    return changeset ? changeset->ChangesetIdentifier() : std::string();
}

// Everything that is not a folder counts as a file.
toolkit::ItemType TfsTypeOf(const CVSHistoryItem& item) {
    return item.ItemType() == CommonItemType::Folder ? toolkit::ItemType::Folder : toolkit::ItemType::File;
}

// Accepts a null item, so that the exception text can be built for any call.
[[noreturn]] void NotRecorded(const char* kind, const CVSHistoryItem* item) {
    throw std::logic_error(std::string("CVS records no ") + kind + ", so the analysis never makes one (" +
                           (item ? item->ToString() : std::string("no item")) + ").");
}

} // namespace

CVSAnalysisAlgorithms::CVSAnalysisAlgorithms(CVSVersionControlSession* session) : m_session(session) {
    if (!session) {
        throw std::invalid_argument("CVSAnalysisAlgorithms needs a session (session is null).");
    }
}

toolkit::VersionControlSession* CVSAnalysisAlgorithms::Session() const {
    return m_session;
}

// Tests for a null item and an empty name first, so the mapping lookup only sees items with a
// name.
bool CVSAnalysisAlgorithms::IsItemMapped(const ItemPtr& item) {
    return item && !item->Name().empty() && CVSMappingHelper::FindMapping(item.get(), m_session).has_value();
}

// Dereferences the item unchecked, unlike CreateTargetMigrationItem; the handlers call
// ValidateArguments beforehand. A session without a CVS provider is an error here, because no
// source item can be built without one.
std::shared_ptr<toolkit::IMigrationItem>
CVSAnalysisAlgorithms::CreateSourceMigrationItem(const ItemPtr& item) {
    const CVSProvider* provider = m_session->Provider();
    if (!provider) {
        throw std::invalid_argument("The session " + m_session->Id() + " has no CVS source endpoint.");
    }
    // Uses the effective changeset, whereas the versions set in Branch and Undelete come from
    // Changeset().
    auto source = std::make_shared<CVSMigrationItem>(*provider, item->Name(), item->Revision(),
                                                     IdentifierOf(item->EffectiveChangeset()),
                                                     item->ItemType() == CommonItemType::Folder);
    source->SetLineEndings(item->LineEndings);
    return source;
}

std::shared_ptr<toolkit::IMigrationItem>
CVSAnalysisAlgorithms::CreateTargetMigrationItem(const ItemPtr& item) {
    if (!item) {
        TraceManager::TraceInformation("CVS: no history item, so no target item.");
        return nullptr;
    }
    if (item->Name().empty()) {
        TraceManager::TraceInformation("CVS: a history item without a name has no target item.");
        return nullptr;
    }
    // The same file maps to different targets depending on its branch, so the branch is part of
    // the lookup; an empty branch means the trunk. Both separators are "/".
    const auto path = GetTargetPath(item->Name(), item->Branch(), '/', '/');
    if (!path || path->empty()) {
        TraceManager::TraceInformation("CVS: no folder mapping covers " + item->Name() + " on " +
                                       (item->Branch().empty() ? std::string("the trunk") : item->Branch()) +
                                       "; the action has no target item.");
        return nullptr;
    }
    // The cast gives null when the session's target is another kind of endpoint, and the item is
    // then built with that null.
    auto* endpoint = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(m_session->Target());
    return std::make_shared<toolkit::TfsMigrationItem>(endpoint, *path, m_session,
                                                       toolkit::TfsMigrationItem::UnknownChangeset, 0,
                                                       item->ItemType() == CommonItemType::Folder);
}

// Sets both items but does not add the action to the group, so that a caller such as Undelete can
// still change it first. Item and group must not be null.
std::shared_ptr<toolkit::IMigrationAction>
CVSAnalysisAlgorithms::CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, ChangeAction code) {
    auto action = group->CreateAction(code, TfsTypeOf(*item));
    action->SetSourceItem(CreateSourceMigrationItem(item));
    action->SetTargetTargetItem(CreateTargetMigrationItem(item));
    return action;
}

void CVSAnalysisAlgorithms::Add(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    group->AddAction(CreateMigrationAction(item, group, ChangeAction::Add));
}

void CVSAnalysisAlgorithms::Edit(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    group->AddAction(CreateMigrationAction(item, group, ChangeAction::Edit));
}

void CVSAnalysisAlgorithms::Delete(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    group->AddAction(CreateMigrationAction(item, group, ChangeAction::Delete));
}

// The target source item is the predecessor's path and the target item the path on the new branch.
// For a file branched from the trunk to REL, the first is mapped on the trunk and the second on
// REL.
void CVSAnalysisAlgorithms::Branch(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = group->CreateAction(ChangeAction::Branch, TfsTypeOf(*item));
    action->SetRecursive(item->Recursive());
    action->SetSourceItem(CreateSourceMigrationItem(item));
    const ItemPtr& previous = item->PreviousRevision();
    // Without a predecessor the target source item is null and the version empty; the action is
    // still added.
    action->SetTargetSourceItem(CreateTargetMigrationItem(previous));
    action->SetTargetTargetItem(CreateTargetMigrationItem(item));
    action->SetVersion(previous ? IdentifierOf(previous->Changeset()) : std::string());
    group->AddAction(action);
}

void CVSAnalysisAlgorithms::Undelete(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Undelete);
    ItemPtr source = item->PreviousRevision();
    // Steps back over deleted revisions to the last live one. With 1.1 live, 1.2 deleted and 1.3
    // undeleted, the content is taken from 1.1 and the version is the changeset of 1.1.
    while (source && source->IsDeleted()) {
        source = source->PreviousRevision();
    }
    if (source) {
        action->SetTargetSourceItem(CreateTargetMigrationItem(source));
        action->SetVersion(IdentifierOf(source->Changeset()));
    } else {
        TraceManager::TraceError("CVS: the undelete of " + item->ToString() + " in " +
                                 IdentifierOf(item->Changeset()) +
                                 " has no earlier revision; the file is added instead.");
        // Turns the prepared action into an add, also when earlier revisions exist but all are
        // deleted. Target source item and version stay unset, as an add has nothing to start from.
        action->SetAction(ChangeAction::Add);
    }
    group->AddAction(action);
}

void CVSAnalysisAlgorithms::Label(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = group->CreateAction(ChangeAction::Label, TfsTypeOf(*item));
    action->SetSourceItem(CreateSourceMigrationItem(item));
    action->SetTargetTargetItem(CreateTargetMigrationItem(item));
    const auto changeset = item->Changeset();
    // An item without a changeset takes the group's name as its label.
    action->SetLabel(changeset ? changeset->Name() : group->Name());
    action->SetRecursive(item->Recursive());
    group->AddAction(action);
}

// This and the two handlers below always throw std::logic_error and leave the group untouched.
// They skip ValidateArguments, so a null item is reported as "no item" in the same exception.
void CVSAnalysisAlgorithms::Merge(const ItemPtr& item, const GroupPtr&) {
    NotRecorded("merge", item.get());
}

void CVSAnalysisAlgorithms::Rename(const ItemPtr& item, const GroupPtr&) {
    NotRecorded("rename", item.get());
}

void CVSAnalysisAlgorithms::DeleteLabel(const ItemPtr& item, const GroupPtr&) {
    NotRecorded("label removal", item.get());
}

} // namespace vantrel::converters::cvs
