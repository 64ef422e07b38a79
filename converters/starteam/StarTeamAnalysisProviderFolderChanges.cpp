// A delete or rename of a folder that has no mapping of its own but mapped folders below it is
// passed on to those mapped folders: TFS sees them deleted or moved, not the unmapped folder.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;
using framework::CommonItemType;

namespace {

// Keeps a list of mapped folder roots while walking the view's changesets in order. At each
// recorded view item that is purely a delete or a rename, it makes a changeset for each root below
// that folder and inserts these right after the original. The walk lags behind on purpose, so the
// roots show the state just before the change being passed on. Inserting shifts later positions,
// which the running count of inserted changesets makes up for.
bool IsExactly(const StarTeamHistoryItem& item, CommonChangeKind kind) {
    return item.ChangeKind() == kind;
}

} // namespace

void StarTeamAnalysisProvider::PropagateFolderChanges(ChangesetList& viewChangesets) {
    if (m_viewItems.empty())
        return;
    // Each view item at the position of its changeset; items whose changeset left the list go.
    std::vector<std::pair<std::size_t, ItemPtr>> positions;
    for (const ItemPtr& item : m_viewItems) {
        const ChangesetPtr changeset = item->Changeset();
        const auto at = std::find(viewChangesets.begin(), viewChangesets.end(), changeset);
        if (changeset && at != viewChangesets.end())
            positions.emplace_back(static_cast<std::size_t>(at - viewChangesets.begin()), item);
    }
    std::stable_sort(positions.begin(), positions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // One view item per changeset is enough. The sort before is stable, so the one recorded first
    // in m_viewItems stays.
    positions.erase(std::unique(positions.begin(), positions.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    positions.end());

    // The mapped folder roots alive at the walk's position: path → item.
    std::vector<std::pair<std::string, ItemPtr>> roots;
    const auto below = [&](const std::string& path, const std::string& folder) {
        return IsBelow(path, folder);
    };
    const auto atOrBelow = [&](const std::string& path, const std::string& folder) {
        return PathsEqual(path, folder) || IsBelow(path, folder);
    };
    const auto dropFirst = [&](const std::string& name) {
        const auto first = std::find_if(roots.begin(), roots.end(),
                                        [&](const auto& root) { return atOrBelow(root.first, name); });
        if (first != roots.end())
            roots.erase(first);
    };
    // The path must begin with from, which callers check first. Moving \A\B\C from \A to \X gives
    // \X\B\C.
    const auto moveBelow = [](const std::string& path, const std::string& from, const std::string& to) {
        return to + path.substr(from.size());
    };
    const auto pass = [&](const ChangesetPtr& changeset) {
        if (changeset->ReadOnlyFiles().empty())
            return;
        // A changeset is judged by its first item alone, and changes that begin with a file do not
        // touch the roots.
        const ItemPtr& f = changeset->ReadOnlyFiles().front();
        if (f->ItemType() != CommonItemType::Folder)
            return;
        if (f->HasChangeKind(CommonChangeKind::Add | CommonChangeKind::Branch)) {
            if (!StarTeamMappingHelper::FindItemMapping(f.get(), &m_session))
                return;
            // A folder at or below a known root is covered by it and must not become a second
            // root, or one change would be passed on twice.
            if (std::any_of(roots.begin(), roots.end(),
                            [&](const auto& root) { return atOrBelow(f->Name(), root.first); }))
                return;
            // The reverse case: a mapped folder added above existing roots takes their place.
            std::erase_if(roots, [&](const auto& root) { return below(root.first, f->Name()); });
            roots.emplace_back(f->Name(), f);
        } else if (f->HasChangeKind(CommonChangeKind::Rename) && f->PreviousRevision()) {
            const std::string& from = f->PreviousRevision()->Name();
            for (auto& root : roots)
                if (below(root.first, from))
                    root.first = moveBelow(root.first, from, f->Name());
            dropFirst(from);
        } else if (f->HasChangeKind(CommonChangeKind::Delete)) {
            dropFirst(f->Name());
        }
    };

    std::size_t walked = 0;
    std::size_t inserted = 0;
    for (const auto& [originalPosition, v] : positions) {
        // With view items at 3 and 7 and two changesets inserted after the first, the second item
        // is now found at 9.
        const std::size_t position = originalPosition + inserted;
        // Stops short of the view item's own changeset, since the roots must still carry the paths
        // they had before it.
        for (; walked < position; ++walked)
            pass(viewChangesets[walked]);
        const bool isDelete = IsExactly(*v, CommonChangeKind::Delete);
        const bool isRename = IsExactly(*v, CommonChangeKind::Rename) && v->PreviousRevision();
        // Combined kinds are not passed on. The changeset itself is not lost to the walk: the
        // catch-up loop of the next view item takes it in.
        if (!isDelete && !isRename)
            continue;
        const std::string& from = isDelete ? v->Name() : v->PreviousRevision()->Name();
        // A copy of the pointer, because the insertion further down may move the list's storage
        // and a reference would then dangle.
        const ChangesetPtr source = viewChangesets[position];
        ChangesetList made;
        for (auto root = roots.begin(); root != roots.end();) {
            // Strictly below: the folder itself already has its change in the source changeset.
            if (!below(root->first, from)) {
                ++root;
                continue;
            }
            auto changeset = std::make_shared<StarTeamChangeset>();
            changeset->SetAuthor(source->Author());
            changeset->SetComment(source->Comment());
            changeset->SetDate(source->Date());
            changeset->SetName(source->Name());
            changeset->SetType(source->Type());
            auto item = std::make_shared<StarTeamHistoryItem>();
            // The identity comes from the mapped root, while branch, kind and date come from the
            // folder change that reaches it.
            item->CopyStarTeamIds(*root->second);
            item->SetRevision(root->second->Revision());
            item->SetBranch(v->Branch());
            item->SetChangeKind(v->ChangeKind());
            item->SetDate(v->Date());
            item->SetItemType(CommonItemType::Folder);
            item->SetChangeset(changeset);
            if (isDelete) {
                item->SetName(root->first);
            } else {
                auto previous = std::make_shared<StarTeamHistoryItem>();
                previous->CopyStarTeamIds(*root->second);
                previous->SetRevision(root->second->Revision());
                previous->SetBranch(v->Branch());
                previous->SetDate(v->Date());
                previous->SetItemType(CommonItemType::Folder);
                previous->SetName(root->first);
                previous->SetChangeset(changeset);
                // Renaming \A to \X with a root at \A\B gives an item named \X\B whose previous
                // revision is \A\B.
                item->SetName(moveBelow(root->first, from, v->Name()));
                item->SetPreviousRevision(previous);
            }
            changeset->Files().push_back(item);
            DetailLine("The " + std::string(isDelete ? "delete" : "rename") + " of the folder " + from +
                       " of the view " + v->Branch() + " reaches its mapped folder " + root->first);
            made.push_back(changeset);
            const ItemPtr movedRoot = item;
            const std::string newPath = item->Name();
            root = roots.erase(root);
            if (isRename) {
                // The root lives on under its new path with the new item, so a later change starts
                // from there. Stepping past it matters: after a rename of \A to \A\Old, the moved
                // root lies below \A again and would otherwise be handled without end.
                roots.insert(root, {newPath, movedRoot});
                ++root;
            }
        }
        // Placed directly after the source and in the order of the roots, so the passed-on changes
        // follow the one that caused them.
        viewChangesets.insert(viewChangesets.begin() + static_cast<std::ptrdiff_t>(position) + 1,
                              made.begin(), made.end());
        inserted += made.size();
        // The new changesets are the view item's own doing: the walk passes over them.
        if (walked == position) {
            pass(viewChangesets[walked]);
            // With the view item at 4 and two changesets made, the walk goes on at 7. The roots
            // were already updated in the loop above.
            walked += 1 + made.size();
        }
    }
}

} // namespace vantrel::converters::starteam
