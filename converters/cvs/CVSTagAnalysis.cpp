/*
 * Turns tags into label changesets appended to the list. For each tag, CandidateBranches finds the
 * branches it may belong to and AnalyseTag settles on one, or on a branch per revision when
 * several remain. Each tagged revision then passes through ChooseRevision and Migrated, which find
 * the revision that stands for it, and becomes a label item followed by its folders. The label
 * items and the set of listed changesets are shared by all tags of one AnalyseTags call, which
 * resets both at its start.
 */
#include "converters/cvs/CVSTagAnalysis.h"

#include "converters/cvs/CVSRevisionNumber.h"
#include "converters/cvs/detail/FolderChain.h"
#include "converters/cvs/detail/ItemSearch.h"

#include <algorithm>

namespace vantrel::converters::cvs {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;
using MessageType = framework::SessionMessageLog::MessageType;

namespace {

// The label-item key: branch, path and revision, which no path or revision contains.
constexpr char KeySeparator = '\n';

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Branch points are weak references. One whose target is gone matches no name.
bool HasBranchPoint(const CVSHistoryItem& revision, const std::string& branch) {
    const auto& points = revision.BranchPoints();
    return std::any_of(points.begin(), points.end(), [&](const auto& point) {
        const auto locked = point.lock();
        return locked && locked->Name == branch;
    });
}

// The branch a revision of a tag without a branch of its own is labelled on: searched in `names`.
// A name equal to the revision's branch is taken and the search goes on (a later name may be a
// branch sprouting from this revision); one of its branch points is taken and ends it.
std::string SearchBranch(const std::vector<std::string>& names, const CVSHistoryItem& revision, bool& found) {
    // The trunk's name is the empty string, so the returned text cannot tell "trunk" from
    // "nothing"; `found` does.
    found = false;
    std::string taken;
    for (const std::string& name : names) {
        if (name == revision.Branch()) {
            taken = name;
            found = true;
        } else if (HasBranchPoint(revision, name)) {
            found = true;
            return name;
        } else if (found) {
            // Once the revision's own branch is taken, the first unrelated name ends the search.
            // For a trunk revision with a branch point B, the names "", A, B give the trunk: A
            // stops the search before B is seen.
            break;
        }
    }
    return taken;
}

} // namespace

CVSTagAnalysis::CVSTagAnalysis(CVSAnalysisEngine& engine) : m_engine(engine) {}

bool CVSTagAnalysis::IsOnVendorBranch(const CVSHistoryItem& revision) {
    return !revision.Branch().empty() &&
           CVSRevisionNumber::IsOnBranch(revision.Revision(), VendorBranchNumber);
}

void CVSTagAnalysis::AnalyseTags(ChangesetList& changesets,
                                 const std::map<std::string, CVSAnalysisProvider::TagPtr>& tags,
                                 CVSAnalysisEngine::ChangesetBranchMap& labelMap) {
    labelMap.clear();
    m_labelItems.clear();
    m_listed.clear();
    // Filled before any label is appended, so labels never count as migrated changesets. The set
    // holds plain pointers, which stay valid because the list owns the changesets.
    for (const ChangesetPtr& changeset : changesets)
        m_listed.insert(changeset.get());
    for (const auto& [name, tag] : tags) {
        if (tag && m_engine.PassesNameFilter(name))
            AnalyseTag(changesets, *tag, labelMap);
    }
}

// Returns the branches the tag may belong to, sorted, so the trunk's empty name comes first.
// AnalyseTag and PruneParents both look for it at the front. The result is empty when no tagged
// revision counts.
std::vector<std::string> CVSTagAnalysis::CandidateBranches(const CVSTag& tag) {
    const bool ignoreVendor = m_engine.IgnoreDefaultVendorBranch();
    std::vector<ItemPtr> counting;
    for (const ItemPtr& revision : tag.Revisions) {
        // Revisions on unmapped branches or outside the mappings have no say in the branch, nor do
        // vendor revisions when that branch is ignored.
        if (m_engine.HasActiveBranchMapping(revision->Branch()) && m_engine.IsMapped(*revision) &&
            !(ignoreVendor && IsOnVendorBranch(*revision)))
            counting.push_back(revision);
    }
    std::vector<std::string> candidates;
    std::vector<std::string> leaves;
    for (const ItemPtr& revision : counting) {
        if (Contains(candidates, revision->Branch()))
            continue;
        candidates.push_back(revision->Branch());
        // The first counting revision of a branch decides whether the branch is a leaf; later ones
        // are skipped by the check above.
        if (revision->BranchPoints().empty() && !Contains(leaves, revision->Branch()))
            leaves.push_back(revision->Branch());
    }
    std::sort(candidates.begin(), candidates.end());

    // One branch that nothing sprouts from: of the others, keep those that are not its parents.
    if (candidates.size() > 1 && leaves.size() == 1) {
        const std::string& leaf = leaves.front();
        const bool hadTrunk = Contains(candidates, "");
        std::vector<std::string> rebuilt;
        for (const ItemPtr& revision : counting) {
            const std::string& branch = revision->Branch();
            // A branch is dropped only if all its counting revisions are branch points of the
            // leaf. With A and B tagged and B sprouting from each tagged revision on A, only B is
            // left; one revision on A without that branch point keeps A.
            if (branch.empty() || branch == leaf || Contains(rebuilt, branch) ||
                HasBranchPoint(*revision, leaf))
                continue;
            rebuilt.push_back(branch);
        }
        if (hadTrunk)
            rebuilt.push_back("");
        rebuilt.push_back(leaf);
        std::sort(rebuilt.begin(), rebuilt.end());
        candidates = std::move(rebuilt);
    }
    const bool hasTrunk = Contains(candidates, "");
    // The trunk with one named branch is left alone here, because AnalyseTag settles that pair
    // itself with a warning.
    if (candidates.size() > 2 || (candidates.size() == 2 && !hasTrunk))
        PruneParents(tag, candidates);
    return candidates;
}

// Removes each branch that is the parent of another candidate. The trunk is set aside meanwhile
// and put back in front, so it is never pruned and the order stays sorted.
void CVSTagAnalysis::PruneParents(const CVSTag& tag, std::vector<std::string>& candidates) {
    const bool hadTrunk = !candidates.empty() && candidates.front().empty();
    if (hadTrunk)
        candidates.erase(candidates.begin());
    const auto prune = [&] {
        // After an erase the next candidate has moved into place `a`, so the index advances only
        // when nothing was removed.
        for (std::size_t a = 0; a + 1 < candidates.size();) {
            bool removed = false;
            for (std::size_t c = a + 1; c < candidates.size(); ++c) {
                if (TagHasParentChildRelationship(tag, candidates[a], candidates[c])) {
                    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(a));
                    removed = true;
                    break;
                }
            }
            if (!removed)
                ++a;
        }
    };
    prune();
    // One pass tests only earlier names as parents of later ones; reversing covers the other
    // direction. If A sprouts from B, the first pass over A, B, C keeps both, and the second, over
    // C, B, A, removes B.
    std::reverse(candidates.begin(), candidates.end());
    prune();
    std::reverse(candidates.begin(), candidates.end());
    if (hadTrunk)
        candidates.insert(candidates.begin(), "");
}

// Builds the label for one tag and appends it only if it has items. A tag without candidate
// branches gives neither a label nor a message.
void CVSTagAnalysis::AnalyseTag(ChangesetList& changesets, const CVSTag& tag,
                                CVSAnalysisEngine::ChangesetBranchMap& labelMap) {
    auto label = std::make_shared<CVSChangeset>();
    label->SetAuthor(m_engine.LabelUserMapping());
    label->SetDate(tag.Date);
    label->SetName(tag.Name);
    label->SetType(CommonChangesetType::Tag);
    FolderItems folders;

    const std::vector<std::string> candidates = CandidateBranches(tag);
    if (candidates.empty())
        return;
    // Left unset when several branches remain, and each revision then looks for its own branch in
    // the loop below.
    std::optional<std::string> tagBranch;
    if (candidates.size() == 1) {
        tagBranch = candidates.front();
    } else if (candidates.size() == 2 && candidates.front().empty()) {
        m_engine.LogAnalysisMessage(MessageType::Warning, tag.Name, TrunkAndBranchMessage);
        tagBranch = candidates.back();
    } else {
        m_engine.LogAnalysisMessage(MessageType::Warning, tag.Name, ManyBranchesMessage);
    }

    std::vector<std::string> chosenOrder;
    std::map<std::string, int> chosenCounts;
    for (const ItemPtr& revision : tag.Revisions) {
        std::string branch;
        if (tagBranch) {
            branch = *tagBranch;
        } else {
            bool found = false;
            // Branches already chosen for this tag are tried first, so later files gather on them
            // where they can. When neither search succeeds, `branch` stays empty and the revision
            // keeps the branch it is on.
            branch = SearchBranch(chosenOrder, *revision, found);
            if (!found)
                branch = SearchBranch(candidates, *revision, found);
            if (found && !Contains(chosenOrder, branch))
                chosenOrder.push_back(branch);
        }

        ItemPtr chosen = Migrated(revision, ChooseRevision(revision));
        if (!chosen) {
            // Out of the mappings altogether is not a loss; a file the label's branch maps is.
            CVSHistoryItem probe;
            probe.SetName(revision->Name());
            probe.SetBranch(branch);
            if (m_engine.FindChangeMapping(probe))
                m_engine.LogAnalysisMessage(MessageType::Warning, tag.Name + ": " + revision->ToString(),
                                            LeftOutMessage);
            continue;
        }
        // The file was tagged on another branch than the label's. If the changeset that created
        // the branch holds the file, its item there takes over: a file tagged on the trunk for a
        // label on B is labelled as B's copy. Otherwise the label keeps the revision from the
        // other branch.
        if (!branch.empty() && chosen->Branch() != branch) {
            if (const ChangesetPtr branching = m_engine.FindBranchChangeset(changesets, branch)) {
                if (ItemPtr branched = detail::FindByName(branching->ReadOnlyFiles(), chosen->Name()))
                    chosen = branched;
            }
        }
        // A dead revision means the file does not exist at that point, so the label leaves it out
        // without a message.
        if (chosen->IsDead())
            continue;

        const std::string key =
            chosen->Branch() + KeySeparator + chosen->Name() + KeySeparator + chosen->Revision();
        // The reference points into the map, so filling `item` stores it for later tags. Two tags
        // naming the same revision on the same branch put one shared item in both labels.
        ItemPtr& item = m_labelItems[key];
        if (!item) {
            item = std::make_shared<CVSHistoryItem>();
            item->SetChangeKind(CommonChangeKind::Label);
            item->SetBranch(chosen->Branch());
            item->SetDate(chosen->Date());
            item->SetName(chosen->Name());
            item->SetRevision(chosen->Revision());
            item->State = chosen->State;
            item->LineEndings = chosen->LineEndings;
            // The effective changeset is the one that migrated the revision, not the label, since
            // the item may belong to several labels.
            item->SetEffectiveChangeset(chosen->Changeset());
        }
        ++chosenCounts[chosen->Branch()];
        label->Files().push_back(item);
        AddLabelFolderChain(label, item, folders);
    }

    if (label->ReadOnlyFiles().empty())
        return;
    // Counted by the branches the items really lie on, which can differ from tagBranch. A label
    // spread over two branches gets no entry in the map.
    if (chosenCounts.size() == 1)
        labelMap[label] = chosenCounts.begin()->first;
    changesets.push_back(label);
}

// Returns the item that a listed changeset contains, or null. A null `chosen` skips the loop and
// gives null.
CVSTagAnalysis::ItemPtr CVSTagAnalysis::Migrated(const ItemPtr& revision, const ItemPtr& chosen) {
    // A revision whose changeset left the list (an import's 1.1, a revision of the ignored vendor
    // branch) is never migrated: the nearest earlier one that is stands for it when no line
    // changed in between.
    for (ItemPtr candidate = chosen; candidate; candidate = m_engine.NearestMappedAncestor(candidate, true)) {
        const ChangesetPtr changeset = candidate->Changeset();
        // The first listed candidate decides, and earlier ones are not tried after it. `chosen`
        // itself needs no content check here, because ChooseRevision returns either the revision
        // itself or one at distance 0.
        if (changeset && m_listed.contains(changeset.get()))
            return candidate == chosen || m_engine.ContentDistance(revision, candidate) == 0 ? candidate
                                                                                             : nullptr;
    }
    return nullptr;
}

// Picks a mapped revision with the tagged content, or null. The tagged revision itself is
// preferred, except for the first vendor import while the vendor branch is ignored: there a mapped
// ancestor of equal content goes first.
CVSTagAnalysis::ItemPtr CVSTagAnalysis::ChooseRevision(const ItemPtr& revision) {
    if (IsOnVendorBranch(*revision) && m_engine.IgnoreDefaultVendorBranch() &&
        revision->Revision() == VendorImportRevision) {
        const ItemPtr ancestor = m_engine.NearestMappedAncestor(revision, true);
        if (ancestor && m_engine.ContentDistance(revision, ancestor) == 0)
            return ancestor;
        return m_engine.IsMapped(*revision) ? revision : nullptr;
    }
    if (m_engine.IsMapped(*revision))
        return revision;
    const ItemPtr nearest = m_engine.NearestMappedRevision(revision, true);
    if (nearest && m_engine.ContentDistance(revision, nearest) == 0)
        return nearest;
    return nullptr;
}

// Looks at the tagged files on `child` one by one; a single contradiction gives false. Files that
// cannot decide are skipped, so the answer is also true when none of them decides.
bool CVSTagAnalysis::TagHasParentChildRelationship(const CVSTag& tag, const std::string& parent,
                                                   const std::string& child) {
    const CVSAnalysisProvider& store = m_engine.Store();
    for (const ItemPtr& revision : tag.Revisions) {
        if (revision->Branch() != child)
            continue;
        const auto points = store.FileBranchPoints.find(revision->Name());
        const auto revisions = store.FileRevisions.find(revision->Name());
        if (points == store.FileBranchPoints.end() || revisions == store.FileRevisions.end())
            return false;
        const auto parentNumber = points->second.find(parent);
        // The file has no branch named `parent`, so it says nothing about the two.
        if (parentNumber == points->second.end())
            continue;
        const auto childNumber = points->second.find(child);
        const std::string childText =
            childNumber == points->second.end() ? std::string() : childNumber->second;
        const auto& all = revisions->second;
        const bool parentHasRevisions =
            std::any_of(all.begin(), all.end(), [&](const ItemPtr& r) { return r->Branch() == parent; });
        if (!parentHasRevisions) {
            if (!CVSRevisionNumber::IsSameBranch(parentNumber->second, childText))
                return false;
            continue;
        }
        const auto sprout =
            std::find_if(all.begin(), all.end(), [&](const ItemPtr& r) { return HasBranchPoint(*r, child); });
        if (sprout == all.end() ||
            !CVSRevisionNumber::IsOnBranch((*sprout)->Revision(), parentNumber->second))
            return false;
    }
    return true;
}

// Climbs from the item's folder to the mapping root and adds a folder item at each level.
// `folders` belongs to one label, so a folder enters that label once, with the date and branch of
// the first item that reached it.
void CVSTagAnalysis::AddLabelFolderChain(const ChangesetPtr& label, const ItemPtr& item,
                                         FolderItems& folders) {
    // An item that no mapping covers gets no folders: there is no root to stop at.
    const auto mapping = m_engine.FindChangeMapping(*item);
    if (!mapping)
        return;
    const std::string root = detail::MappingRoot(*mapping);
    std::string path = item->Name();
    while (true) {
        path = detail::ParentFolder(path);
        if (path.empty())
            path = RootFolder;
        // A known folder had its parents added in the same climb, so the rest of the way is
        // already done.
        if (folders.contains(path))
            return;
        auto folder = std::make_shared<CVSHistoryItem>();
        folder->SetName(path);
        folder->SetChangeKind(CommonChangeKind::Label);
        folder->SetDate(item->Date());
        folder->SetBranch(item->Branch());
        folder->SetItemType(CommonItemType::Folder);
        folder->SetChangeset(label);
        folder->SetEffectiveChangeset(item->EffectiveChangeset());
        folder->State = FolderState;
        label->Files().push_back(folder);
        folders[path] = folder;
        // The root is added before the climb ends. The module's top ends it too, for a path that
        // does not meet `root`.
        if (path == root || path == RootFolder)
            return;
    }
}

} // namespace vantrel::converters::cvs
