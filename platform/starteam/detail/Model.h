#pragma once

#include "platform/starteam/detail/Store.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace vantrel::starteam::detail {

using Line = std::vector<RevisionRow>;
using LinePtr = std::shared_ptr<const Line>;

// What an item saw of its revision line: the first Count revisions of Revisions. Its view
// versions are the 1-based positions, so a copy's inherited revisions keep the parent's numbers.
struct History {
    LinePtr Revisions;
    std::size_t Count = 0;
    int ObjectId = 0;
    std::int64_t PinRev = 0;
    const RevisionRow& At(std::size_t index) const { return (*Revisions)[index]; }
    // The last revision dated at or before `time`, or -1.
    int IndexAt(Millis time) const;
    int IndexOf(std::int64_t revisionId) const;
};

// Where a view's configuration looks: now, at a time, or at a label's attached revisions.
struct ViewPoint {
    enum class Kind { Current, Time, Label } PointKind = Kind::Current;
    Millis Time = 0;
    int LabelId = 0;
    static ViewPoint Current() { return {}; }
    static ViewPoint AtTime(Millis time) { return {Kind::Time, time, 0}; }
    static ViewPoint AtLabel(int labelId) { return {Kind::Label, 0, labelId}; }
};

struct SnapshotEntry {
    ItemRow Item;
    History ItemHistory;
    int RevisionIndex = 0; // into ItemHistory
    int FolderId = -1;     // the holding folder, -1 for the root
};

// A view's tree as the view point shows it.
struct Snapshot {
    int RootId = 0;
    std::unordered_map<int, SnapshotEntry> Entries;
    std::unordered_map<int, std::vector<int>> Children; // folder id -> item ids in id order
};

// The rules that turn the store's rows into what a view shows, shared by the reading API and the
// builder. Revision lines are cached per object for the model's life: the API never writes, and
// the builder clears the cache after each change.
class Model {
public:
    explicit Model(std::shared_ptr<Store> store) : m_store(std::move(store)) {}

    Store& Db() { return *m_store; }
    const std::shared_ptr<Store>& StorePtr() const { return m_store; }
    void ClearCache() { m_lines.clear(); }

    LinePtr ObjectLine(int objectId);
    // The item's revisions as its present binding shows them.
    History ItemHistory(const ItemRow& item);
    // The binding in force at `time` (the first one before it was made).
    BindingRow BindingAt(const std::vector<BindingRow>& bindings, Millis time) const;
    History HistoryOf(const BindingRow& binding);
    static const LocationRow* LocationAt(const std::vector<LocationRow>& locations, Millis time);

    Snapshot Build(const ViewRow& view, const ViewPoint& point);
    // Live folders (and live files when `active`), deleted folders with their contents, deleted files.
    Snapshot BuildRecycleBin(const ViewRow& view, bool active, bool deletedFolders, bool deletedItems);

private:
    void Link(Snapshot& snapshot);

    std::shared_ptr<Store> m_store;
    std::unordered_map<int, LinePtr> m_lines;
};

} // namespace vantrel::starteam::detail
