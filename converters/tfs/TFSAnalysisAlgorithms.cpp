#include "converters/tfs/TFSAnalysisAlgorithms.h"

#include "converters/tfs/TFSChangeset.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSSourceAnalysisAlgorithms.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "framework/SessionMessageLog.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::converters::tfs {

namespace {

using toolkit::ChangeAction;
using ToolkitOperation = void (toolkit::TfsAnalysisAlgorithms::*)(const vantrel::tfs::Change&,
                                                                  toolkit::ChangeGrouping&);

std::string PathOf(const std::shared_ptr<toolkit::IMigrationItem>& item) {
    const auto* tfsItem = dynamic_cast<const toolkit::TfsMigrationItem*>(item.get());
    return tfsItem ? tfsItem->ServerPath() : std::string();
}

} // namespace

TFSAnalysisAlgorithms::TFSAnalysisAlgorithms(TFSVersionControlSession& session,
                                             toolkit::TFSServerVersion serverVersion)
    : m_session(session), m_serverVersion(serverVersion),
      m_toolkit(std::make_unique<TFSSourceAnalysisAlgorithms>(session, *this)) {}

TFSAnalysisAlgorithms::~TFSAnalysisAlgorithms() = default;

toolkit::VersionControlSession* TFSAnalysisAlgorithms::Session() const {
    return &m_session;
}

int TFSAnalysisAlgorithms::Changeset(const TFSHistoryItem& item) {
    const auto effective = item.EffectiveChangeset();
    return effective ? effective->ChangesetId() : item.Item().ChangesetId;
}

// --- handed to the framework's TFS change handling ---

#define VANTREL_TFS_FORWARD(Name)                                                                            \
    void TFSAnalysisAlgorithms::Name(const ItemPtr& item, const GroupPtr& group) {                           \
        ValidateArguments(item, group);                                                                      \
        if (item->Change()) {                                                                                \
            m_toolkit->Name(*item->Change(), *group);                                                        \
        }                                                                                                    \
    }
VANTREL_TFS_FORWARD(Add)
VANTREL_TFS_FORWARD(Edit)
VANTREL_TFS_FORWARD(Delete)
VANTREL_TFS_FORWARD(Rename)
VANTREL_TFS_FORWARD(Undelete)
VANTREL_TFS_FORWARD(RenameUndelete)
VANTREL_TFS_FORWARD(RenameDelete)
VANTREL_TFS_FORWARD(RenameDeleteUndelete)
VANTREL_TFS_FORWARD(RenameDeleteUndeleteMerge)
#undef VANTREL_TFS_FORWARD

// --- built here ---

void TFSAnalysisAlgorithms::Branch(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto target = CreateTargetMigrationItem(item);
    if (!target) {
        return;
    }
    const auto previous = GetPreviousRevision(item);
    auto targetSource = previous ? CreateTargetMigrationItem(previous) : nullptr;
    const bool folder = item->Item().IsFolder();
    const auto type = folder ? toolkit::ItemType::Folder : toolkit::ItemType::File;
    if (!targetSource) {
        const std::string source = previous ? previous->Name() : std::string("(unknown)");
        const std::string text = "The branch source " + source + " of " + item->Name() + " (session " +
                                 m_session.Id() + ") lies outside the mappings";
        if (!m_session.ChangeToAddOnBranchSourceNotFound()) {
            throw toolkit::MigrationException(text + ".");
        }
        toolkit::TraceManager::TraceWarning(text + "; it is migrated as an add.");
        if (const auto log = m_session.MessageLog()) {
            log->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                            framework::SessionMessageLog::Phase::Analysis, item->Name(),
                            "Changeset " + std::to_string(item->Item().ChangesetId) + ": " + text +
                                "; it is migrated as an add, without its branch record.");
        }
        auto action = group->CreateAction(ChangeAction::Add, type);
        action->SetRecursive(item->Recursive());
        action->SetSourceItem(CreateSourceMigrationItem(item));
        action->SetTargetTargetItem(std::move(target));
        group->AddAction(action);
        return;
    }
    // The version the source's branch record names (the changeset branched from), not the last
    // change of the branched items: what was deleted before that version stays out of the branch.
    int version = Changeset(*previous);
    if (const auto record = m_session.SourceServer().GetBranchRecord(item->Item())) {
        version = std::max(version, record->SourceChangesetId);
    }
    const std::string targetPath = PathOf(target);
    const std::string sourcePath = PathOf(targetSource);
    // A folder's recursive branch brings everything below it: a child branched from the same place
    // below the folder's source needs no branch of its own, but the folder must be branched from a
    // version that holds the child's. A folder branched alone brings nothing, so its children that
    // the source branched are branched one by one.
    for (const auto& action : group->Actions()) {
        if (action->Action() != ChangeAction::Branch || action->GetItemType() != toolkit::ItemType::Folder ||
            !action->Recursive()) {
            continue;
        }
        const std::string folderPath = PathOf(action->TargetTargetItem());
        if (core::ServerPathEquals(folderPath, targetPath) ||
            !core::IsServerPathAtOrBelow(targetPath, folderPath) ||
            !core::ServerPathEquals(sourcePath, PathOf(action->TargetSourceItem()) +
                                                    targetPath.substr(folderPath.size()))) {
            continue;
        }
        if (version > std::stoi(action->Version())) {
            action->SetVersion(std::to_string(version));
        }
        return;
    }
    // A folder the history reader collapsed stands for its subtree; one it left alone was branched
    // without recursion or with only part of what its source held, unless its changeset was read in
    // pages and went on below it past the folder's page, where the source tells which.
    const bool recursive = item->Recursive() || (folder && item->ContentGoesOn() &&
                                                 BranchesWholeSubtree(*item, previous->Name(), version));
    auto action = group->CreateAction(ChangeAction::Branch, type);
    action->SetRecursive(recursive);
    action->SetSourceItem(CreateSourceMigrationItem(item));
    action->SetTargetSourceItem(std::move(targetSource));
    action->SetTargetTargetItem(std::move(target));
    action->SetVersion(std::to_string(version));
    group->AddAction(action);
}

bool TFSAnalysisAlgorithms::BranchesWholeSubtree(const TFSHistoryItem& folder, const std::string& source,
                                                 int version) {
    const auto& server = m_session.SourceServer();
    const std::string& path = folder.Name();
    const auto mapped = [&](const std::string& item) {
        return TFSMappingHelper::FindMapping(item, &m_session).has_value();
    };
    // The changes below the folder follow it in page order, read a page at a time.
    std::size_t branched = 0;
    std::string afterPath = path;
    int afterId = folder.Item().ItemId;
    for (bool more = true; more;) {
        const auto page = server.QueryChangesetChanges(folder.Item().ChangesetId, afterPath, afterId,
                                                       SubtreeChangePageSize);
        more = page.size() == static_cast<std::size_t>(SubtreeChangePageSize);
        for (const auto& change : page) {
            if (core::ServerPathEquals(change.Item.ServerItem, path) ||
                !core::IsServerPathAtOrBelow(change.Item.ServerItem, path)) {
                more = false;
                break;
            }
            if (vantrel::tfs::HasFlag(change.ChangeType, vantrel::tfs::ChangeType::Branch) &&
                mapped(change.Item.ServerItem)) {
                ++branched;
            }
        }
        if (!page.empty()) {
            afterPath = page.back().Item.ServerItem;
            afterId = page.back().Item.ItemId;
        }
    }
    // What the source held below it, one folder level at a time, so that neither side of a large
    // branch is held whole.
    std::size_t held = 0;
    std::vector<std::string> folders{source};
    while (!folders.empty() && held <= branched) {
        const std::string at = std::move(folders.back());
        folders.pop_back();
        for (const auto& child : server.GetItems(at, vantrel::tfs::VersionSpec::Changeset(version),
                                                 vantrel::tfs::RecursionType::OneLevel)) {
            if (core::ServerPathEquals(child.ServerItem, at)) {
                continue;
            }
            if (child.IsFolder()) {
                folders.push_back(child.ServerItem);
            }
            if (mapped(path + child.ServerItem.substr(source.size()))) {
                ++held;
            }
        }
    }
    return held == branched;
}

void TFSAnalysisAlgorithms::Label(const ItemPtr& item, const GroupPtr& group) {
    ValidateArguments(item, group);
    auto action = group->CreateAction(ChangeAction::Label, item->Item().IsFolder() ? toolkit::ItemType::Folder
                                                                                   : toolkit::ItemType::File);
    action->SetSourceItem(CreateSourceMigrationItem(item));
    action->SetTargetTargetItem(CreateTargetMigrationItem(item));
    const auto changeset = item->Changeset();
    action->SetLabel(changeset ? changeset->Name() : std::string());
    action->SetRecursive(item->Recursive());
    // The label's scope in the target: the source scope through the mappings, else (a scope above
    // every mapping) the team project of the labelled item's target.
    if (changeset && !changeset->LabelScope().empty()) {
        auto scope = CreateTargetItem(changeset->LabelScope(), 0, true);
        if (!scope) {
            const auto* target =
                dynamic_cast<const toolkit::TfsMigrationItem*>(action->TargetTargetItem().get());
            if (target) {
                auto project = std::make_shared<toolkit::TfsMigrationItem>(*target);
                project->SetServerPath(
                    vantrel::tfs::VersionControlPath::GetTeamProject(target->ServerPath()));
                scope = std::move(project);
            }
        }
        action->SetTargetSourceItem(std::move(scope));
    }
    group->AddAction(action);
}

void TFSAnalysisAlgorithms::DeleteLabel(const ItemPtr&, const GroupPtr&) {
    throw std::logic_error("The TFS-to-TFS converter does not delete labels.");
}

std::shared_ptr<toolkit::IMigrationAction>
TFSAnalysisAlgorithms::CreateMigrationAction(const ItemPtr&, const GroupPtr&, ChangeAction) {
    throw std::logic_error("The TFS-to-TFS converter makes its actions in its change handlers.");
}

// --- items ---

TFSAnalysisAlgorithms::ItemPtr TFSAnalysisAlgorithms::GetPreviousRevision(const ItemPtr& item) {
    return item ? item->PreviousRevision() : nullptr;
}

bool TFSAnalysisAlgorithms::IsItemMapped(const ItemPtr& item) {
    return item && !item->Name().empty() &&
           TFSMappingHelper::FindMapping(item->Name(), &m_session).has_value();
}

std::shared_ptr<toolkit::IMigrationItem>
TFSAnalysisAlgorithms::CreateSourceMigrationItem(const ItemPtr& item) {
    if (!item) {
        return nullptr;
    }
    return std::make_shared<toolkit::TfsMigrationItem>(&m_session.SourceServer(), item->Name(), &m_session,
                                                       Changeset(*item), item->Item().DeletionId,
                                                       item->ItemType() == framework::CommonItemType::Folder);
}

std::shared_ptr<toolkit::IMigrationItem>
TFSAnalysisAlgorithms::CreateTargetMigrationItem(const ItemPtr& item) {
    if (!item || item->Name().empty()) {
        toolkit::TraceManager::TraceVerbose("No target item for an item without a name.");
        return nullptr;
    }
    return CreateTargetItem(item->Name(), Changeset(*item),
                            item->ItemType() == framework::CommonItemType::Folder);
}

std::shared_ptr<toolkit::IMigrationItem>
TFSAnalysisAlgorithms::CreateTargetItem(const std::string& sourcePath, int changeset, bool folder) {
    const auto targetPath = GetTargetPath(sourcePath, std::nullopt, '/', '/');
    auto* target = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(m_session.Target());
    if (!targetPath || !target || !TFSMappingHelper::FindMapping(sourcePath, &m_session)) {
        toolkit::TraceManager::TraceVerbose("The source path " + sourcePath + " maps to no target path.");
        return nullptr;
    }
    return std::make_shared<toolkit::TfsMigrationItem>(target, *targetPath, &m_session, changeset, 0, folder);
}

} // namespace vantrel::converters::tfs
