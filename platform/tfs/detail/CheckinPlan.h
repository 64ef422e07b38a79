#pragma once

#include "platform/core/detail/FileDescriptor.h"
#include "platform/tfs/Item.h"
#include "platform/tfs/detail/Store.h"
#include "platform/tfs/detail/WorkspaceData.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::tfs::detail {

// What one item becomes in the new changeset.
struct ItemState {
    int ItemId = 0; // negative = a new item, numbered when the rows are written
    std::optional<Item> Before;
    std::string Path;
    ItemType Type = ItemType::File;
    int DeletionId = 0;
    std::string Hash;
    std::int64_t Length = 0;
    int Encoding = 65001;
    ChangeType Bits = ChangeType::None;
    bool HasBits = false; // false: the item only moved with its folder and gets no change
    std::string LocalPath;
    // The mode of LocalPath when the plan read it and it was a regular file, not a link, and the
    // descriptor it was read through while the plan may keep it open: the check-in makes that
    // very file read-only through it, without looking the path up again.
    std::optional<unsigned> LocalMode;
    core::detail::FileDescriptor LocalFile;
};

struct MergeRow {
    int TargetItemId, SourceItemId, From, To;
};
struct BranchRow {
    int ItemId, SourceItemId, SourceChangeset;
};

// What the pending changes of one check-in make of the items they touch, worked out before
// anything is written. Callers hold the store's lock inside the check-in's transaction.
class CheckinPlan {
public:
    CheckinPlan(Store& store, int latest) : m_store(store), m_latest(latest) {}

    // An item the caller already read at the latest changeset (the check-in's validation reads
    // every changed item): the plan takes it from here instead of reading it again.
    void Know(Item item) { m_known.insert_or_assign(item.ItemId, std::move(item)); }
    // The live item that holds a path (by key) at the latest changeset, 0 for none, as the caller
    // read it: the tree check looks it up only where nobody told it.
    void KnowPathHolder(const std::string& key, int itemId) { m_pathHolders.insert_or_assign(key, itemId); }

    // Applies the changes in an order where each sees the paths the earlier ones made: renames
    // (outer folders first), undeletes, deletes, then new items and content changes. A folder's
    // change reaches every item below it. Contents are read from the workspace files.
    void Apply(const std::vector<PendingRow>& rows);
    // The result must be a valid tree: path rules on every live path, one live item per path,
    // every live item under a live folder.
    void CheckTree();

    std::map<int, ItemState>& States() { return m_states; }
    const std::vector<int>& Order() const { return m_order; }
    const std::vector<MergeRow>& Merges() const { return m_merges; }
    const std::vector<BranchRow>& Branches() const { return m_branches; }
    const std::map<int, std::string>& Contents() const { return m_contents; } // plan id -> bytes
    // Contents too large to keep in the database: plan id -> the workspace file, copied in blocks.
    const std::map<int, std::string>& LargeContents() const { return m_largeContents; }

private:
    ItemState& Existing(int itemId);
    ItemState& New(ItemType type, const std::string& path);
    static void Mark(ItemState& state, ChangeType bits);
    void ReadLocal(ItemState& state, const PendingChange& change);

    Store& m_store;
    int m_latest;
    std::map<int, Item> m_known;
    std::map<std::string, int> m_pathHolders;
    std::map<int, ItemState> m_states;
    std::vector<int> m_order;
    std::vector<MergeRow> m_merges;
    std::vector<BranchRow> m_branches;
    std::map<int, std::string> m_contents;
    std::map<int, std::string> m_largeContents;
    // Descriptors kept open in States(); a check-in of more files than this reads the rest by path
    // again when it makes them read-only.
    static constexpr int KeptFilesLimit = 256;
    int m_keptFiles = 0;
};

} // namespace vantrel::tfs::detail
