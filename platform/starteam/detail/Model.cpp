/*
 * Works out what a view shows at a point from the store's rows. ObjectLine joins an object's own
 * revisions to those inherited from its parent, HistoryOf cuts that line at a binding's pin, and
 * the two build methods give each item a history, a revision and a folder. Link then drops what
 * the root cannot reach and fills the child lists, so a snapshot is ready for use only after it.
 */
#include "platform/starteam/detail/Model.h"

#include <algorithm>
#include <deque>

namespace vantrel::starteam::detail {

// Searches backwards, so of revisions with equal times the last wins: times 10, 20, 20 give index
// 2 for time 20 and -1 for time 5.
int History::IndexAt(Millis time) const {
    for (std::size_t i = Count; i > 0; --i)
        if (At(i - 1).Time <= time)
            return static_cast<int>(i - 1);
    return -1;
}

int History::IndexOf(std::int64_t revisionId) const {
    for (std::size_t i = 0; i < Count; ++i)
        if (At(i).Id == revisionId)
            return static_cast<int>(i);
    return -1;
}

LinePtr Model::ObjectLine(int objectId) {
    auto found = m_lines.find(objectId);
    if (found != m_lines.end())
        return found->second;
    auto object = m_store->Object(objectId);
    auto line = std::make_shared<Line>();
    // A branched object starts with its parent's line up to and including BranchRev: parent
    // revisions 1, 2, 3 with BranchRev 2 and an own revision 7 give 1, 2, 7. The recursion carries
    // this through parents that are branches themselves.
    if (object.ParentId != 0) {
        auto parent = ObjectLine(object.ParentId);
        for (const auto& revision : *parent) {
            line->push_back(revision);
            if (revision.Id == object.BranchRev)
                break;
        }
    }
    auto own = m_store->OwnRevisions(objectId);
    line->insert(line->end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    m_lines.emplace(objectId, line);
    return line;
}

History Model::HistoryOf(const BindingRow& binding) {
    History history{ObjectLine(binding.ObjectId), 0, binding.ObjectId, binding.PinRev};
    history.Count = history.Revisions->size();
    // A PinRev of 0 follows the whole line. A pin found at index 1 gives Count 2, and a pin that
    // is not on the line leaves the count whole.
    if (binding.PinRev != 0) {
        int pin = history.IndexOf(binding.PinRev);
        if (pin >= 0)
            history.Count = static_cast<std::size_t>(pin) + 1;
    }
    return history;
}

History Model::ItemHistory(const ItemRow& item) {
    return HistoryOf(BindingRow{item.Created, item.ObjectId, item.PinRev});
}

// Keeps the last row in list order that qualifies, so the rows must come oldest first for it to be
// the one in force.
BindingRow Model::BindingAt(const std::vector<BindingRow>& bindings, Millis time) const {
    const BindingRow* chosen = bindings.empty() ? nullptr : &bindings.front();
    for (const auto& binding : bindings)
        if (binding.From <= time)
            chosen = &binding;
    return chosen ? *chosen : BindingRow{};
}

// Needs the rows oldest first, since it stops at the first later one. With moves at 10 and 30,
// time 20 gives the first, and so does time 5. The result points into the given list and is null
// only when that list is empty.
const LocationRow* Model::LocationAt(const std::vector<LocationRow>& locations, Millis time) {
    const LocationRow* chosen = nullptr;
    for (const auto& location : locations) {
        if (location.Time > time)
            break;
        chosen = &location;
    }
    if (!chosen && !locations.empty())
        chosen = &locations.front();
    return chosen;
}

Snapshot Model::Build(const ViewRow& view, const ViewPoint& point) {
    Snapshot snapshot;
    snapshot.RootId = view.RootFolder;
    auto items = m_store->ItemsOfView(view.Id);
    if (point.PointKind == ViewPoint::Kind::Current) {
        for (auto& item : items) {
            // The root stays even when marked deleted, because without it Link would keep nothing.
            if (item.Deleted && item.Id != view.RootFolder)
                continue;
            SnapshotEntry entry;
            entry.ItemHistory = ItemHistory(item);
            entry.RevisionIndex = static_cast<int>(entry.ItemHistory.Count) - 1;
            entry.FolderId = item.Id == view.RootFolder ? -1 : item.ParentId;
            entry.Item = std::move(item);
            snapshot.Entries.emplace(entry.Item.Id, std::move(entry));
        }
        Link(snapshot);
        return snapshot;
    }
    auto locations = m_store->LocationsOfView(view.Id);
    auto bindings = m_store->BindingsOfView(view.Id);
    std::map<int, std::int64_t> labelled;
    Millis time = point.Time;
    if (point.PointKind == ViewPoint::Kind::Label) {
        auto label = m_store->Label(point.LabelId);
        time = label ? label->Time : 0;
        labelled = m_store->LabelItems(point.LabelId);
    }
    for (auto& item : items) {
        bool root = item.Id == view.RootFolder;
        SnapshotEntry entry;
        if (point.PointKind == ViewPoint::Kind::Time) {
            // An item created exactly at the time is shown, while one deleted exactly then is
            // already gone.
            if (!root && (item.Created > time || (item.Deleted && *item.Deleted <= time)))
                continue;
            // The binding of that time may name another object or pin than the present one, so
            // ItemHistory could give the wrong line here.
            entry.ItemHistory = HistoryOf(BindingAt(bindings[item.Id], time));
            entry.RevisionIndex = entry.ItemHistory.IndexAt(time);
            // The root falls back to its first revision to keep the tree standing; any other item
            // without a revision by then is left out.
            if (entry.RevisionIndex < 0)
                entry.RevisionIndex = root ? 0 : -1;
            if (entry.RevisionIndex < 0)
                continue;
        } else {
            auto found = labelled.find(item.Id);
            // Folders the label does not hold still stand as containers of what it holds.
            bool container = found == labelled.end() && item.Kind == ItemKind::Folder &&
                             item.Created <= time && !(item.Deleted && *item.Deleted <= time);
            if (found == labelled.end() && !root && !container)
                continue;
            entry.ItemHistory = ItemHistory(item);
            // What the label does not hold is shown by the label's time, what it holds by the
            // attached revision id.
            entry.RevisionIndex = found == labelled.end() ? entry.ItemHistory.IndexAt(time)
                                                          : entry.ItemHistory.IndexOf(found->second);
            // The attached revision may lie on a line the item has since left, so its bindings are
            // tried in turn until one contains it.
            for (const auto& binding : bindings[item.Id]) {
                if (entry.RevisionIndex >= 0 || found == labelled.end())
                    break;
                entry.ItemHistory = HistoryOf(binding);
                entry.RevisionIndex = entry.ItemHistory.IndexOf(found->second);
            }
            if (entry.RevisionIndex < 0)
                entry.RevisionIndex = root ? 0 : -1;
            if (entry.RevisionIndex < 0)
                continue;
        }
        if (root) {
            entry.FolderId = -1;
        } else {
            Millis at = time;
            // An attached revision can be newer than the label: with the label at 100 and the
            // revision at 130, the folder is read as of 130.
            if (point.PointKind == ViewPoint::Kind::Label)
                at = std::max(time, entry.ItemHistory.At(entry.RevisionIndex).Time);
            const auto* location = LocationAt(locations[item.Id], at);
            entry.FolderId = location ? location->FolderId : item.ParentId;
        }
        entry.Item = std::move(item);
        snapshot.Entries.emplace(entry.Item.Id, std::move(entry));
    }
    Link(snapshot);
    return snapshot;
}

// Live folders pass whatever the flags say, since deleted items need them as containers. What lies
// in a deleted folder that was left out is dropped by Link.
Snapshot Model::BuildRecycleBin(const ViewRow& view, bool active, bool deletedFolders, bool deletedItems) {
    Snapshot snapshot;
    snapshot.RootId = view.RootFolder;
    for (auto& item : m_store->ItemsOfView(view.Id)) {
        bool root = item.Id == view.RootFolder;
        bool folder = item.Kind == ItemKind::Folder;
        bool deleted = item.Deleted.has_value() && !root;
        if (!root) {
            if (folder && deleted && !deletedFolders)
                continue;
            if (!folder && deleted && !deletedItems)
                continue;
            if (!folder && !deleted && !active)
                continue;
        }
        SnapshotEntry entry;
        entry.ItemHistory = ItemHistory(item);
        entry.RevisionIndex = static_cast<int>(entry.ItemHistory.Count) - 1;
        entry.FolderId = root ? -1 : item.ParentId;
        entry.Item = std::move(item);
        snapshot.Entries.emplace(entry.Item.Id, std::move(entry));
    }
    Link(snapshot);
    return snapshot;
}

// Keeps only what hangs below the root, and files the children of each folder in id order.
void Model::Link(Snapshot& snapshot) {
    std::unordered_map<int, std::vector<int>> children;
    for (const auto& [id, entry] : snapshot.Entries)
        if (entry.FolderId >= 0)
            children[entry.FolderId].push_back(id);
    for (auto& [folder, ids] : children)
        std::sort(ids.begin(), ids.end());
    std::unordered_map<int, SnapshotEntry> reachable;
    std::deque<int> queue;
    if (snapshot.Entries.count(snapshot.RootId))
        queue.push_back(snapshot.RootId);
    while (!queue.empty()) {
        int id = queue.front();
        queue.pop_front();
        // Taking the node out marks it as visited, which ends the walk even if folders form a
        // ring.
        auto node = snapshot.Entries.extract(id);
        if (node.empty())
            continue;
        bool folder = node.mapped().Item.Kind == ItemKind::Folder;
        reachable.insert(std::move(node));
        if (!folder)
            continue;
        auto found = children.find(id);
        if (found == children.end())
            continue;
        auto& list = snapshot.Children[id];
        for (int child : found->second) {
            if (snapshot.Entries.count(child)) {
                list.push_back(child);
                queue.push_back(child);
            }
        }
    }
    // Drops what was not reached, such as a live file in a deleted folder that Build skipped: no
    // child list leads to it from the root.
    snapshot.Entries = std::move(reachable);
}

} // namespace vantrel::starteam::detail
