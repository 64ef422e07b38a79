// Paths of items at a date, folders by path, the contents of a folder tree as history items, and
// the making of new history items from client items.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Text.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

namespace st = vantrel::starteam;

namespace {

// Resolves folders by path, works out where files and folders lay at a date, and turns a folder
// tree into history items. CollectFolderContents runs the recursive CollectFolderContentsOnce,
// which names each item through the id map and lists those that have a mapping. A path that starts
// with the separator is complete; any other name is relative and is joined to the folder above it.
// The id map therefore has to cover the requested date for moved items to get their earlier paths.
constexpr const char* Separator = "\\";

std::string WithoutTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// Paths in the analysis begin at the separator ("\\Proj\\src"); a name without it is a leaf whose
// folder the id map could not name.
bool IsRelative(const std::string& name) {
    return !name.starts_with(Separator);
}

} // namespace

// Removes every backslash and slash, so "a\b/c" becomes "abc" and a name made only of separators
// becomes empty.
std::string StarTeamAnalysisProvider::NormaliseName(std::string name) {
    // A separator inside a name would forge path segments when the id map joins names.
    for (const char* text : {"\\", "/"})
        for (std::size_t at; (at = name.find(text)) != std::string::npos;)
            name.erase(at, 1);
    return name;
}

// Resolves the parent path by recursion and then looks for the last segment among its subfolders,
// ignoring case. For "\Proj\src\" the cleaned path is "Proj\src"; the inner call matches "Proj"
// with the root folder, and "src" is then sought below it. Slashes are accepted as separators, and
// an empty path gives the root.
std::optional<st::Folder> StarTeamAnalysisProvider::FindFolderByPath(const st::View& view,
                                                                     const std::string& path) {
    std::string clean = path;
    std::replace(clean.begin(), clean.end(), '/', '\\');
    clean = WithoutTrailingSeparator(clean);
    if (clean.starts_with(Separator))
        clean.erase(0, 1);
    const st::Folder root = view.RootFolder();
    if (clean.empty())
        return root;
    const std::size_t last = clean.rfind('\\');
    // The first segment must be the root folder's own name, so a path that starts at a subfolder
    // is not found.
    if (last == std::string::npos) {
        if (core::FoldCase(root.Name()) == core::FoldCase(clean))
            return root;
        return std::nullopt;
    }
    std::optional<st::Folder> parent = FindFolderByPath(view, clean.substr(0, last));
    if (!parent)
        return std::nullopt;
    const std::string leaf = core::FoldCase(clean.substr(last + 1));
    for (const st::Folder& sub : parent->SubFolders())
        if (core::FoldCase(sub.Name()) == leaf)
            return sub;
    return std::nullopt;
}

// The id map's path for the file wins. Without one, the path is built from the folder's path at
// the date and the file's present name.
std::string StarTeamAnalysisProvider::GetFilePathAt(const st::Item& file, const core::DateTime& date) {
    if (std::optional<std::string> path = IdMap().GetPath(file.ItemID(), date))
        return *path;
    std::int32_t folderId = -1;
    bool fromRecord = false;
    if (UseItemRevisions) {
        try {
            std::vector<st::ItemRevision> records = file.ItemRevisions();
            for (auto record = records.rbegin(); record != records.rend(); ++record)
                if (!(date < record->Time)) {
                    folderId = record->LocationItemID;
                    fromRecord = true;
                }
        } catch (const st::ServerException& failure) {
            DetailLine("The location records of " + file.Name() + " cannot be read: " + failure.what());
        }
    }
    // Without a usable location record, because they are switched off, unreadable or all later
    // than the date, the file's present parent folder stands in.
    if (!fromRecord)
        if (std::optional<st::Folder> parent = file.ParentFolder())
            folderId = parent->ItemID();
    const std::optional<std::string> folderPath = IdMap().GetPath(folderId, date);
    // The bare file name tells the caller that the folder is unknown; CollectFolderContentsOnce
    // recognises it with IsRelative and adds the folder's name.
    return folderPath ? *folderPath + Separator + file.Name() : file.Name();
}

// Reads the folder's path from the view as it was one resolution step after the date. If the
// folder is not found or the server fails, the bare name comes back, which has no leading
// separator and so counts as relative.
std::string StarTeamAnalysisProvider::GetFolderPathAt(const st::View& view, const st::Folder& folder,
                                                      const core::DateTime& date) {
    try {
        const st::View then = ViewAtTime(view, date.AddMilliseconds(TimeResolutionView()));
        std::optional<st::Item> found = FindItemOfType(then, FolderType(), folder.ItemID(), true);
        if (found)
            return Separator + WithoutTrailingSeparator(st::Folder(*found).FolderHierarchy());
    } catch (const std::exception& failure) {
        DetailLine("The path of the folder " + folder.Name() + " at " + date.ToIsoString() +
                   " cannot be read: " + failure.what());
    }
    return folder.Name();
}

StarTeamAnalysisProvider::ItemPtr StarTeamAnalysisProvider::NewFileItem(const st::Item& item,
                                                                        const std::string& viewName,
                                                                        const core::DateTime& date) {
    auto history = std::make_shared<StarTeamHistoryItem>();
    history->CopyStarTeamIds(item);
    history->SetItemType(framework::CommonItemType::File);
    // The name is empty when the id map has no path for the item at the date, and the caller then
    // has to supply one.
    history->SetName(IdMap().GetPath(item.ItemID(), date).value_or(std::string()));
    history->SetDate(date);
    history->SetBranch(viewName);
    return history;
}

StarTeamAnalysisProvider::ItemPtr
StarTeamAnalysisProvider::NewFileItemAtModified(const st::Item& item, const std::string& viewName) {
    return NewFileItem(item, viewName, item.ModifiedTime());
}

// The two dates are separate: date is stored on the item, while pathDate only selects the path in
// the id map. A name that is passed in takes precedence and skips that look-up.
StarTeamAnalysisProvider::ItemPtr StarTeamAnalysisProvider::NewFolderItem(const st::Item& folder,
                                                                          const st::View& view,
                                                                          const core::DateTime& date,
                                                                          const core::DateTime& pathDate,
                                                                          const std::string& name) {
    auto history = std::make_shared<StarTeamHistoryItem>();
    history->CopyStarTeamIds(folder);
    history->SetItemType(framework::CommonItemType::Folder);
    history->SetName(!name.empty() ? name
                                   : IdMap().GetPath(folder.ItemID(), pathDate).value_or(std::string()));
    history->SetDate(date);
    history->SetBranch(view.Name());
    return history;
}

void StarTeamAnalysisProvider::CollectFolderContents(const st::Folder& folder, const st::View& view,
                                                     const core::DateTime& date, ItemList& items,
                                                     const std::string& parentName, bool setParents) {
    const std::size_t before = items.size();
    try {
        CollectFolderContentsOnce(folder, view, date, items, parentName, setParents);
    } catch (const st::ServerException& failure) {
        WarnServerRetry("the contents of a folder", failure);
        // Items added before the failure are dropped, since the second pass starts at the top
        // folder again and would list them twice. Items the caller already had in the list stay,
        // and a second failure goes to the caller.
        items.resize(before);
        CollectFolderContentsOnce(folder, view, date, items, parentName, setParents);
    }
}

void StarTeamAnalysisProvider::CollectFolderContentsOnce(const st::Folder& folder, const st::View& view,
                                                         const core::DateTime& date, ItemList& items,
                                                         const std::string& parentName, bool setParents) {
    // A blacklisted folder ends the walk here, so nothing below it is collected either.
    if (BlackList().contains(folder.ItemID()))
        return;
    const std::optional<st::Folder> parent = folder.ParentFolder();
    const std::int32_t parentId = parent ? parent->ItemID() : -1;
    ItemPtr folderItem = NewFolderItem(folder, view, date, IdMap().GetPathDate(folder.ItemID(), date));
    // A folder the id map cannot name (or names without its parent) is named below its parent.
    if (folderItem->Name().empty() || IsRelative(folderItem->Name())) {
        folderItem->SetName((parentName.empty() ? std::string() : parentName) + Separator + folder.Name());
        folderItem->ParentFolderId = parentId;
    }
    if (setParents)
        folderItem->ParentFolderId = parentId;
    // A folder without a mapping is not listed, but the walk goes on because a file or folder
    // below it may have one.
    if (StarTeamMappingHelper::FindItemMapping(folderItem.get(), &Session()))
        items.push_back(folderItem);
    for (const st::Item& file : folder.GetItems(FileType())) {
        if (BlackList().contains(file.ItemID()))
            continue;
        // With setParents the files are taken as the folder holds them. Otherwise the revision at
        // the date is fetched, and a file that had none then is left out.
        std::optional<st::Item> revision =
            setParents ? std::optional<st::Item>(file) : file.GetFromHistoryByDate(date);
        if (!revision)
            continue;
        ItemPtr item = NewFileItemAtModified(*revision, view.Name());
        // This path at the collection date replaces the name NewFileItemAtModified took from the
        // id map for the modification time.
        std::string name = GetFilePathAt(file, date);
        // A bare "a.txt" in "\Proj\src" becomes "\Proj\src\a.txt". The parent id is set as well,
        // because the path was derived from the folder and not from the id map.
        if (IsRelative(name)) {
            name = folderItem->Name() + Separator + name;
            item->ParentFolderId = folder.ItemID();
        }
        item->SetName(name);
        if (setParents)
            item->ParentFolderId = folder.ItemID();
        // At the date the file may have lain elsewhere. With the parent name "\Proj", a file whose
        // path is "\Old\a.txt" is left out. The top call can pass an empty parent name, which
        // turns the test off for that folder.
        if (!parentName.empty() && name.find(parentName + Separator) == std::string::npos)
            continue;
        if (StarTeamMappingHelper::FindItemMapping(item.get(), &Session()))
            items.push_back(item);
    }
    // The folder's final name is handed down even if the folder was not listed, so that unnamed
    // subfolders can still be given a complete path.
    for (const st::Folder& sub : folder.SubFolders())
        CollectFolderContentsOnce(sub, view, date, items, folderItem->Name(), setParents);
}

} // namespace vantrel::converters::starteam
