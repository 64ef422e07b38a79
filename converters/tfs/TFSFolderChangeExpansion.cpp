/*
 * Replaces the many entries of a folder-wide branch, rename, undelete or label by the folder's own
 * entry when the server's content agrees with them. For one kind at a time, the folders of the
 * changeset are taken in turn: a source version is worked out, the server's content at that
 * version is listed, and both sides are matched from the folder downwards. Where they agree the
 * children are folded into the folder and the descent stops; where they differ the child folders
 * are tried one by one. The changeset is modified in place, while the operation record carries its
 * kind, version and deleted sources through the matching.
 */
#include "converters/tfs/TFSFolderChangeExpansion.h"

#include "converters/tfs/TFSMappingHelper.h"
#include "framework/HistoryItemComparers.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <algorithm>
#include <map>

namespace vantrel::converters::tfs {

namespace {

using framework::CommonChangeKind;
using framework::CommonItemType;
using toolkit::TraceManager;

// Collapse compares these as whole values with what is left of an item's change kind once the
// operation's own flag is cleared. An item left with exactly one of them is dropped; the same bits
// together with another flag keep it.
constexpr CommonChangeKind Encoding = static_cast<CommonChangeKind>(16);
constexpr CommonChangeKind EncodingMerge = static_cast<CommonChangeKind>(80);

// Text for traces and exceptions. Any kind outside the four that can be expanded, a combination of
// flags included, appears as its decimal number.
std::string KindName(CommonChangeKind kind) {
    switch (kind) {
    case CommonChangeKind::Branch:
        return "Branch";
    case CommonChangeKind::Rename:
        return "Rename";
    case CommonChangeKind::Undelete:
        return "Undelete";
    case CommonChangeKind::Label:
        return "Label";
    default:
        return std::to_string(framework::ToInt(kind));
    }
}

// Empty segments are dropped, so doubled, leading and trailing slashes make no difference:
// "$/A//B/" gives "$", "A", "B". The views point into the caller's text, which has to outlive
// them.
std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            segments.push_back(path.substr(start, end - start));
        }
        // After the last segment `end` is the path's size, so this step takes `start` past it and
        // ends the loop.
        start = end + 1;
    }
    return segments;
}

// The path of `path` below `folder` ("" for the folder itself), compared segment by segment
// ignoring case; nothing when it does not lie at or below it.
std::optional<std::string> RelativePath(std::string_view path, std::string_view folder) {
    // For "$/Main/Src/a.txt" and the folder "$/main/src" the result is "/a.txt". Working on whole
    // segments keeps "$/Main/Src2" from counting as below "$/Main/Src". The remainder keeps the
    // letter case of `path`, so callers that want to ignore case fold it themselves.
    const auto inner = Segments(path);
    const auto outer = Segments(folder);
    if (inner.size() < outer.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < outer.size(); ++i) {
        if (!core::EqualsIgnoreCase(inner[i], outer[i])) {
            return std::nullopt;
        }
    }
    std::string relative;
    for (std::size_t i = outer.size(); i < inner.size(); ++i) {
        relative += '/';
        relative += inner[i];
    }
    return relative;
}

// The effective changeset takes precedence; the number stored with the server item counts only
// when there is none.
int ChangesetNumberOf(const TFSHistoryItem& item) {
    if (const auto changeset = item.EffectiveChangeset()) {
        return changeset->ChangesetId();
    }
    return item.Item().ChangesetId;
}

// The item id of two versions tells two items of one path apart; a hand-built version without
// one is not contradicted.
bool SameIdentity(const vantrel::tfs::Item& a, const vantrel::tfs::Item& b) {
    return a.ItemId == 0 || b.ItemId == 0 || a.ItemId == b.ItemId;
}

} // namespace

TFSFolderChangeExpansion::TFSFolderChangeExpansion(const vantrel::tfs::VersionControlServer& source,
                                                   const toolkit::VersionControlSession& session,
                                                   const Provider& provider)
    : m_source(source), m_session(session), m_provider(provider) {}

// Sorts by the framework's name comparison first; where that finds two items equal, a live item
// comes before a deleted one, and deleted ones follow by ascending deletion id. Ids 0, 7 and 3 at
// one path end up as 0, 3, 7.
bool TFSFolderChangeExpansion::FolderLookupLess(const ItemPtr& a, const ItemPtr& b) {
    const int byName = framework::HistoryItemTertiaryComparer::Instance.Compare(a.get(), b.get());
    if (byName != 0) {
        return byName < 0;
    }
    const int deletedA = a->Item().DeletionId;
    const int deletedB = b->Item().DeletionId;
    if ((deletedA == 0) != (deletedB == 0)) {
        return deletedA == 0;
    }
    return deletedA < deletedB;
}

void TFSFolderChangeExpansion::ExpandFolderChanges(TFSChangeset& changeset, CommonChangeKind kind) {
    ExpandFolderChanges(changeset, kind, {});
}

void TFSFolderChangeExpansion::ExpandFolderChanges(TFSChangeset& changeset, CommonChangeKind kind,
                                                   const std::set<const TFSHistoryItem*>& keep) {
    // The kind has to be exactly one of the four. A combination of flags is refused as well, and
    // since this check stands outside the try block below, the exception reaches the caller.
    if (kind != CommonChangeKind::Branch && kind != CommonChangeKind::Rename &&
        kind != CommonChangeKind::Undelete && kind != CommonChangeKind::Label) {
        throw toolkit::MigrationException(
            "Folder changes of the kind " + KindName(kind) +
            " cannot be expanded; only Branch, Rename, Undelete and Label can.");
    }
    // Starting from `keep` makes the folders the caller wants left alone look as if they had
    // already been dealt with.
    std::set<const TFSHistoryItem*> handled = keep;
    // The search starts again from the first file each round, because expanding a folder can
    // remove entries from the very list being searched. Every round adds one folder to `handled`,
    // a folder that could not be collapsed included, so the loop comes to an end.
    for (;;) {
        ItemPtr folder;
        for (const ItemPtr& item : changeset.ReadOnlyFiles()) {
            if (item->HasChangeKind(kind) && item->ItemType() == CommonItemType::Folder &&
                !item->Recursive() && !handled.contains(item.get())) {
                folder = item;
                break;
            }
        }
        if (!folder) {
            return;
        }
        handled.insert(folder.get());
        try {
            // False means that no source or source version was found. That ends the work for this
            // kind altogether, so later folders are not tried; folders collapsed in earlier rounds
            // stay collapsed.
            if (!ExpandOne(changeset, kind, folder)) {
                return;
            }
        } catch (const toolkit::MigrationException&) {
            // Migration errors go on to the caller. Other standard exceptions are traced below and
            // only end the expansion, so that the changeset can still be migrated item by item.
            throw;
        } catch (const std::exception& failure) {
            TraceManager::TraceError("The folder changes of kind " + KindName(kind) + " in changeset " +
                                     std::to_string(changeset.ChangesetId()) +
                                     " could not be expanded; the changeset keeps its items.");
            TraceManager::TraceException(failure);
            return;
        }
    }
}

// Finds the changeset number at which the source's content is compared, or nothing when a version
// is missing. An undeleted folder starts from its previous revision, a rename from the changeset
// just before it (119 for changeset 120), and branches and labels raise the number to the highest
// version found in the folder's subtree.
std::optional<int> TFSFolderChangeExpansion::SourceVersion(const TFSChangeset& changeset,
                                                           CommonChangeKind kind, const ItemPtr& folder,
                                                           const ItemList& operations) const {
    int version = 0;
    // The undelete flag is tested on the folder, not through `kind`: a folder both undeleted and
    // renamed in changeset 120 is compared at its previous revision's changeset, not at 119.
    if (folder->HasChangeKind(CommonChangeKind::Undelete)) {
        if (!folder->PreviousRevision()) {
            TraceManager::TraceError("Changeset " + std::to_string(changeset.ChangesetId()) + ", " +
                                     KindName(kind) + ": the folder " + folder->Name() +
                                     " has no source version, so its folder changes are not expanded.");
            return std::nullopt;
        }
        version = ChangesetNumberOf(*folder->PreviousRevision());
    } else if (kind == CommonChangeKind::Rename) {
        version = changeset.ChangesetId() - 1;
    }
    if (kind != CommonChangeKind::Branch && kind != CommonChangeKind::Label) {
        return version;
    }
    // Only the folder's own subtree counts: another folder of the changeset may come from a later
    // version, at which this folder's source may hold other content.
    for (const ItemPtr& item : operations) {
        if (!core::IsServerPathAtOrBelow(item->Name(), folder->Name())) {
            continue;
        }
        // A branch is versioned by what each item was branched from, a label by the labelled item
        // itself. One item in the subtree without a version makes the whole folder unusable, since
        // the maximum could then be too low.
        const TFSHistoryItem* versioned =
            kind == CommonChangeKind::Branch ? item->PreviousRevision().get() : item.get();
        if (!versioned || versioned->Item().ChangesetId == 0) {
            TraceManager::TraceError("Changeset " + std::to_string(changeset.ChangesetId()) + ", " +
                                     KindName(kind) + ": the item " + item->Name() +
                                     " has no source version, so its folder changes are not expanded.");
            return std::nullopt;
        }
        version = std::max(version, versioned->Item().ChangesetId);
    }
    // A branch is made from one version of its source: what was deleted there before is not
    // branched, however old the newest child's version is.
    if (kind == CommonChangeKind::Branch) {
        // With children branched from versions 40 and 63 and a branch record naming 70, the result
        // is 70. Without a record the children's maximum, 63, stands.
        if (const auto record = m_source.GetBranchRecord(folder->Item())) {
            version = std::max(version, record->SourceChangesetId);
        }
    }
    return version;
}

// Handles one folder from version to matching. The return value says whether the expansion may go
// on with other folders, not whether this one was collapsed: a folder whose content differs gives
// true as well.
bool TFSFolderChangeExpansion::ExpandOne(TFSChangeset& changeset, CommonChangeKind kind,
                                         const ItemPtr& folder) {
    const bool undelete = folder->HasChangeKind(CommonChangeKind::Undelete);
    // These entries come from the whole changeset and are held here by shared pointers, so they
    // stay valid when the matching removes them from the changeset.
    ItemList operations;
    for (const ItemPtr& item : changeset.ReadOnlyFiles()) {
        if (item->HasChangeKind(kind)) {
            operations.push_back(item);
        }
    }
    const auto version = SourceVersion(changeset, kind, folder, operations);
    if (!version) {
        return false;
    }
    const TFSHistoryItem* source =
        kind == CommonChangeKind::Label ? folder.get() : folder->PreviousRevision().get();
    if (!source) {
        TraceManager::TraceError("Changeset " + std::to_string(changeset.ChangesetId()) + ", " +
                                 KindName(kind) + ": the folder " + folder->Name() +
                                 " has no source, so its folder changes are not expanded.");
        return false;
    }

    Operation operation;
    operation.Changeset = &changeset;
    operation.Kind = kind;
    operation.Version = *version;

    ItemList serverChildren;
    // Deleted items are asked for too: an undelete has to find what it brings back, and a branch
    // or rename entry may have a deleted version as its source.
    auto items =
        m_source.GetItems(source->Item().ServerItem.empty() ? source->Name() : source->Item().ServerItem,
                          vantrel::tfs::VersionSpec::Changeset(*version), vantrel::tfs::RecursionType::Full,
                          vantrel::tfs::DeletedState::Any, vantrel::tfs::ItemType::Any, false);
    for (auto& item : items) {
        // Recorded before the mapping check, so a deleted source counts even when its own path is
        // not mapped. Item id and deletion id together name one deleted version.
        if (!undelete && item.IsDeleted()) {
            operation.DeletedSources.emplace(item.ItemId, item.DeletionId);
        }
        if (!TFSMappingHelper::FindMapping(item.ServerItem, &m_session)) {
            continue;
        }
        auto child = std::make_shared<TFSHistoryItem>();
        child->SetName(item.ServerItem);
        child->SetItemType(item.IsFolder() ? CommonItemType::Folder : CommonItemType::File);
        // ContentsAgree compares revisions as text. For a rename in changeset 120 every server
        // child therefore gets "119", however long ago it was last changed; for the other kinds it
        // gets its own changeset number.
        child->SetRevision(std::to_string(kind == CommonChangeKind::Rename ? changeset.ChangesetId() - 1
                                                                           : item.ChangesetId));
        child->SetDate(item.CheckinDate);
        child->SetChangeKind(CommonChangeKind::None);
        // Moved, not copied: the server's list and the children are not held twice.
        child->SetItem(std::move(item));
        serverChildren.push_back(std::move(child));
    }
    items = {};
    // Sorting has to come before the matching, which hands both lists to the provider's folder
    // lookup; the same order on both sides puts a live item ahead of deleted ones at its path.
    std::stable_sort(operations.begin(), operations.end(), FolderLookupLess);
    std::stable_sort(serverChildren.begin(), serverChildren.end(), FolderLookupLess);
    if (m_verbose) {
        TraceManager::TraceVerbose("Changeset " + std::to_string(changeset.ChangesetId()) + ", " +
                                   KindName(kind) + ": matching the folder " + folder->Name() + " against " +
                                   source->Name() + " at changeset " + std::to_string(*version));
    }

    MatchFolderOperation(folder->Name(), operation, operations, serverChildren);

    // Deleted sources are what an undelete is about and were not collected above, so there is
    // nothing to drop.
    if (undelete) {
        return true;
    }
    // Only an entry whose own source is a deleted version goes: a live item that shares a path
    // with a deleted one keeps its branch or rename.
    for (const ItemPtr& item : operations) {
        const ItemPtr& previous = item->PreviousRevision();
        if (previous && previous->Item().DeletionId != 0 &&
            !item->HasChangeKind(CommonChangeKind::Undelete) &&
            operation.DeletedSources.contains({previous->Item().ItemId, previous->Item().DeletionId})) {
            changeset.RemoveFile(item);
        }
    }
    return true;
}

// Tries the largest folder first and descends only on disagreement. If "$/B" differs because of
// one file in "$/B/y", "$/B" keeps its entry and its child folders are tried, so "$/B/x" can still
// collapse. A folder missing from `changed`, or without a previous revision where one is needed,
// ends this branch of the descent.
void TFSFolderChangeExpansion::MatchFolderOperation(const std::string& folderPath, Operation& operation,
                                                    const ItemList& changed, const ItemList& serverChildren) {
    ItemList below;
    ItemPtr folder;
    ItemList childFolders;
    m_provider.GetFolderContents(folderPath, changed, below, folder, childFolders);
    if (!folder) {
        return;
    }
    std::string source;
    if (operation.Kind == CommonChangeKind::Label) {
        source = folder->Name();
    } else if (folder->PreviousRevision()) {
        source = folder->PreviousRevision()->Name();
    } else {
        return;
    }
    ItemList sourceBelow;
    m_provider.GetFolderContents(source, serverChildren, sourceBelow);

    if (ContentsAgree(operation, *folder, source, below, sourceBelow)) {
        Collapse(operation, folder, below);
        return;
    }
    // The lists already narrowed to this folder are passed on, so each level searches fewer items.
    for (const ItemPtr& child : childFolders) {
        MatchFolderOperation(child->Name(), operation, below, sourceBelow);
    }
}

// Every item of the operation below the folder must pair with one item the server held below the
// source at the compared version, at the same place below the folder, and every item that a
// folder-wide operation would bring must have its pair: trailing items on either side prevent the
// collapse.
bool TFSFolderChangeExpansion::ContentsAgree(const Operation& operation, const TFSHistoryItem& folder,
                                             const std::string& source, const ItemList& changed,
                                             const ItemList& serverChildren) const {
    const CommonChangeKind kind = operation.Kind;
    // Undelete rules apply only when undelete is also the kind being expanded. A branch pass over
    // a folder that carries the undelete flag as well is judged by the branch rules.
    const bool undelete =
        folder.HasChangeKind(CommonChangeKind::Undelete) && kind == CommonChangeKind::Undelete;
    const int folderDeletion = folder.PreviousRevision() ? folder.PreviousRevision()->Item().DeletionId : 0;

    // The changed items by their place below the folder (folded, so that case does not matter).
    std::map<std::string, ItemPtr> byPlace;
    for (const ItemPtr& item : changed) {
        const auto place = RelativePath(item->Name(), folder.Name());
        // An empty place would be the folder itself, which cannot be one of its own children.
        if (!place || place->empty()) {
            return false;
        }
        if (kind != CommonChangeKind::Label) {
            const ItemPtr& previous = item->PreviousRevision();
            if (!previous) {
                return false;
            }
            // A child whose name below the folder changes, if only in case, is renamed on its own.
            const auto previousPlace = RelativePath(previous->Name(), source);
            if (!previousPlace || *previousPlace != *place) {
                return false;
            }
        }
        // Two entries at one place, even if they differ only in case, cannot be told apart by the
        // lookup below, so the folder is not collapsed.
        if (!byPlace.emplace(core::FoldCase(*place), item).second) {
            return false;
        }
    }

    std::size_t matched = 0;
    for (const ItemPtr& server : serverChildren) {
        const vantrel::tfs::Item& held = server->Item();
        bool mustMatch = false;
        if (undelete) {
            // An undelete brings back what was deleted with the folder, nothing deleted before.
            mustMatch = held.DeletionId != 0 && held.DeletionId == folderDeletion;
        } else {
            mustMatch = !held.IsDeleted();
        }
        const auto place = RelativePath(server->Name(), source);
        if (!place) {
            continue;
        }
        const auto found = byPlace.find(core::FoldCase(*place));
        // An emptied entry has been paired already. A second server item at that place blocks the
        // collapse if it had to match, as a live item does in a branch; an older deleted one is
        // passed over.
        if (found == byPlace.end() || !found->second) {
            if (mustMatch) {
                return false;
            }
            continue;
        }
        const TFSHistoryItem& item = *found->second;
        bool pairs = false;
        if (undelete) {
            pairs = mustMatch && SameIdentity(item.Item(), held);
        } else if (kind == CommonChangeKind::Label) {
            pairs = mustMatch && item.Revision() == server->Revision() && SameIdentity(item.Item(), held);
        } else {
            // The first loop refused entries without a previous revision for kinds other than
            // Label, so it can be dereferenced here.
            const TFSHistoryItem& previous = *item.PreviousRevision();
            if (held.IsDeleted()) {
                // A branch entry from this deleted version is dropped afterwards; it still pairs.
                pairs = previous.Item().DeletionId == held.DeletionId &&
                        SameIdentity(previous.Item(), held) && previous.Item().ItemId != 0;
            } else {
                pairs = previous.Item().DeletionId == 0 && previous.Revision() == server->Revision() &&
                        SameIdentity(previous.Item(), held);
            }
        }
        if (!pairs) {
            if (mustMatch) {
                return false;
            }
            continue;
        }
        // Emptying the entry lets it pair only once, so `matched` counts distinct places and
        // cannot exceed the map's size.
        found->second = nullptr;
        ++matched;
    }
    // Three changed items with two matched give false, as the third has no counterpart on the
    // server. A folder with no changed items below it is not collapsed either.
    return matched > 0 && matched == byPlace.size();
}

void TFSFolderChangeExpansion::Collapse(Operation& operation, const ItemPtr& folder,
                                        const ItemList& changed) {
    TFSChangeset& changeset = *operation.Changeset;
    const CommonChangeKind kind = operation.Kind;
    // Fetched before anything is altered: the server may have to be asked, and if that call
    // throws, this folder and its items are still as they were.
    const auto pinned = PinnedChangeset(operation, changed);
    // `changed` is a list of its own, so removing files from the changeset does not disturb this
    // loop.
    for (const ItemPtr& item : changed) {
        if (item->ChangeKind() == kind) {
            changeset.RemoveFile(item);
            continue;
        }
        // Work beyond the folder-wide operation survives: a renamed and edited file loses the
        // rename flag and stays as an edit. If only an encoding or merge remainder is left, the
        // item goes too.
        const CommonChangeKind rest = item->ChangeKind() & ~kind;
        item->SetChangeKind(rest);
        if (rest == Encoding || rest == EncodingMerge || rest == CommonChangeKind::Merge ||
            rest == CommonChangeKind::None) {
            changeset.RemoveFile(item);
        }
    }
    // An undeleted folder does not get the recursive flag, so that flag does not hide it from the
    // search in ExpandFolderChanges.
    if (kind != CommonChangeKind::Undelete) {
        folder->SetRecursive(true);
    }
    // A label's version belongs to the folder itself, so revision, date and changeset are set
    // there. For the other kinds the version describes the source, so only the previous revision
    // is pinned and the folder's own data stays.
    if (kind == CommonChangeKind::Label) {
        folder->SetRevision(std::to_string(operation.Version));
        folder->SetDate(pinned->Date());
        folder->SetEffectiveChangeset(pinned);
        folder->HoldChangeset(pinned);
    } else if (const ItemPtr& previous = folder->PreviousRevision()) {
        previous->SetChangeset(pinned);
        previous->SetEffectiveChangeset(pinned);
        previous->HoldChangeset(pinned);
    }
    if (m_verbose) {
        TraceManager::TraceVerbose("Changeset " + std::to_string(changeset.ChangesetId()) + ", " +
                                   KindName(kind) + ": the folder " + folder->Name() + " stands for its " +
                                   std::to_string(changed.size()) + " items at changeset " +
                                   std::to_string(operation.Version));
    }
}

// The changeset object of the compared version: the one an item of the operation already holds
// for that number, else a new one dated as the server dates it.
std::shared_ptr<TFSChangeset> TFSFolderChangeExpansion::PinnedChangeset(const Operation& operation,
                                                                        const ItemList& changed) const {
    // Reusing an object saves a server request. Its number must equal the compared version
    // exactly: at version 70, items that hold 40 and 63 do not qualify, and a new object is made.
    for (const ItemPtr& item : changed) {
        const TFSHistoryItem* versioned =
            operation.Kind == CommonChangeKind::Label ? item.get() : item->PreviousRevision().get();
        if (!versioned) {
            continue;
        }
        if (auto changeset = versioned->EffectiveChangeset();
            changeset && changeset->ChangesetId() == operation.Version) {
            return changeset;
        }
    }
    auto changeset = std::make_shared<TFSChangeset>();
    changeset->SetChangesetId(operation.Version);
    changeset->SetType(framework::CommonChangesetType::File);
    changeset->SetDate(m_source.GetChangeset(operation.Version, false).CreationDate);
    return changeset;
}

} // namespace vantrel::converters::tfs
