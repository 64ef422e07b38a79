// With deleted-item discovery off, a view's walk never meets its deleted folders and files, so
// the target lacks each of them at every changeset while it lived: said in the message log, item
// by item when the recycle bin can name them.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/MigrationException.h"

#include <functional>

namespace vantrel::converters::starteam {

namespace st = vantrel::starteam;

// Walks the view's recycle bin from its root folder and gathers one line for each deleted folder
// or file in the mapped area, noting its view name and path in m_deletedItemsLeftOut as well. The
// lines reach the message log only once the whole walk has succeeded. A bin that cannot be read
// yields one general message instead, and an abort passes through to the caller.
void StarTeamAnalysisProvider::WarnOfDeletedItemsLeftOut(const st::View& view) {
    const std::string why = " is not migrated, since DeletedItemDiscoveryMode is None: the target lacks it "
                            "at every changeset while it lived.";
    // Held back until the walk ends, so a bin that fails halfway is answered by the general
    // message alone and not by a partial list as well.
    std::vector<std::string> left;
    const auto leaveOut = [&](const char* kind, const std::string& path, int id) {
        left.push_back(std::string("The deleted ") + kind + " " + path + " (id " + std::to_string(id) + ")");
        m_deletedItemsLeftOut.emplace_back(view.Name(), path);
    };
    try {
        st::RecycleBin bin = view.RecycleBin();
        bin.SetIncludeActiveItems(false);
        bin.SetIncludeDeletedFolders(true);
        bin.SetIncludeDeletedItems(true);
        const st::Folder root = bin.RootFolder();
        root.PopulateNow(FileType().Name(), FilePropertyList(), -1);
        const std::function<void(const st::Folder&, const std::string&)> walk = [&](const st::Folder& folder,
                                                                                    const std::string& path) {
            // The descent further down does not depend on this test: a mapped deleted file is
            // still found below a folder that is unmapped or not deleted.
            if (folder.IsDeleted() && (StarTeamMappingHelper::FindMapping(path, view.Name(), &m_session) ||
                                       StarTeamMappingHelper::IsPathMapped(path, view.Name(), &m_session)))
                leaveOut("folder", path, folder.ItemID());
            for (const st::Item& file : folder.GetItems(FileType())) {
                const std::string filePath = path + "\\" + file.Name();
                if (file.IsDeleted() && StarTeamMappingHelper::FindMapping(filePath, view.Name(), &m_session))
                    leaveOut("file", filePath, file.ItemID());
            }
            for (const st::Folder& sub : folder.SubFolders())
                walk(sub, path + "\\" + sub.Name());
        };
        walk(root, "\\" + root.Name());
        root.DiscardItems(FileType().Name(), -1);
    } catch (const toolkit::MigrationAbortedException&) {
        // Caught ahead of the general handler, so an abort ends the run and is not reported as an
        // unreadable bin.
        throw;
    } catch (const std::exception& failure) {
        DetailLine("The recycle bin of the view " + view.Name() + " cannot be read: " + failure.what());
        SessionMessage(view.Name(), "Deleted folders and files of the view " + view.Name() +
                                        " are not looked for, since DeletedItemDiscoveryMode is None: the "
                                        "target lacks each of them at every changeset while it lived.");
        return;
    }
    for (const std::string& item : left)
        SessionMessage(view.Name(), item + " of the view " + view.Name() + why);
}

} // namespace vantrel::converters::starteam
