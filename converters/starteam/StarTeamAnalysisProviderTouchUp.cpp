// Folder creation times moved back where a file needed the folder before StarTeam says it existed
// (a folder's own revision can carry a later time than the first file placed in it).
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamChangesetComparer.h"
#include "platform/core/Text.h"

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;
using framework::CommonItemType;

namespace {

// Per branch (view name), folded folder path → the item.
using FolderTable = std::map<std::string, std::map<std::string, StarTeamAnalysisProvider::ItemPtr>>;

// Every folder path above `name`, nearest first.
std::vector<std::string> AncestorPaths(const std::string& name) {
    std::vector<std::string> paths;
    // The test of cut > 0 drops a leading separator, so an empty path is never returned, and it
    // keeps cut - 1 from wrapping round. "Src\Lib\a.cpp" gives "Src\Lib" and then "Src".
    for (std::size_t cut = name.rfind('\\'); cut != std::string::npos && cut > 0;
         cut = name.rfind('\\', cut - 1)) {
        paths.push_back(name.substr(0, cut));
    }
    return paths;
}

bool HasEntryAt(const StarTeamIdMap& idMap, std::int32_t id, const core::DateTime& date) {
    const auto timeline = idMap.Timelines().find(id);
    return timeline != idMap.Timelines().end() && timeline->second.contains(date);
}

} // namespace

// Walks the changesets in list order and remembers, for each folder path that is used but not yet
// seen, the first item that needed it. When the folder's own changeset turns up later with a later
// date, item and changeset take the date of that first item. Items are changed in place, and the
// list is sorted again after each pass that moved something.
void StarTeamAnalysisProvider::TouchUpFolderTimestamps(ChangesetList& viewChangesets) {
    if (FolderTimestampTouchupMode == FolderTimestampTouchupModeType::Off)
        return;
    bool changed = true;
    // A move changes the order and can bring new conflicts to light, so passes go on until one
    // moves nothing. They come to an end because a date is only ever lowered, to one that another
    // item already carries.
    for (int pass = 1; changed; ++pass) {
        changed = false;
        // Both tables describe the list order of one pass, so they start empty after each sort.
        FolderTable existing;
        FolderTable needed;
        ItemList moved;
        const auto moveTo = [&](const ItemPtr& item, const ChangesetPtr& changeset,
                                const core::DateTime& date, const std::string& text) {
            // The text was built by the caller before this call, so it still shows the old date.
            SessionMessage(item->Name(), text);
            // One entry per instant: a revision moved onto a later one's time goes just before it.
            for (std::int64_t before = 0; before < 1000; ++before)
                if (m_idMap.MoveEntry(item->ItemId, item->Date(), date.AddTicks(-before)) ||
                    !HasEntryAt(m_idMap, item->ItemId, item->Date()))
                    break;
            // The entry in the id map is looked up by the item's old date, so the date may change
            // only after the loop above. Item and changeset must get the same date, since the sort
            // reads the changeset's and the checks here read the item's.
            item->SetDate(date);
            changeset->SetDate(date);
            changed = true;
        };
        for (const ChangesetPtr& changeset : viewChangesets) {
            if (changeset->ReadOnlyFiles().empty())
                continue;
            // The first item stands for its changeset. The pointer is copied, so the item stays
            // valid while the tables and the moved list refer to it.
            const ItemPtr f = changeset->ReadOnlyFiles().front();
            auto& existingHere = existing[f->Branch()];
            auto& neededHere = needed[f->Branch()];
            if (f->HasChangeKind(CommonChangeKind::Add | CommonChangeKind::Branch |
                                 CommonChangeKind::Rename)) {
                for (const std::string& path : AncestorPaths(f->Name())) {
                    const std::string key = core::FoldCase(path);
                    // try_emplace keeps the first item that needed the path; later ones do not
                    // replace it. The table holds the item and not its date, so if that item is
                    // itself moved later in the pass, a parent folder is compared with the new
                    // date.
                    if (!existingHere.contains(key))
                        neededHere.try_emplace(key, f);
                }
                if (f->ItemType() == CommonItemType::Folder) {
                    const std::string key = core::FoldCase(f->Name());
                    existingHere.insert_or_assign(key, f);
                    if (auto need = neededHere.find(key); need != neededHere.end()) {
                        const ItemPtr needing = need->second;
                        // Equal dates need no move. A file of 09:00 in a folder dated 10:00 moves
                        // the folder to 09:00.
                        if (needing->Date() < f->Date()) {
                            moved.push_back(f);
                            moveTo(f, changeset, needing->Date(),
                                   "The folder " + f->Name() + " of the view " + f->Branch() + " is dated " +
                                       f->Date().ToIsoString() + ", after " + needing->Name() + " " +
                                       needing->Revision() + " that lies in it (" +
                                       needing->Date().ToIsoString() +
                                       "); it is moved back to that time (pass " + std::to_string(pass) +
                                       ").");
                        }
                        // The need is met whether or not the folder was moved, so a later revision
                        // of the folder is not measured against the same item again.
                        neededHere.erase(need);
                    }
                }
                if (f->HasChangeKind(CommonChangeKind::Rename) && f->PreviousRevision())
                    existingHere.erase(core::FoldCase(f->PreviousRevision()->Name()));
            } else if (f->HasChangeKind(CommonChangeKind::Delete) &&
                       f->ItemType() == CommonItemType::Folder) {
                // Items placed under the path after the deletion count as needing it anew, so a
                // folder added there again is compared with them and not with those from before.
                existingHere.erase(core::FoldCase(f->Name()));
            }
        }
        // Older revisions of a moved folder may not stay after it.
        for (const ItemPtr& m : moved)
            for (const ChangesetPtr& changeset : viewChangesets) {
                if (changeset->ReadOnlyFiles().empty())
                    continue;
                const ItemPtr& g = changeset->ReadOnlyFiles().front();
                // Picks the revisions of the same item that are lower in dot notation but now
                // dated later. If 1.2 went from 10:00 to 09:00 and 1.1 stands at 09:30, 1.1 goes
                // to 09:00 too, and the sort puts it before 1.2 by its number.
                if (g == m || g->ItemId != m->ItemId || !(m->Date() < g->Date()) ||
                    StarTeamChangesetComparer::CompareItemOrder(*g, *m) >= 0)
                    continue;
                moveTo(g, changeset, m->Date(),
                       "The revision " + g->Revision() + " of the folder " + g->Name() + " of the view " +
                           g->Branch() + " is moved back from " + g->Date().ToIsoString() + " to " +
                           m->Date().ToIsoString() + " with its later revision " + m->Revision() + " (pass " +
                           std::to_string(pass) + ").");
            }
        if (changed) {
            // The next pass, and the caller after a single pass, rely on date order, which the
            // moves have broken.
            StarTeamChangesetComparer::Sort(viewChangesets);
            if (FolderTimestampTouchupMode == FolderTimestampTouchupModeType::SinglePass)
                return;
        }
    }
}

} // namespace vantrel::converters::starteam
