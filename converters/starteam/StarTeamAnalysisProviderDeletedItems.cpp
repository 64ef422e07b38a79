// The deleted folders and files of a view, which its folder walk never meets: found in the view's
// recycle bin or by probing the ids the view uses; each is read and given one delete.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/starteam/Exceptions.h"
#include "platform/toolkit/MigrationException.h"

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;
using framework::CommonItemType;
namespace st = vantrel::starteam;

namespace {

std::string WithoutTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

} // namespace

// The mode picks the source of deleted ids. Only a failing recycle bin falls through to the
// probing at the end, which may meet items the bin pass had already handled; m_deletesMade keeps
// them from getting a second delete.
void StarTeamAnalysisProvider::DiscoverDeletedItems(const st::View& view, ChangesetList& viewChangesets) {
    if (DeletedItemDiscoveryMode == DeletedItemDiscoveryModeType::None) {
        WarnOfDeletedItemsLeftOut(view);
        return;
    }
    if (DeletedItemDiscoveryMode == DeletedItemDiscoveryModeType::RecycleBin) {
        try {
            ReadRecycleBin(view, viewChangesets);
            return;
        } catch (const toolkit::MigrationAbortedException&) {
            throw;
        } catch (const std::exception& failure) {
            DetailLine("The recycle bin of the view " + view.Name() + " cannot be read: " + failure.what());
            WarningLine("The recycle bin of the view " + view.Name() +
                        " cannot be read; deleted items are probed by id from now on.");
            // The mode is changed on the provider and not just for this call, so later views go
            // straight to probing and the scan file is written.
            DeletedItemDiscoveryMode = DeletedItemDiscoveryModeType::PersistentScan;
            // What earlier runs learned is kept: the file is rewritten after this view.
            if (m_scanFilePath.empty())
                m_scanFilePath = DefaultScanFilePath();
            ReadScanFile();
        }
    }
    ProbeDeletedItems(view, viewChangesets);
}

// Runs in two passes: the first collects plain ids from the bin, the second reads the items behind
// them. The split matters because the second pass recycles the connection on the way, and ids
// outlast that while the bin's folder objects belong to the old connection.
void StarTeamAnalysisProvider::ReadRecycleBin(const st::View& given, ChangesetList& viewChangesets) {
    st::View view = given;
    const int viewId = view.ViewID();
    ProgressLine("Reading the recycle bin of the view " + view.Name());
    st::RecycleBin bin = view.RecycleBin();
    bin.SetIncludeActiveItems(false);
    bin.SetIncludeDeletedFolders(true);
    bin.SetIncludeDeletedItems(true);
    const st::Folder root = bin.RootFolder();
    root.PopulateNow(FileType().Name(), FilePropertyList(), -1);
    std::vector<std::int32_t> folders;
    std::vector<std::int32_t> files;
    const std::function<void(const st::Folder&)> walk = [&](const st::Folder& folder) {
        if (m_blackList.contains(folder.ItemID())) {
            ProgressLine("The black-listed deleted folder " + folder.Name() + " (" +
                         std::to_string(folder.ItemID()) + ") is passed over with its contents");
            return;
        }
        // Live folders are walked through without being collected, since deleted items can lie
        // beneath them.
        if (folder.IsDeleted())
            folders.push_back(folder.ItemID());
        for (const st::Item& file : folder.GetItems(FileType())) {
            if (m_blackList.contains(file.ItemID())) {
                ProgressLine("The black-listed deleted file " + file.Name() + " (" +
                             std::to_string(file.ItemID()) + ") is passed over");
                continue;
            }
            if (file.IsDeleted())
                files.push_back(file.ItemID());
        }
        for (const st::Folder& sub : folder.SubFolders())
            walk(sub);
    };
    walk(root);
    root.DiscardItems(FileType().Name(), -1);
    DetailLine("The recycle bin of the view " + view.Name() + " holds " + std::to_string(folders.size()) +
               " folders and " + std::to_string(files.size()) + " files; memory in use " +
               std::to_string(MemoryInUse()) + " bytes");
    // Recycling comes ten times as often as in probing, because only items actually found are
    // counted here. With an interval of 1000, every is 100: the first 101 finds raise the counter
    // to 101, and find 102 recycles and resets it.
    const int every = m_itemRecycleInterval / 10;
    int counter = 0;
    int found = 0;
    const auto read = [&](std::int32_t id, bool folder) {
        if (!(folder ? ProcessDeletedFolder(viewId, id, viewChangesets)
                     : ProcessDeletedFile(viewId, id, viewChangesets)))
            return;
        ++found;
        if (counter > every) {
            counter = 0;
            view = *RecycleConnection(view);
            DetailLine(std::to_string(found) + " deleted items read; memory in use " +
                       std::to_string(MemoryInUse()) + " bytes");
        } else {
            ++counter;
        }
    };
    for (std::int32_t id : folders)
        read(id, true);
    for (std::int32_t id : files)
        read(id, false);
}

// Tries the ids from the root folder's own id up to, but not including, the largest id known for
// the view plus ProbeBeyondLargestId. With a root of 100, a largest id of 5000 and a margin of
// 200, that is 100 to 5199. Without a known largest id the margin is added to the root's id.
void StarTeamAnalysisProvider::ProbeDeletedItems(const st::View& given, ChangesetList& viewChangesets) {
    st::View view = given;
    const int viewId = view.ViewID();
    ProgressLine("Probing the item ids of the view " + view.Name() + " for deleted items");
    // Declared outside the try block so that the handler can name the id at which the probing
    // stopped.
    std::int32_t id = view.RootFolder().ItemID();
    const auto largest = m_maximumItemIds.find(viewId);
    const std::int32_t bound =
        (largest == m_maximumItemIds.end() ? id : largest->second) + ProbeBeyondLargestId;
    int counter = 0;
    int probed = 0;
    try {
        for (; id < bound; ++id) {
            if (m_blackList.contains(id)) {
                ProgressLine("The black-listed item " + std::to_string(id) + " is not probed");
                continue;
            }
            if (!ShouldProbe(viewId, id))
                continue;
            // An id says nothing about its type, so it is tried as a file first and as a folder
            // only if no deleted file was found.
            if (!ProcessDeletedFile(viewId, id, viewChangesets))
                ProcessDeletedFolder(viewId, id, viewChangesets);
            ++probed;
            if (counter > m_itemRecycleInterval) {
                counter = 0;
                view = *RecycleConnection(view);
                DetailLine(std::to_string(probed) + " item ids probed; memory in use " +
                           std::to_string(MemoryInUse()) + " bytes");
            } else {
                ++counter;
            }
        }
        view = *RecycleConnection(view);
        DetailLine(std::to_string(probed) + " item ids of the view " + view.Name() +
                   " probed; memory in use " + std::to_string(MemoryInUse()) + " bytes");
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const std::exception& failure) {
        const std::string text = "The probing for deleted items of the view " + view.Name() + " (" +
                                 std::to_string(viewId) + ") ended at the item id " + std::to_string(id) +
                                 ": " + failure.what();
        ProgressLine(text);
        DetailLine(failure.what());
        // The ids after it are not looked at: deleted items among them are missing from the history.
        SessionMessage(view.Name(), text);
    }
    // Placed after the handlers, so what was learned is written even if the probing broke off
    // early; an abort skips it.
    if (DeletedItemDiscoveryMode == DeletedItemDiscoveryModeType::PersistentScan) {
        if (m_scanFilePath.empty())
            m_scanFilePath = DefaultScanFilePath();
        WriteScanFile();
    }
}

// An id without a recorded state has to be probed. A complete state answers by the views it
// covers, and one marked NoViews rules the id out. Any other state leads to a probe only if
// neither this run's walk nor the external list contains the id.
bool StarTeamAnalysisProvider::ShouldProbe(int viewId, std::int32_t itemId) const {
    const auto state = m_scanStates.find(itemId);
    if (state == m_scanStates.end())
        return true;
    if (state->second.Complete())
        return state->second.IsCovered(viewId);
    if (state->second.ViewId() == ViewScanState::NoViews)
        return false;
    // Alive as far as an earlier run saw: only this run's walk or the external list can say it
    // still is; an item deleted since must be found.
    return !m_seenInWalk.contains(itemId) && !m_externallyListed.contains(itemId);
}

bool StarTeamAnalysisProvider::ProcessDeletedFolder(int viewId, std::int32_t itemId,
                                                    ChangesetList& changesets) {
    return ProcessDeletedItem(viewId, itemId, CommonItemType::Folder, changesets);
}

bool StarTeamAnalysisProvider::ProcessDeletedFile(int viewId, std::int32_t itemId,
                                                  ChangesetList& changesets) {
    return ProcessDeletedItem(viewId, itemId, CommonItemType::File, changesets);
}

// A deleted item can no longer be read in the current view, so its deletion time is taken from the
// disembodied item and the item itself is looked up in the view as it was just before. With a
// resolution of 1000 ms, a deletion at 12:00:00 is looked up at 11:59:59. False means no such
// deleted item was found; once one is found, a failure to read it is thrown to the caller.
bool StarTeamAnalysisProvider::ProcessDeletedItem(int viewId, std::int32_t itemId, CommonItemType type,
                                                  ChangesetList& changesets) {
    m_session.ThrowIfAborted();
    // Fetched by id on every call, so the view belongs to the current connection even if it was
    // recycled since the last item.
    const st::View view = GetView(viewId);
    const bool isFolder = type == CommonItemType::Folder;
    const char* kind = isFolder ? "folder" : "file";
    const std::optional<st::Item> disembodied =
        view.GetDisembodiedItem(itemId, isFolder ? FolderType() : FileType());
    std::optional<st::Item> item;
    if (disembodied && disembodied->IsDeleted()) {
        try {
            item = FindItemOfType(
                ViewAtTime(view, disembodied->DeletedTime().AddMilliseconds(-TimeResolutionView())), type,
                itemId, true);
        } catch (const toolkit::MigrationAbortedException&) {
            throw;
        } catch (const std::exception& failure) {
            if (LoggingMode() == LoggingModeType::Verbose)
                DetailLine("The deleted " + std::string(kind) + " " + std::to_string(itemId) +
                           " of the view " + view.Name() + " cannot be looked up: " + failure.what());
        }
        if (!item && LoggingMode() == LoggingModeType::Verbose)
            DetailLine("The deleted " + std::string(kind) + " " + std::to_string(itemId) +
                       " is not in the view " + view.Name() + " before its deletion");
    }
    // A miss records nothing: a child view's id in the parent's range must still be probed there.
    if (!item)
        return false;
    RecordScanState(viewId, viewId, itemId, true);
    if (isFolder) {
        ProgressLine("Deleted folder " + WithoutTrailingSeparator(st::Folder(*item).FolderHierarchy()) +
                     " (" + std::to_string(itemId) + ") in " + view.Name());
    } else if (LoggingMode() == LoggingModeType::Verbose) {
        DetailLine("Deleted file " + item->Name() + " (" + std::to_string(itemId) + ") in " + view.Name());
    }
    // The history is added before the delete that ends it. The two empty arguments make the delete
    // use the time and user recorded by the server.
    try {
        if (isFolder)
            ScanFolderHistory(viewId, st::Folder(*item), changesets);
        else
            ScanFileHistory(viewId, *item, changesets);
        AddDeleteChangeset(viewId, *item, std::nullopt, std::nullopt, changesets);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const std::exception&) {
        ProgressLine("The deleted " + std::string(kind) + " " + item->Name() + " (" + std::to_string(itemId) +
                     ") of the view " + view.Name() + " (" + std::to_string(viewId) + ") cannot be read");
        // A file whose reading failed must not stay marked as processed, or a later attempt could
        // take it for done.
        if (!isFolder)
            m_processedFiles.erase(itemId);
        throw;
    }
    return true;
}

// Returns null whenever no delete is made: the item is unknown to the view, already has its
// delete, has no usable name or mapping, or goes with its folder. A given date or user takes
// precedence over the one recorded with the deletion.
StarTeamAnalysisProvider::ChangesetPtr
StarTeamAnalysisProvider::AddDeleteChangeset(int viewId, const st::Item& item,
                                             std::optional<core::DateTime> date, std::optional<int> userId,
                                             ChangesetList& changesets) {
    const st::View view = GetView(viewId);
    const bool isFolder = item.IsFolder();
    const std::optional<st::Item> disembodied =
        view.GetDisembodiedItem(item.ItemID(), isFolder ? FolderType() : FileType());
    if (!disembodied)
        return nullptr;
    // One delete per view and item in a run, however often the item is found.
    if (m_deletesMade.contains({viewId, item.ItemID()}))
        return nullptr;
    const core::DateTime when = date.value_or(disembodied->DeletedTime());
    const ItemPtr deleted =
        isFolder ? NewFolderItem(item, view, when, when) : NewFileItem(item, view.Name(), when);
    if (!deleted || deleted->Name().empty())
        return nullptr;
    // A folder with mappings below it only has no place in TFS: the mapped folders in it are
    // deleted items of their own and get their own deletes.
    if (!StarTeamMappingHelper::FindItemMapping(deleted.get(), &m_session))
        return nullptr;
    // What lay in a mapped folder deleted with it goes with the folder's delete; a delete of its
    // own would name a path TFS no longer has.
    if (const std::optional<st::Folder> parent = disembodied->ParentFolder();
        parent && parent->IsDeleted() && !(when < parent->DeletedTime())) {
        // Reached only if the parent folder is deleted too, and not later than this item. For
        // A\B\c.txt the cut gives A\B; if that path is mapped, the folder's delete covers the
        // file. A file deleted at 10:00 in a folder deleted at 11:00 does not get here and keeps
        // its own delete.
        const std::size_t cut = deleted->Name().rfind('\\');
        if (cut != std::string::npos && cut > 0 &&
            StarTeamMappingHelper::FindMapping(deleted->Name().substr(0, cut), view.Name(), &m_session))
            return nullptr;
    }
    auto changeset = std::make_shared<StarTeamChangeset>();
    changeset->SetAuthor(GetUserName(userId.value_or(disembodied->DeletedUserID())));
    changeset->SetDate(when);
    changeset->SetName(view.Name());
    changeset->SetType(framework::CommonChangesetType::File);
    deleted->SetChangeKind(CommonChangeKind::Delete);
    deleted->SetChangeset(changeset);
    changeset->Files().push_back(deleted);
    changesets.push_back(changeset);
    // Noted only once the changeset is in the list, so a call that was turned down above does not
    // block a later one for the same item.
    m_deletesMade.insert({viewId, item.ItemID()});
    return changeset;
}

} // namespace vantrel::converters::starteam
