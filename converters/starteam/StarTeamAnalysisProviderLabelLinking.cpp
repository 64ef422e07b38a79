// Labelled revisions tied to the changesets that made them, so a label points at a TFS changeset.
#include "converters/starteam/StarTeamAnalysisProvider.h"

#include <algorithm>
#include <unordered_map>

namespace vantrel::converters::starteam {

using framework::CommonChangesetType;
using framework::CommonItemType;

namespace {

// Identifies a revision together with its path, such as "/Src/a.txt|42|1.3", so the same revision
// under another path gets a key of its own.
std::string LinkKey(const StarTeamHistoryItem& item) {
    return item.Name() + "|" + std::to_string(item.ItemId) + "|" + item.Revision();
}

// Also holds the branch, because the changes of several views stand in one list and must not be
// taken for each other.
std::string RevisionKey(const StarTeamHistoryItem& item) {
    return item.Branch() + "|" + std::to_string(item.ItemId) + "|" + item.Name() + "|" + item.Revision();
}

} // namespace

// Maps each revision key to the first changeset that holds it. The index lives in m_linkIndex
// between calls and is extended, not rebuilt, as long as the list keeps its address and first
// changeset and has not shrunk.
const std::unordered_map<std::string, StarTeamAnalysisProvider::ChangesetPtr>&
StarTeamAnalysisProvider::LinkCandidates(const ChangesetList& changesets) {
    LinkIndex& index = m_linkIndex;
    const StarTeamChangeset* front = changesets.empty() ? nullptr : changesets.front().get();
    if (index.List != &changesets || index.Front != front || index.Size > changesets.size())
        index = LinkIndex{&changesets, front};
    // Lists only grow between the calls of one pass (labels are appended): index what is new.
    for (; index.Size < changesets.size(); ++index.Size) {
        const ChangesetPtr& changeset = changesets[index.Size];
        // Tag changesets only point at revisions made elsewhere, so they must not be found as the
        // origin of one.
        if (changeset->Type() == CommonChangesetType::Tag || changeset->ReadOnlyFiles().empty())
            continue;
        // Within a changeset the files of its first file's branch count, up to another branch's.
        const std::string& branch = changeset->ReadOnlyFiles().front()->Branch();
        for (const ItemPtr& file : changeset->ReadOnlyFiles()) {
            if (file->Branch() != branch)
                break;
            // An existing key is left alone, so the earliest changeset in the list keeps the
            // revision.
            index.ByRevision.try_emplace(RevisionKey(*file), changeset);
        }
    }
    return index.ByRevision;
}

// Sets the effective changeset of each item and returns those that found none. They also stay in
// items, so the caller has to remove them. An item whose key is already stored is exchanged for
// the stored one.
StarTeamAnalysisProvider::ItemList
StarTeamAnalysisProvider::LinkItemsToChangesets(ItemList& items, const ChangesetList& changesets,
                                                const core::DateTime& time, LinkKeyMap* keys,
                                                bool filesOnlyKeys) {
    ItemList unlinked;
    // Collected and applied after the loop, since erasing from items while iterating over it would
    // invalidate the iterators.
    std::vector<std::pair<ItemPtr, ItemPtr>> replaced; // item → the one stored for its revision
    const auto cannotLink = [&](const ItemPtr& item) {
        ProgressLine("The labelled revision " + item->ToString() + " matches no analysed change.");
        unlinked.push_back(item);
    };
    for (const ItemPtr& item : items) {
        const bool isFolder = item->ItemType() == CommonItemType::Folder;
        // An item whose history was not read can match no change; it is returned without a message
        // and without an entry in the keys.
        if (!(isFolder ? m_processedFolders : m_processedFiles).contains(item->ItemId)) {
            unlinked.push_back(item);
            continue;
        }
        const bool keyed = keys && (!filesOnlyKeys || !isFolder);
        const std::string key = keyed ? LinkKey(*item) : std::string();
        if (keyed) {
            // A stored null records an earlier failure, so the same revision is not searched for
            // again.
            if (auto stored = keys->find(key); stored != keys->end()) {
                if (stored->second)
                    replaced.emplace_back(item, stored->second);
                else
                    cannotLink(item);
                continue;
            }
        }
        // The first changeset of the (date-ordered) list holding that revision, when not after the time.
        ChangesetPtr found;
        // LinkCandidates returns m_linkIndex.ByRevision itself, which is why its result may be
        // compared with that map's end.
        if (const auto candidates = LinkCandidates(changesets).find(RevisionKey(*item));
            candidates != m_linkIndex.ByRevision.end() && !(time < candidates->second->Date()))
            found = candidates->second;
        // As a second choice the id map supplies the changeset in effect for the item at that
        // time.
        if (!found) {
            std::string path;
            core::DateTime from, until;
            m_idMap.TryGetPath(item->ItemId, time, true, path, found, from, until);
        }
        if (!found) {
            cannotLink(item);
            if (keyed)
                keys->emplace(key, nullptr);
            continue;
        }
        item->SetEffectiveChangeset(found);
        if (keyed)
            keys->emplace(key, item);
    }
    for (const auto& [item, stored] : replaced) {
        std::erase(items, item);
        // Several items may share one stored item, which must appear in the list only once.
        if (std::find(items.begin(), items.end(), stored) == items.end())
            items.push_back(stored);
    }
    return unlinked;
}

} // namespace vantrel::converters::starteam
