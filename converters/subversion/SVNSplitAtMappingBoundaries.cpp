// A copy or move lands in the target as one recursive branch or rename only when its source and
// its target are laid out alike. Where a sub-folder on either side is cloaked or mapped to another
// place, the copy is split into parts that each land under their own mapping.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNVersionControlSession.h"
#include "converters/subversion/detail/ItemKinds.h"

#include <algorithm>
#include <set>

namespace vantrel::converters::subversion {

using detail::Has;
using framework::CommonChangeKind;
using framework::CommonItemType;
using framework::HasAnyKind;

namespace {

std::string Trimmed(std::string text, std::size_t keep) {
    while (text.size() > keep && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The part of path below folder, without separators at either end.
std::string Relative(const std::string& path, const std::string& folder) {
    std::string rest = path.size() > folder.size() ? path.substr(folder.size()) : std::string();
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    return Trimmed(rest, 0);
}

} // namespace

void SVNAnalysisEngine::SplitAtMappingBoundaries(const ChangesetPtr& revision, const ItemPtr& x,
                                                 ItemList& extra) {
    const auto previous = x->PreviousRevision();
    if (!previous) {
        return;
    }
    const int r = revision->Revision();
    const bool folder = x->ItemType() == CommonItemType::Folder;
    const auto sourceMapping = m_svnSession.GetMappingForPath(previous->Name(), true);
    if (sourceMapping && sourceMapping->Cloak) {
        // Nothing in the target to copy or move from: the item and what it holds are added.
        if (!folder && Has(*x, CommonChangeKind::Rename | CommonChangeKind::Branch)) {
            x->SetChangeKind(CommonChangeKind::Add);
            x->SetRecursive(false);
        } else if (folder && Has(*x, CommonChangeKind::Rename | CommonChangeKind::Branch)) {
            for (const ItemPtr& item :
                 ListItems(revision, x->Name(), r, CommonChangeKind::Add, false, false)) {
                extra.push_back(item);
            }
            x->SetChangeKind(CommonChangeKind::None);
        }
        return;
    }
    if (!folder || !x->Recursive() || !sourceMapping) {
        return;
    }
    const auto targetMapping = m_svnSession.GetMappingForPath(x->Name(), true);
    // Whether a mapping below path is laid out differently from the enclosing one.
    const auto differs = [&](const std::string& path, const toolkit::VersionControlMapping& enclosing) {
        const std::string source = Trimmed(enclosing.Source, 1);
        const std::string target = Trimmed(enclosing.Target, 2);
        for (const auto& mapping : m_svnSession.Mappings()) {
            const std::string below = Trimmed(mapping.Source, 1);
            if (!m_matcher.IsBelow(below, path)) {
                continue;
            }
            const std::string belowTarget = Trimmed(mapping.Target, 2);
            if (mapping.Cloak || below.size() < source.size() || belowTarget.size() < target.size() ||
                Relative(below, source) != Relative(belowTarget, target)) {
                return true;
            }
        }
        return false;
    };
    if (!differs(previous->Name(), *sourceMapping) &&
        !(targetMapping && differs(x->Name(), *targetMapping))) {
        return;
    }

    const int previousRevision = RevisionOf(previous->Changeset(), r - 1);
    const auto sourceRoot = m_algorithms->MapPath(previous->Name());
    const auto targetRoot = m_algorithms->MapPath(x->Name());
    ItemList listing = ListItems(revision, x->Name(), r, x->ChangeKind(), false, true);
    ItemList unmappable;
    std::set<std::string, SegmentLess> apart; // paths whose part lands elsewhere than its folder's
    for (const ItemPtr& item : listing) {
        if (!IsMapped(item->Name())) {
            item->SetChangeKind(CommonChangeKind::None);
            unmappable.push_back(item);
            continue;
        }
        const std::string from = Moved(item->Name(), x->Name(), previous->Name());
        auto source = SVNHistoryItem::MakePreviousRevision(from, previousRevision, item->ItemType());
        if (previous->HasStoredEffectiveChangeset()) {
            source->SetBareEffectiveChangeset(
                SVNChangeset::MakeBare(RevisionOf(previous->EffectiveChangeset(), previousRevision)));
        }
        item->SetPreviousRevision(source);
        item->SetRecursive(false);
        if (!IsMapped(from)) {
            unmappable.push_back(item);
            continue;
        }
        // Mapped on both sides, but not where a copy of its folder would put or take it: a
        // part of its own, and its folder cannot be copied whole.
        if (item->Name() == x->Name()) {
            continue;
        }
        const std::string folder = item->Name().substr(0, item->Name().rfind('/'));
        const std::string name = item->Name().substr(folder.size());
        const auto within = [&](const std::optional<std::string>& root) {
            return root ? std::optional<std::string>(*root + name) : std::nullopt;
        };
        if (m_algorithms->MapPath(from) !=
                within(m_algorithms->MapPath(Moved(folder, x->Name(), previous->Name()))) ||
            m_algorithms->MapPath(item->Name()) != within(m_algorithms->MapPath(folder))) {
            apart.insert(item->Name());
        }
    }
    if (unmappable.empty() && apart.empty()) {
        return;
    }
    const std::set<const SVNHistoryItem*> out = [&] {
        std::set<const SVNHistoryItem*> set;
        for (const ItemPtr& item : unmappable) {
            set.insert(item.get());
        }
        return set;
    }();
    for (const ItemPtr& item : unmappable) {
        apart.insert(item->Name());
    }
    // A move in parts would move each part out from under the folder moved before it: the parts
    // are branched from where they were, and the old place is deleted.
    const bool moved = Has(*x, CommonChangeKind::Rename);
    const CommonChangeKind kind =
        moved ? (x->ChangeKind() & ~(CommonChangeKind::Rename | CommonChangeKind::Edit)) |
                    CommonChangeKind::Branch
              : x->ChangeKind();
    std::vector<std::pair<std::string, CommonItemType>> gone;
    if (moved) {
        // The old place goes, and with it each part that lay under a mapping of its own there.
        gone.emplace_back(previous->Name(), CommonItemType::Folder);
        for (const ItemPtr& item : listing) {
            const auto& from = item->PreviousRevision();
            if (!from || !apart.count(item->Name()) || !IsMapped(from->Name())) {
                continue;
            }
            const bool under = std::any_of(gone.begin() + 1, gone.end(), [&](const auto& other) {
                return StartsWithFolder(from->Name(), other.first);
            });
            const std::string rest = Relative(from->Name(), previous->Name());
            if (!under &&
                m_algorithms->MapPath(from->Name()) != (sourceRoot ? *sourceRoot + "/" + rest : "")) {
                gone.emplace_back(from->Name(), item->ItemType());
            }
        }
    }
    x->SetChangeKind(CommonChangeKind::None);
    x->SetRecursive(false);

    ItemList parts, setApart;
    std::string covered; // the last folder that became recursive
    for (const ItemPtr& item : listing) {
        if (out.count(item.get())) {
            continue;
        }
        if (!covered.empty() && StartsWithFolder(item->Name(), covered)) {
            continue;
        }
        item->SetChangeKind(kind);
        item->SetNeedsClassification(false);
        if (item->ItemType() == CommonItemType::Folder) {
            const bool holdsApart = std::any_of(apart.begin(), apart.end(), [&](const std::string& path) {
                return StartsWithFolder(path, item->Name());
            });
            if (holdsApart) {
                // The target branches a folder with everything below it: one whose parts land
                // elsewhere is added, and its parts come on their own.
                if (HasAnyKind(kind, CommonChangeKind::Branch)) {
                    item->SetChangeKind(CommonChangeKind::Add);
                    item->SetPreviousRevision(nullptr);
                }
                setApart.push_back(item);
                continue;
            }
            item->SetRecursive(true);
            covered = item->Name();
        }
        parts.push_back(item);
    }
    // An item of the revision at a part's path (an edit in the copy) goes with the part.
    const auto absorb = [&](const ItemPtr& part) {
        for (const ItemPtr& other : revision->ReadOnlyFiles()) {
            if (other != x && other != part && other->ChangeKind() != CommonChangeKind::None &&
                other->Name() == part->Name()) {
                if (part->ItemType() == CommonItemType::File && Has(*other, CommonChangeKind::Edit)) {
                    part->SetChangeKind(part->ChangeKind() | CommonChangeKind::Edit);
                }
                other->SetChangeKind(CommonChangeKind::None);
            }
        }
    };
    for (const ItemPtr& item : unmappable) {
        if (item->ChangeKind() != CommonChangeKind::None) {
            item->SetChangeKind(kind);
        }
    }
    for (const ItemList* list : {&parts, &setApart, &unmappable}) {
        for (const ItemPtr& item : *list) {
            if (item->ChangeKind() != CommonChangeKind::None) {
                absorb(item);
                // An unmappable part goes through the rules again: from a cloaked place it is added.
                item->SetNeedsClassification(list == &unmappable);
            }
            extra.push_back(item);
        }
    }
    for (const auto& [path, type] : gone) {
        auto deletion = MakeItem(revision, path, type, CommonChangeKind::Delete, r);
        deletion->SetNeedsClassification(false);
        extra.push_back(deletion);
    }
}

} // namespace vantrel::converters::subversion
