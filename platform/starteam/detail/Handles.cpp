/*
 * Turns store rows and tree entries into the item data behind the handles, and writes readable
 * paths for them. FindInView answers what a context shows, and ItemAtTime extends it to items the
 * context does not show. Hierarchy and Describe climb the folders through ItemAtTime, so a path
 * can be written even for an item whose folder has left the view.
 */
#include "platform/starteam/detail/Handles.h"

namespace vantrel::starteam::detail {

DateTime ToTime(Millis millis) {
    return DateTime::FromUnixMilliseconds(millis);
}

DateTime ToTime(const std::optional<Millis>& millis) {
    return millis ? ToTime(*millis) : NoTime();
}

Millis ToMillis(const DateTime& time) {
    return time.ToUnixMilliseconds();
}

std::shared_ptr<ItemData> MakeData(const std::shared_ptr<ViewContext>& view, const SnapshotEntry& entry,
                                   bool disembodied) {
    auto data = std::make_shared<ItemData>();
    data->View = view;
    data->Row = entry.Item;
    data->ItemHistory = entry.ItemHistory;
    data->Index = entry.RevisionIndex;
    data->FolderId = entry.FolderId;
    data->Disembodied = disembodied;
    return data;
}

std::shared_ptr<ItemData> FindInView(const std::shared_ptr<ViewContext>& view, Model& model, int itemId) {
    // A context on the present without a tree reads just the one row and its folders, which spares
    // building the whole tree. In every other case the tree decides.
    if (!view->Tree && !view->RecycleBin && view->Point.PointKind == ViewPoint::Kind::Current) {
        auto row = model.Db().Item(itemId);
        if (!row || row->ViewId != view->Row.Id || (row->Deleted && itemId != view->Row.RootFolder))
            return nullptr;
        SnapshotEntry entry;
        entry.ItemHistory = model.ItemHistory(*row);
        entry.RevisionIndex = static_cast<int>(entry.ItemHistory.Count) - 1;
        entry.FolderId = itemId == view->Row.RootFolder ? -1 : row->ParentId;
        entry.Item = std::move(*row);
        // A folder chain that leads nowhere (a parent deleted) keeps the item out, as a tree would.
        for (int folder = entry.FolderId; folder > 0;) {
            auto parent = model.Db().Item(folder);
            if (!parent || parent->Deleted)
                return nullptr;
            // Ends the climb at the view's root: an item in folder 5 under root 1 checks 5, then
            // 1, then stops on 0.
            folder = folder == view->Row.RootFolder ? 0 : parent->ParentId;
        }
        return MakeData(view, entry);
    }
    auto& tree = view->Populated(model);
    auto found = tree.Entries.find(itemId);
    return found == tree.Entries.end() ? nullptr : MakeData(view, found->second);
}

std::shared_ptr<ItemData> ItemAtTime(const std::shared_ptr<ViewContext>& view, Model& model, int itemId,
                                     Millis time) {
    // An item the context shows is returned at the context's own point and time is ignored; time
    // counts only for the fallback below, which is not limited to this view.
    if (auto found = FindInView(view, model, itemId))
        return found;
    auto row = model.Db().Item(itemId);
    if (!row)
        return nullptr;
    SnapshotEntry entry;
    entry.ItemHistory = model.ItemHistory(*row);
    entry.RevisionIndex = entry.ItemHistory.IndexAt(time);
    // A time before the first revision falls back to that revision.
    if (entry.RevisionIndex < 0)
        entry.RevisionIndex = 0;
    const auto* location = Model::LocationAt(model.Db().Locations(itemId), time);
    // A row with ParentId 0 has no holding folder. Otherwise the recorded location goes before the
    // row's present parent.
    entry.FolderId = row->ParentId == 0 ? -1 : location ? location->FolderId : row->ParentId;
    entry.Item = std::move(*row);
    return MakeData(view, entry, true);
}

std::string Hierarchy(Model& model, const ItemData& folder) {
    std::string path = folder.ItemHistory.At(folder.Index).Name + "\\";
    int parent = folder.FolderId;
    Millis time = folder.ItemHistory.At(folder.Index).Time;
    // Prepends each parent, so "sub\" becomes "Root\sub\". The guard ends the climb if folders
    // form a ring, and a parent that is not found leaves the path as far as it got.
    for (int guard = 0; parent > 0 && guard < 10'000; ++guard) {
        auto data = ItemAtTime(folder.View, model, parent, time);
        if (!data)
            break;
        path = data->ItemHistory.At(data->Index).Name + "\\" + path;
        parent = data->FolderId;
    }
    return path;
}

std::string Describe(Model& model, const ItemData& item) {
    std::string where = item.View->Row.Name + ":";
    // A root has FolderId -1 and gets no path, as in "Main:Root (item 1)".
    if (item.FolderId > 0)
        if (auto folder = ItemAtTime(item.View, model, item.FolderId, item.ItemHistory.At(item.Index).Time))
            where += Hierarchy(model, *folder);
    return where + item.ItemHistory.At(item.Index).Name + " (item " + std::to_string(item.Row.Id) + ")";
}

} // namespace vantrel::starteam::detail
