// Labelled revisions tied to the changesets that made them, so a label points at a TFS changeset.
#include "converters/starteam/StarTeamAnalysisProvider.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using framework::CommonChangesetType;
using framework::CommonItemType;

namespace {

std::string LinkKey(const StarTeamHistoryItem& item) {
    return item.Name() + "|" + std::to_string(item.ItemId) + "|" + item.Revision();
}

} // namespace

StarTeamAnalysisProvider::ItemList
StarTeamAnalysisProvider::LinkItemsToChangesets(ItemList& items, const ChangesetList& changesets,
                                                const core::DateTime& time, LinkKeyMap* keys,
                                                bool filesOnlyKeys) {
    ItemList unlinked;
    std::vector<std::pair<ItemPtr, ItemPtr>> replaced; // item → the one stored for its revision
    const auto cannotLink = [&](const ItemPtr& item) {
        ProgressLine("The labelled revision " + item->ToString() + " matches no analysed change.");
        unlinked.push_back(item);
    };
    for (const ItemPtr& item : items) {
        const bool isFolder = item->ItemType() == CommonItemType::Folder;
        if (!(isFolder ? m_processedFolders : m_processedFiles).contains(item->ItemId)) {
            unlinked.push_back(item);
            continue;
        }
        const bool keyed = keys && (!filesOnlyKeys || !isFolder);
        const std::string key = keyed ? LinkKey(*item) : std::string();
        if (keyed) {
            if (auto stored = keys->find(key); stored != keys->end()) {
                if (stored->second)
                    replaced.emplace_back(item, stored->second);
                else
                    cannotLink(item);
                continue;
            }
        }
        ChangesetPtr found;
        for (const ChangesetPtr& changeset : changesets) {
            if (changeset->Type() == CommonChangesetType::Tag)
                continue;
            if (time < changeset->Date())
                break;
            for (const ItemPtr& file : changeset->ReadOnlyFiles()) {
                if (file->Branch() != item->Branch())
                    break;
                if (file->ItemId == item->ItemId && file->Name() == item->Name() &&
                    file->Revision() == item->Revision()) {
                    found = changeset;
                    break;
                }
            }
            if (found)
                break;
        }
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
        if (std::find(items.begin(), items.end(), stored) == items.end())
            items.push_back(stored);
    }
    return unlinked;
}

} // namespace vantrel::converters::starteam
