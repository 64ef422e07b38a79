// A branch made from a mixed-revision working copy: Subversion records the copy of the folder at
// one revision and, below it, replacements of the children that the working copy held at other
// revisions. The target cannot branch a folder and replace parts of it in one changeset, so the
// copy becomes a branch of each part from the revision it really came from.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/detail/ItemKinds.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace vantrel::converters::subversion {

using detail::Has;
using detail::IsFolder;
using framework::CommonChangeKind;
using framework::CommonItemType;
using framework::HasAnyKind;

namespace {

void SetNone(SVNHistoryItem& item) {
    item.SetChangeKind(CommonChangeKind::None);
    item.SetRecursive(false);
}

} // namespace

bool SVNAnalysisEngine::ExpandReplacedChildren(const ChangesetPtr& revision, const ItemPtr& item,
                                               const ItemList& folders, ItemList& removals, ItemList& extra) {
    const auto& previous = item->PreviousRevision();
    // A copy that replaces a folder is compared with what it replaces by the replacement rules.
    if (!IsFolder(*item) || !Has(*item, CommonChangeKind::Branch) || !previous || !item->ChangeItem() ||
        item->HasAction(svn::ChangeAction::Replace)) {
        return false;
    }
    const ItemList files = revision->ReadOnlyFiles();
    for (const ItemPtr& other : files) {
        if (other != item && other->ChangeKind() != CommonChangeKind::None &&
            other->HasAction(svn::ChangeAction::Delete) && other->Name() == previous->Name()) {
            return false;
        }
    }
    ItemList contents;
    bool replacedCopy = false;
    for (const ItemPtr& other : files) {
        if (other != item && other->ChangeKind() != CommonChangeKind::None &&
            StartsWithFolder(other->Name(), item->Name())) {
            contents.push_back(other);
            replacedCopy = replacedCopy || (other->HasAction(svn::ChangeAction::Replace) && other->IsCopy());
        }
    }
    if (!replacedCopy) {
        return false;
    }

    const int r = revision->Revision();
    SetBreadcrumb("replaced children", item);
    ItemList withItem = folders;
    withItem.push_back(item);
    ItemList changes = CompareFolders(revision, item->Name(), r - 1, item->Name(), r);
    for (const ItemPtr& change : changes) {
        ItemPtr same;
        for (const ItemPtr& other : files) {
            if (other->ChangeKind() == CommonChangeKind::None) {
                continue;
            }
            if (core::EqualsIgnoreCase(other->Name(), change->Name()) &&
                other->HasAction(svn::ChangeAction::Delete)) {
                SetNone(*other);
                contents.erase(std::remove(contents.begin(), contents.end(), other), contents.end());
            } else if (other->Name() == change->Name()) {
                same = other;
            }
        }
        if (same && same->IsCopy()) {
            change->SetChangeKind(CommonChangeKind::Branch);
            change->SetPreviousRevision(same->PreviousRevision());
        } else if (same && Has(*same, CommonChangeKind::Edit)) {
            // A folder's own edit changes only its properties: its externals file is compared below.
            const CommonChangeKind kind = IsFolder(*change)
                                              ? CommonChangeKind::Branch
                                              : CommonChangeKind::Edit | CommonChangeKind::Branch;
            if (!InheritEnclosingCopy(change, withItem, kind)) {
                change->SetChangeKind(same->ChangeKind());
                change->SetPreviousRevision(same->PreviousRevision());
            }
        } else if (same) {
            change->SetChangeKind(same->ChangeKind());
            change->SetPreviousRevision(same->PreviousRevision());
        } else if (!Has(*change, CommonChangeKind::Delete)) {
            InheritEnclosingCopy(change, withItem, CommonChangeKind::Branch);
        }
    }

    // A folder whose every item came with it from one place and revision is branched whole.
    ItemList ordered = changes;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ItemPtr& a, const ItemPtr& b) { return SegmentLess()(a->Name(), b->Name()); });
    for (const ItemPtr& folder : ordered) {
        const auto& source = folder->PreviousRevision();
        if (!IsFolder(*folder) || folder->ChangeKind() == CommonChangeKind::None || !source) {
            continue;
        }
        ItemList below;
        bool whole = true;
        for (const ItemPtr& change : changes) {
            if (change->ChangeKind() == CommonChangeKind::None ||
                !StartsWithFolder(change->Name(), folder->Name())) {
                continue;
            }
            below.push_back(change);
            const auto& from = change->PreviousRevision();
            whole = whole && from && from->Revision() == source->Revision() &&
                    from->Name() == source->Name() + change->Name().substr(folder->Name().size());
        }
        if (!whole) {
            continue;
        }
        for (const ItemPtr& change : below) {
            SetNone(*change);
        }
        folder->SetRecursive(true);
    }
    // The target branches a folder with all it holds; one that came only in part is added, and
    // its parts bring their own branches.
    for (const ItemPtr& folder : changes) {
        if (IsFolder(*folder) && !folder->Recursive() && Has(*folder, CommonChangeKind::Branch)) {
            folder->SetChangeKind(CommonChangeKind::Add);
            folder->SetPreviousRevision(nullptr);
        }
    }
    changes.erase(
        std::remove_if(changes.begin(), changes.end(),
                       [](const ItemPtr& change) { return change->ChangeKind() == CommonChangeKind::None; }),
        changes.end());
    for (const ItemPtr& change : changes) {
        change->SetNeedsClassification(false);
    }
    MergeItems(extra, changes);
    // The parts' externals files: a folder added here has none yet; one branched whole brings
    // its source's, which a definition set on it in this revision replaces.
    for (const ItemPtr& change : changes) {
        const auto& source = change->PreviousRevision();
        if (IsFolder(*change) && Has(*change, CommonChangeKind::Add)) {
            DetectExternalsChange(change, extra, true);
        } else if (IsFolder(*change) && Has(*change, CommonChangeKind::Branch) && source) {
            DetectExternalsChangeFrom(change, extra, source->Name(), RevisionOf(source->Changeset(), r - 1));
        }
    }
    // The parts' expanded keywords take their new place too.
    for (const ItemPtr& change : changes) {
        if (Has(*change, CommonChangeKind::Branch)) {
            AddKeywordEdits(revision, change, extra);
        }
    }
    SetNone(*item);
    removals.push_back(item);

    // What the revision recorded below the folder is now said by the changes.
    for (const ItemPtr& former : contents) {
        if (former->ChangeKind() == CommonChangeKind::None) {
            continue;
        }
        if (Has(*former, CommonChangeKind::Delete)) {
            // The folder did not hold it before this revision (a deletion the comparison saw has
            // gone above), so the target has nothing there to delete.
            SetNone(*former);
            removals.push_back(former);
            continue;
        }
        bool edited = !IsFolder(*former) && Has(*former, CommonChangeKind::Edit);
        if (!IsFolder(*former) && !edited && former->PreviousRevision()) {
            const auto& from = former->PreviousRevision();
            edited =
                ContentDiffers(former->Name(), RevisionOf(former->EffectiveChangeset(), r), from->Name(),
                               RevisionOf(from->EffectiveChangeset(), RevisionOf(from->Changeset(), r - 1)));
        }
        const auto change = std::find_if(changes.begin(), changes.end(),
                                         [&](const ItemPtr& c) { return c->Name() == former->Name(); });
        if (edited && change == changes.end()) {
            former->SetChangeKind(CommonChangeKind::Edit);
            former->SetRecursive(false);
            continue;
        }
        if (edited) {
            (*change)->SetChangeKind((*change)->ChangeKind() | CommonChangeKind::Edit);
        }
        SetNone(*former);
        removals.push_back(former);
    }
    return true;
}

} // namespace vantrel::converters::subversion
