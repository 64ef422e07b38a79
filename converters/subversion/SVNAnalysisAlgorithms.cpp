/*
 * Each handler validates its arguments, builds an action with a source item and a mapped target
 * item, and adds it to the group. Kinds that start from an earlier revision also set the path it
 * had and, except for renames, its version. Target paths come from MapPath, and an unmapped path
 * gives a null item instead of an error. The only state is the session pointer, but RenameUndelete
 * also reads the actions already in the group, so its result depends on the order in which items
 * are handled.
 */
#include "converters/subversion/SVNAnalysisAlgorithms.h"

#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/SVNMappingHelper.h"
#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"

#include <stdexcept>

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using framework::CommonItemType;
using toolkit::ChangeAction;
using toolkit::TraceManager;

namespace {

// Only the length of keep counts: it is the shortest result allowed. With "/" the text "/trunk//"
// becomes "/trunk" and "/" stays; with "$/" the root "$/" keeps its slash.
std::string_view WithoutTrailingSeparators(std::string_view text, std::string_view keep) {
    while (text.size() > keep.size() && (text.back() == '/')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

SVNAnalysisAlgorithms::SVNAnalysisAlgorithms(SVNVersionControlSession* session) : m_session(session) {
    if (!session) {
        throw std::invalid_argument("SVNAnalysisAlgorithms needs a session (session is null).");
    }
}

toolkit::VersionControlSession* SVNAnalysisAlgorithms::Session() const {
    return m_session;
}

// A null changeset gives an empty identifier, so an action can carry an empty version.
std::string SVNAnalysisAlgorithms::IdentifierOf(const std::shared_ptr<SVNChangeset>& changeset) {
    return changeset ? changeset->ChangesetIdentifier() : std::string();
}

// With "/trunk/" mapped to "$/Proj/", the path "/trunk/src/a.c" leaves "src/a.c" and gives
// "$/Proj/src/a.c". With the target "$/" it gives "$/src/a.c", because that root already ends in
// the separator. The path of the source itself gives the bare target.
std::optional<std::string> SVNAnalysisAlgorithms::MapPath(std::string_view path) const {
    if (path.empty()) {
        return std::nullopt;
    }
    const auto mapping = SVNMappingHelper::FindMapping(path, m_session);
    if (!mapping) {
        return std::nullopt;
    }
    const std::string_view source = WithoutTrailingSeparators(mapping->Source, "/");
    // The length test is needed because substr throws when its start lies past the end.
    std::string_view relative =
        path.size() >= source.size() ? path.substr(source.size()) : std::string_view();
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    while (!relative.empty() && relative.back() == '/') {
        relative.remove_suffix(1);
    }
    std::string target(WithoutTrailingSeparators(mapping->Target, "$/"));
    if (!relative.empty()) {
        if (target.empty() || target.back() != '/') {
            target += '/';
        }
        target += relative;
    }
    return target;
}

// Uses the same lookup as MapPath, so an item that passes here also gets a target path.
bool SVNAnalysisAlgorithms::IsItemMapped(const ItemPtr& item) {
    return item && !item->Name().empty() &&
           SVNMappingHelper::FindMapping(item->Name(), m_session).has_value();
}

std::shared_ptr<toolkit::IMigrationItem>
SVNAnalysisAlgorithms::CreateSourceMigrationItem(const ItemPtr& item) {
    // Without a provider the server name is left empty. The item is used unchecked, so callers
    // must validate it first.
    SVNProvider* provider = m_session->Provider();
    auto source = std::make_shared<SVNMigrationItem>(
        provider ? provider->Server() : std::string(), item->Name(), item->Revision(),
        IdentifierOf(item->EffectiveChangeset()), item->ItemType() == CommonItemType::Folder, m_session);
    return source;
}

// Callers store the null result in the action as it is; the trace line is what tells that the path
// was unmapped.
std::shared_ptr<toolkit::IMigrationItem> SVNAnalysisAlgorithms::TfsItemOf(const std::string& path,
                                                                          bool folder) const {
    const auto target = MapPath(path);
    if (!target || target->empty()) {
        TraceManager::TraceInformation("No folder mapping covers the Subversion path " + path +
                                       "; the action has no target.");
        return nullptr;
    }
    // The cast gives null when the session's target is another kind of endpoint, and the item is
    // then made with a null endpoint.
    auto* endpoint = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(m_session->Target());
    return std::make_shared<toolkit::TfsMigrationItem>(
        endpoint, *target, m_session, toolkit::TfsMigrationItem::UnknownChangeset, 0, folder);
}

std::shared_ptr<toolkit::IMigrationItem>
SVNAnalysisAlgorithms::CreateTargetMigrationItem(const ItemPtr& item) {
    if (!item || item->Name().empty()) {
        TraceManager::TraceInformation("A history item without a name has no target.");
        return nullptr;
    }
    return TfsItemOf(item->Name(), item->ItemType() == CommonItemType::Folder);
}

std::shared_ptr<toolkit::IMigrationAction>
SVNAnalysisAlgorithms::CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, ChangeAction code) {
    auto action =
        group->CreateAction(code, item->ItemType() == CommonItemType::Folder ? toolkit::ItemType::Folder
                                                                             : toolkit::ItemType::File);
    action->SetRecursive(item->Recursive());
    action->SetSourceItem(CreateSourceMigrationItem(item));
    action->SetTargetTargetItem(CreateTargetMigrationItem(item));
    return action;
}

void SVNAnalysisAlgorithms::AddSimple(const ItemPtr& item, const GroupPtr& group, ChangeAction code) {
    ValidateArguments(item, group);
    group->AddAction(CreateMigrationAction(item, group, code));
}

void SVNAnalysisAlgorithms::Add(const ItemPtr& item, const GroupPtr& group) {
    AddSimple(item, group, ChangeAction::Add);
}

void SVNAnalysisAlgorithms::Edit(const ItemPtr& item, const GroupPtr& group) {
    AddSimple(item, group, ChangeAction::Edit);
}

void SVNAnalysisAlgorithms::Delete(const ItemPtr& item, const GroupPtr& group) {
    AddSimple(item, group, ChangeAction::Delete);
}

// Without a previous revision the action is still added, but has no source path on the target
// side. The old path takes its kind, file or folder, from the new item.
void SVNAnalysisAlgorithms::Rename(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Rename);
    if (const auto& previous = item->PreviousRevision()) {
        action->SetTargetSourceItem(TfsItemOf(previous->Name(), item->ItemType() == CommonItemType::Folder));
    }
    group->AddAction(action);
}

void SVNAnalysisAlgorithms::Undelete(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    const auto& previous = item->PreviousRevision();
    // An undelete has to name what it brings back, so without an earlier revision the item goes in
    // as an add and the error is traced.
    if (!previous) {
        TraceManager::TraceError("The undelete of " + item->ToString() + " in " +
                                 IdentifierOf(item->Changeset()) +
                                 " names no earlier revision; the item is added instead.");
        group->AddAction(CreateMigrationAction(item, group, ChangeAction::Add));
        return;
    }
    auto action = CreateMigrationAction(item, group, ChangeAction::Undelete);
    action->SetTargetSourceItem(TfsItemOf(previous->Name(), item->ItemType() == CommonItemType::Folder));
    action->SetVersion(IdentifierOf(previous->EffectiveChangeset()));
    group->AddAction(action);
}

void SVNAnalysisAlgorithms::Branch(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Branch);
    if (const auto& previous = item->PreviousRevision()) {
        action->SetTargetSourceItem(TfsItemOf(previous->Name(), item->ItemType() == CommonItemType::Folder));
        // The version comes from Changeset here and in Merge, but from EffectiveChangeset in the
        // undelete handlers; keep the two apart when sharing code.
        action->SetVersion(IdentifierOf(previous->Changeset()));
    }
    group->AddAction(action);
}

void SVNAnalysisAlgorithms::Merge(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Merge);
    // A merge records what came from where; it is never recursive, also for a folder.
    action->SetRecursive(false);
    if (const auto& previous = item->PreviousRevision()) {
        action->SetTargetSourceItem(TfsItemOf(previous->Name(), item->ItemType() == CommonItemType::Folder));
        action->SetVersion(IdentifierOf(previous->Changeset()));
        // Reads back the version set just before, so the order matters. Both ends of the merged
        // range are then the same changeset.
        action->SetMergeVersionTo(action->Version());
    }
    group->AddAction(action);
}

void SVNAnalysisAlgorithms::Label(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::Label);
    const auto changeset = item->Changeset();
    // The changeset's name is the label; the group's name stands in when the item has no
    // changeset.
    action->SetLabel(changeset ? changeset->Name() : group->Name());
    group->AddAction(action);
}

void SVNAnalysisAlgorithms::DeleteLabel(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = CreateMigrationAction(item, group, ChangeAction::DeleteLabel);
    const auto changeset = item->Changeset();
    action->SetLabel(changeset ? changeset->Name() : group->Name());
    group->AddAction(action);
}

void SVNAnalysisAlgorithms::RenameUndelete(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    const auto& previous = item->PreviousRevision();
    // With no earlier revision, or one outside the mappings, there is nothing on the target to
    // bring back, so the item is added.
    if (!previous || !SVNMappingHelper::FindMapping(previous->Name(), m_session)) {
        Add(item, group);
        return;
    }
    const bool folder = item->ItemType() == CommonItemType::Folder;
    auto source = TfsItemOf(previous->Name(), folder);
    const auto* sourceItem = dynamic_cast<const toolkit::TfsMigrationItem*>(source.get());
    bool insideUndelete = false;
    // If the group already undeletes "$/P/old", an item that was "$/P/old/a.c" returns with that
    // folder and only needs a rename. Only actions added before this one are seen, so the folder's
    // undelete must be handled first.
    for (const auto& action : group->Actions()) {
        const auto* undeleted =
            dynamic_cast<const toolkit::TfsMigrationItem*>(action->TargetSourceItem().get());
        if (action->Action() == ChangeAction::Undelete && undeleted && sourceItem &&
            tfs::VersionControlPath::IsSubItem(sourceItem->ServerPath(), undeleted->ServerPath())) {
            insideUndelete = true;
            break;
        }
    }
    auto action =
        CreateMigrationAction(item, group, insideUndelete ? ChangeAction::Rename : ChangeAction::Undelete);
    action->SetTargetSourceItem(std::move(source));
    // A rename works on what the folder's undelete has just brought back, so only the undelete
    // names a version.
    if (!insideUndelete) {
        action->SetVersion(IdentifierOf(previous->EffectiveChangeset()));
    }
    group->AddAction(action);
}

// The three externals handlers differ from a plain add only in the action code; source and target
// are built the same way.
void SVNAnalysisAlgorithms::AddExternalsFile(const ItemPtr& item, const GroupPtr& group) {
    AddSimple(item, group, ExternalsFileAdded);
}

void SVNAnalysisAlgorithms::EditExternalsFile(const ItemPtr& item, const GroupPtr& group) {
    AddSimple(item, group, ExternalsFileChanged);
}

void SVNAnalysisAlgorithms::DeleteExternalsFile(const ItemPtr& item, const GroupPtr& group) {
    AddSimple(item, group, ExternalsFileDeleted);
}

} // namespace vantrel::converters::subversion
