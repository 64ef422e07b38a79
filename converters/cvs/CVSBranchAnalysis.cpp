/*
 * Gives each mapped branch a place in the changeset list by walking that list once per branch, so
 * the early stop on dates relies on the list running forward in time. The walk builds one branch
 * changeset in front of the first commit that needs it, then compares later commits with its items
 * and repairs or moves what does not fit. What one walk learns lives in a BranchState, which the
 * helpers read and update and which is dropped when the branch is done. Merging late changesets
 * and adding folders come after the walk, once the positions and the set of branched files are
 * settled.
 */
#include "converters/cvs/CVSBranchAnalysis.h"

#include "converters/cvs/CVSMappingHelper.h"
#include "converters/cvs/CVSRevisionNumber.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "converters/cvs/detail/FolderChain.h"
#include "converters/cvs/detail/ItemSearch.h"

#include <algorithm>

namespace vantrel::converters::cvs {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;

namespace {

// A branch is searched for its first use until this long after its last first commit and its
// last branch point.
constexpr std::int64_t WalkWindowSeconds = 2 * 60 * 60;

// The stable sort leaves items that the comparer ranks equal in the order in which they were
// added.
void SortByName(CVSChangeset& changeset) {
    auto& files = changeset.Files();
    std::stable_sort(files.begin(), files.end(), framework::HistoryItemSecondaryComparer::Instance);
}

// Gives changesets.size() when the changeset is not in the list, so callers compare the result
// with the size before they use it as an index.
std::size_t PositionOf(const CVSBranchAnalysis::ChangesetList& changesets,
                       const CVSBranchAnalysis::ChangesetPtr& changeset) {
    return static_cast<std::size_t>(std::find(changesets.begin(), changesets.end(), changeset) -
                                    changesets.begin());
}

} // namespace

// What one AnalyseBranch walk knows about its branch. It starts fresh for each branch, so paths
// recorded for one branch never count as present on another.
struct CVSBranchAnalysis::BranchState {
    bool NoCommits = false;
    // Null until the walk reaches the place for the branch. It may also be set while the changeset
    // is empty and outside the list, so a non-null pointer does not prove that the branch
    // changeset is in the list.
    ChangesetPtr BranchChangeset;
    // Set before the changeset is built and kept even if it comes out empty, so the attempt is
    // made once per branch.
    bool Made = false;
    std::set<std::string> ParentBranches;
    // Files and folders known to be on the branch by now. An entry leaves when its item is taken
    // out of the branch changeset, and AddBranchFolderChain adds the folders it makes.
    BranchedItems Branched;
    // The changesets that branch files, each once, and the late changesets.
    ChangesetList Branching;
    ChangesetList Late;
    // Paths moved to a late changeset. They are erased from Branched, yet RepairFirstCommit must
    // still see them as being on the branch, or a later first commit would branch the file a
    // second time.
    std::set<std::string> LatePaths;

    bool IsLate(const ChangesetPtr& changeset) const {
        return std::find(Late.begin(), Late.end(), changeset) != Late.end();
    }
    void AddBranching(const ChangesetPtr& changeset) {
        if (std::find(Branching.begin(), Branching.end(), changeset) == Branching.end())
            Branching.push_back(changeset);
    }
};

CVSBranchAnalysis::CVSBranchAnalysis(CVSAnalysisEngine& engine) : m_engine(engine) {}

// Branches are handled in name order, and each walk sees the changesets that earlier walks
// inserted or removed. The dates of a branch without commits are filled in on the shared CVSBranch
// object itself.
void CVSBranchAnalysis::AnalyseBranches(ChangesetList& changesets,
                                        const std::map<std::string, CVSAnalysisProvider::BranchPtr>& branches,
                                        CVSAnalysisEngine::ChangesetBranchMap& branchMap) {
    branchMap.clear();
    for (const auto& [name, branch] : branches) {
        if (!branch || !CVSMappingHelper::IsBranchMapped(name, &m_engine.CvsSession()))
            continue;
        if (m_engine.IgnoreDefaultVendorBranch() && IsVendorBranch(*branch))
            DropVendorBranch(changesets, name);
        else
            AnalyseBranch(changesets, *branch, branchMap);
    }
}

// Decides by the branch number stored for a file, not by the branch name. One branch point whose
// file records the vendor number under this name is enough.
bool CVSBranchAnalysis::IsVendorBranch(const CVSBranch& branch) {
    const auto& points = m_engine.Store().FileBranchPoints;
    return std::any_of(branch.Revisions.begin(), branch.Revisions.end(), [&](const ItemPtr& point) {
        const auto file = points.find(point->Name());
        if (file == points.end())
            return false;
        const auto number = file->second.find(branch.Name);
        return number != file->second.end() && number->second == VendorBranchNumber;
    });
}

void CVSBranchAnalysis::DropVendorBranch(ChangesetList& changesets, const std::string& branch) {
    // Its revisions made while it was the default branch are the trunk's already; the others
    // would reach a branch that is never made.
    std::erase_if(changesets, [&](const ChangesetPtr& changeset) {
        // The branch of the first file decides for the whole changeset. Empty changesets are kept,
        // since they have no file to ask.
        const auto& files = changeset->ReadOnlyFiles();
        if (files.empty() || files.front()->Branch() != branch)
            return false;
        // Each file is logged before its changeset goes, so every revision left out here appears
        // in the messages.
        for (const ItemPtr& file : files)
            m_engine.LogAnalysisMessage(framework::SessionMessageLog::MessageType::Warning, file->ToString(),
                                        VendorRevisionLeftOut);
        return true;
    });
}

// Returns null when no earlier revision with a changeset exists; MakeBranchChangeset then adds the
// file or skips it.
CVSBranchAnalysis::ItemPtr CVSBranchAnalysis::MigratedBase(const ItemPtr& point) {
    // A revision that no changeset holds any more (an import's 1.1, which its vendor revision
    // stands for) has no version to branch from: the next earlier one that has is taken.
    ItemPtr base = m_engine.NearestMappedRevision(point, true);
    while (base && !base->Changeset())
        base = m_engine.NearestMappedAncestor(base, true);
    return base;
}

void CVSBranchAnalysis::AnalyseBranch(ChangesetList& changesets, CVSBranch& branch,
                                      CVSAnalysisEngine::ChangesetBranchMap& branchMap) {
    BranchState state;
    // MaxValue is the initial value of EarliestFirstCommit, so finding it here means that no first
    // revision was recorded on the branch.
    if (branch.EarliestFirstCommit == core::DateTime::MaxValue()) {
        // A branch that was made and never committed on: it appears a second after its last
        // branch point.
        state.NoCommits = true;
        core::DateTime latest = branch.Date;
        for (const ItemPtr& point : branch.Revisions)
            latest = std::max(latest, point->Date());
        // With a last branch point at 10:00:00 the branch is dated 10:00:01. Setting all three
        // dates to that moment lets the walk below treat the branch like one with commits when it
        // looks for the place.
        branch.Date = latest.AddSeconds(1);
        branch.EarliestFirstCommit = branch.Date;
        branch.LatestFirstCommit = branch.Date;
    }

    // From the first changeset on: when only the branch is mapped, the first changeset left is a
    // commit on it, which must not reach the target before the branch exists.
    for (std::size_t index = 0; index < changesets.size(); ++index) {
        // A copy of the pointer, because the inserts and erases below shift the vector's elements
        // and would invalidate a reference into it.
        const ChangesetPtr cs = changesets[index];
        // Changesets that this walk inserted itself come up again as the index advances. They are
        // the pass's own work and must not be checked as commits.
        if (state.IsLate(cs) || cs == state.BranchChangeset)
            continue;
        const bool last = index + 1 == changesets.size();
        // The last changeset is let through even when it is older than the branch, so a branch
        // dated after the whole list still gets its changeset.
        if (branch.EarliestFirstCommit > cs->Date() && !last)
            continue;
        // Both limits must have passed. With the last first commit at 12:00 and the last branch
        // point at 13:00, the walk ends at the first changeset after 15:00.
        if (!state.NoCommits && cs->Date() > branch.LatestFirstCommit.AddSeconds(WalkWindowSeconds) &&
            cs->Date() > branch.Date.AddSeconds(WalkWindowSeconds))
            break;

        // A branch with commits waits for a changeset that has a mapped file on it, or for the end
        // of the list; one without commits takes the first place the date test lets through.
        if (!state.Made && (state.NoCommits || last || m_engine.HasMappedFileOnBranch(*cs, branch.Name))) {
            state.Made = true;
            ChangesetPtr made = MakeBranchChangeset(*cs, branch, state);
            if (!made->ReadOnlyFiles().empty()) {
                state.BranchChangeset = made;
                // An older changeset gets here just as the last entry, so the branch goes behind
                // it. Otherwise the branch goes in front, and the index moves up by one to stay on
                // the same commit.
                if (branch.EarliestFirstCommit > cs->Date()) {
                    changesets.insert(changesets.begin() + static_cast<std::ptrdiff_t>(index) + 1, made);
                } else {
                    changesets.insert(changesets.begin() + static_cast<std::ptrdiff_t>(index), made);
                    ++index;
                }
            } else {
                state.BranchChangeset = made; // kept for look-ups, never in the list
            }
        }
        // With no commits on the branch there is nothing to repair or to move, so the rest of the
        // list need not be read.
        if (state.NoCommits)
            break;

        const auto files = cs->ReadOnlyFiles();
        for (const ItemPtr& file : files) {
            // Commits on other branches go to CheckBranchItem too, because a branch point that is
            // committed late lies on the parent's line and not on the branch itself.
            if (file->Branch() == branch.Name && file->HasChangeKind(CommonChangeKind::Branch))
                RepairFirstCommit(cs, file, branch.Name, state);
            else if (state.Made)
                CheckBranchItem(changesets, index, file, branch.Name, state);
        }
        // CheckBranchItem can take the last item out of the branch changeset, and an empty one
        // must not stay in the list. If it stood at 3 while the commit was at 5, the commit is now
        // at 4, so the index drops by one and the loop goes on with the next changeset.
        if (state.BranchChangeset && state.BranchChangeset->ReadOnlyFiles().empty()) {
            const std::size_t at = PositionOf(changesets, state.BranchChangeset);
            if (at < changesets.size()) {
                changesets.erase(changesets.begin() + static_cast<std::ptrdiff_t>(at));
                if (at < index)
                    --index;
            }
        }
    }

    // Waits until the walk is over, since merging removes changesets and would shift the positions
    // the loop counts on.
    MergeLateBranchChangesets(changesets, state.Late);

    std::set<const CVSChangeset*> folderWork;
    for (const ChangesetPtr& changeset : state.Branching)
        folderWork.insert(changeset.get());
    for (const ChangesetPtr& changeset : state.Late)
        folderWork.insert(changeset.get());
    // Goes through the list in its own order, so a folder shared by several changesets is created
    // in the earliest of them and the later ones find it in Branched. Changesets emptied by the
    // merge are no longer in the list and get no folders.
    for (const ChangesetPtr& changeset : changesets) {
        if (folderWork.erase(changeset.get()) == 0)
            continue;
        AddBranchFolders(changeset, state.Branched);
        SortByName(*changeset);
    }

    // A parent is reported when the branch points lie on exactly one branch and the changeset
    // still has files and a place in the list. With two parents no single source would be right.
    const ChangesetPtr& made = state.BranchChangeset;
    if (made && state.ParentBranches.size() == 1 && !made->ReadOnlyFiles().empty() &&
        PositionOf(changesets, made) < changesets.size())
        branchMap[made] = *state.ParentBranches.begin();
}

bool CVSBranchAnalysis::StartsWithPlaceholder(const CVSHistoryItem& point, const std::string& branch) {
    // cvs's dead placeholders say the file is not there yet: a trunk 1.1 of a file added on the
    // branch, or a first branch revision of a file added to the branch after it was made.
    if (m_engine.IsPlaceholderRevision(point))
        return true;
    const auto& store = m_engine.Store();
    const auto revisions = store.FileRevisions.find(point.Name());
    if (revisions == store.FileRevisions.end())
        return false;
    return std::any_of(revisions->second.begin(), revisions->second.end(), [&](const ItemPtr& revision) {
        return revision->Branch() == branch && m_engine.IsPlaceholderRevision(*revision) &&
               CVSRevisionNumber::IsDirectBranchOf(revision->Revision(), point.Revision());
    });
}

// Builds the changeset without putting it in the list; the caller places it if it has files. The
// author and date come from `at`, the changeset the walk stands on, unless the branch has no
// commits.
CVSBranchAnalysis::ChangesetPtr
CVSBranchAnalysis::MakeBranchChangeset(const CVSChangeset& at, CVSBranch& branch, BranchState& state) {
    auto made = std::make_shared<CVSChangeset>();
    made->SetAuthor(at.Author());
    made->SetDate(at.Date());
    if (state.NoCommits) {
        // A branch never committed on lands wherever the history has a changeset a second after
        // its last branch point: after the last one today, before a commit made later. Its own
        // date and the author of its last branch point keep it the same changeset either way, so
        // an incremental run still finds it (and its mark) and never makes the branch twice.
        made->SetDate(branch.Date);
        ItemPtr last;
        for (const ItemPtr& point : branch.Revisions)
            if (point->Changeset() && (!last || point->Date() > last->Date()))
                last = point;
        // If none of the branch points has a changeset, the author taken from `at` stays.
        if (last)
            made->SetAuthor(last->Changeset()->Author());
    }
    made->SetComment(BranchCommentPrefix + branch.Name);
    made->SetName(branch.Name);
    made->SetType(CommonChangesetType::Branch);

    bool hasBase = false;
    for (const ItemPtr& point : branch.Revisions) {
        if (StartsWithPlaceholder(*point, branch.Name))
            continue;
        ItemPtr base = MigratedBase(point);
        // A dead branch point with no migrated revision before it leaves nothing to branch and
        // nothing to delete.
        if (!base && point->IsDead())
            continue;
        auto item = std::make_shared<CVSHistoryItem>();
        item->SetBranch(branch.Name);
        item->SetDate(point->Date());
        item->SetName(point->Name());
        // The item carries the number of the branch point, not that of the base it is branched
        // from. CheckBranchItem compares later commits with this number and with the base
        // separately.
        item->SetRevision(point->Revision());
        item->State = point->State;
        item->SetChangeset(made);
        item->SetEffectiveChangeset(made);
        // The file is alive at the branch point but has no migrated revision to branch from, so
        // its content arrives as a plain add.
        if (!base) {
            item->SetChangeKind(CommonChangeKind::Add);
        } else {
            CommonChangeKind kind = CommonChangeKind::Branch;
            if (base->IsOrphan) {
                if (ItemPtr ancestor = m_engine.NearestMappedAncestor(base, true))
                    base = ancestor;
            } else if (base->IsDead()) {
                // The file was already removed at its base. It is branched from an earlier
                // revision where one is found and deleted in the same change, so it does not show
                // up as a live file on the branch.
                if (ItemPtr ancestor = m_engine.NearestMappedAncestor(base, false))
                    base = ancestor;
                kind |= CommonChangeKind::Delete;
            }
            // Measured after the base has been replaced above, so it compares the branch point
            // with the revision really branched from. When 1.5 is branched from 1.3 and their
            // content differs, the item needs an edit to bring the content of 1.5.
            if (m_engine.ContentDistance(point, base) > 0)
                kind |= CommonChangeKind::Edit;
            item->SetChangeKind(kind);
            item->SetPreviousRevision(base);
            // Stays false when the changeset holds plain adds alone; it is then not listed for
            // folder work, which looks at branched files.
            hasBase = true;
        }
        made->Files().push_back(item);
        state.Branched[point->Name()] = item;
        state.ParentBranches.insert(point->Branch());
    }
    if (!made->ReadOnlyFiles().empty()) {
        if (hasBase)
            state.AddBranching(made);
        SortByName(*made);
    }
    return made;
}

// Settles what a commit marked as a branch really does, given what is on the branch by now. It may
// keep the branch, or turn it into a delete, an undelete with edit, an edit or an add. The order
// of the tests matters, as each relies on the earlier ones having failed.
void CVSBranchAnalysis::RepairFirstCommit(const ChangesetPtr& changeset, const ItemPtr& file,
                                          const std::string& branch, BranchState& state) {
    const ItemPtr ancestor = m_engine.NearestMappedAncestor(file, false);
    const bool onBranch = state.Branched.contains(file->Name()) || state.LatePaths.contains(file->Name());
    // The file has a source and nothing has put it on the branch yet, so this commit does the
    // branching itself. It keeps its Branch kind, gains an edit if the content differs, and its
    // changeset joins the folder work.
    if (ancestor && !onBranch) {
        file->SetPreviousRevision(ancestor);
        if (m_engine.ContentDistance(file, ancestor) > 0)
            file->SetChangeKind(file->ChangeKind() | CommonChangeKind::Edit);
        changeset->SetName(branch);
        state.Branched[file->Name()] = file;
        state.AddBranching(changeset);
        return;
    }
    const CommonChangeKind rest = file->ChangeKind() & ~CommonChangeKind::Branch;
    if (file->IsDead()) {
        // A removal as the first change on the branch: what is left is the delete; an edit or an
        // undelete of a dead revision has no content to fetch.
        file->SetChangeKind(rest == CommonChangeKind{} ? CommonChangeKind::Delete : rest);
        return;
    }
    const ItemPtr any = m_engine.NearestMappedAncestor(file, true);
    // The nearest earlier revision is a removal, so the file has to be brought back before its new
    // content can be stored.
    if (any && any->IsDead()) {
        file->SetChangeKind(CommonChangeKind::Edit | CommonChangeKind::Undelete);
    } else if (onBranch) {
        // The branch changeset, a late one or an earlier commit has branched the file already; a
        // second branch onto the same path would clash with it.
        file->SetChangeKind(CommonChangeKind::Edit);
    } else {
        // There is no revision to branch from. Recording the path makes a later commit of the file
        // count as a change to something already on the branch.
        state.Branched[file->Name()] = file;
        file->SetChangeKind(CommonChangeKind::Add);
    }
}

// Works from the branch changeset's own item for the path; without one, the commit has no bearing
// on the branch and nothing changes.
void CVSBranchAnalysis::CheckBranchItem(ChangesetList& changesets, std::size_t& index, const ItemPtr& file,
                                        const std::string& branch, BranchState& state) {
    const ChangesetPtr& made = state.BranchChangeset;
    if (!made)
        return;
    const ItemPtr entry = detail::FindByName(made->ReadOnlyFiles(), file->Name());
    if (!entry)
        return;
    bool splitOff = false;
    const bool fileBranches = file->HasChangeKind(CommonChangeKind::Branch);
    // The commit is at or before the branch point on the same line, yet it comes after the branch
    // changeset in the list. The item would then take its content from a revision that is not
    // there yet.
    if (CVSRevisionNumber::IsSameBranch(entry->Revision(), file->Revision()) &&
        CVSRevisionNumber::CompareRevisions(entry->Revision(), file->Revision()) >= 0) {
        const ChangesetPtr fileChangeset = file->Changeset();
        const bool inBranchChangeset = fileChangeset && fileChangeset->Type() == CommonChangesetType::Branch;
        if (!fileBranches && !inBranchChangeset) {
            made->RemoveFile(entry);
            state.Branched.erase(entry->Name());
        }
        // Equal numbers mean this commit is the branch point. The file must also name this branch
        // among its branch points before the item is moved to a late changeset.
        if (CVSRevisionNumber::CompareRevisions(entry->Revision(), file->Revision()) == 0) {
            const auto& points = file->BranchPoints();
            splitOff = std::any_of(points.begin(), points.end(), [&](const auto& point) {
                const auto locked = point.lock();
                return locked && locked->Name == branch;
            });
        }
    } else if (const ItemPtr& base = entry->PreviousRevision();
               base && !fileBranches && CVSRevisionNumber::IsSameBranch(base->Revision(), file->Revision()) &&
               CVSRevisionNumber::CompareRevisions(base->Revision(), file->Revision()) == 0) {
        splitOff = true;
    }
    if (!splitOff)
        return;

    // The branch point is committed only now: the file is branched right after that commit.
    const ChangesetPtr cs = changesets[index];
    made->RemoveFile(entry);
    state.Branched.erase(entry->Name());
    auto late = std::make_shared<CVSChangeset>();
    late->SetAuthor(cs->Author());
    late->SetDate(cs->Date());
    late->SetComment(LateBranchCommentPrefix + branch);
    late->SetName(branch);
    late->SetType(CommonChangesetType::Branch);
    late->Files().push_back(entry);
    // The item itself moves, keeping its kind and its base. Both changeset links must follow,
    // since MergeLateBranchChangesets finds its target through the item's changeset.
    entry->SetChangeset(late);
    entry->SetEffectiveChangeset(late);
    state.Late.push_back(late);
    state.LatePaths.insert(entry->Name());
    // Inserting behind the commit leaves the index valid. The walk meets the new changeset next
    // and skips it through IsLate.
    changesets.insert(changesets.begin() + static_cast<std::ptrdiff_t>(index) + 1, late);
    if (made->ReadOnlyFiles().empty()) {
        const std::size_t at = PositionOf(changesets, made);
        if (at < changesets.size()) {
            changesets.erase(changesets.begin() + static_cast<std::ptrdiff_t>(at));
            // The caller goes on using the index for this same commit and its remaining files, so
            // it has to follow the shift.
            if (at < index)
                --index;
        }
    }
}

// Positions are read once, before anything moves, and emptied changesets are erased in one go at
// the end, so the neighbour test stays valid throughout the loop.
void CVSBranchAnalysis::MergeLateBranchChangesets(ChangesetList& changesets, const ChangesetList& late) {
    if (late.size() < 2)
        return;
    std::vector<std::pair<std::size_t, ChangesetPtr>> placed;
    for (const ChangesetPtr& changeset : late) {
        const std::size_t at = PositionOf(changesets, changeset);
        if (at < changesets.size())
            placed.emplace_back(at, changeset);
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The first item each held before any moved: a run of three collects in the first, since the
    // second's item already lives there.
    std::vector<ItemPtr> firstItems;
    for (const auto& [at, changeset] : placed)
        firstItems.push_back(changeset->ReadOnlyFiles().empty() ? nullptr
                                                                : changeset->ReadOnlyFiles().front());
    std::set<const CVSChangeset*> emptied;
    for (std::size_t k = 1; k < placed.size(); ++k) {
        const auto& [at, changeset] = placed[k];
        // A gap in the positions means another changeset stands between the two. Merging across it
        // could put a branch ahead of the commit it depends on.
        if (at != placed[k - 1].first + 1 || !firstItems[k] || !firstItems[k - 1])
            continue;
        // Late changesets A, B and C at 7, 8 and 9 hold a, b and c. First b moves to A; then c
        // looks up where b is now, finds A and moves there too, which leaves B and C empty.
        const ChangesetPtr target = firstItems[k - 1]->Changeset();
        if (!target || target == changeset)
            continue;
        const ItemPtr& item = firstItems[k];
        changeset->RemoveFile(item);
        item->SetChangeset(target);
        // The changeset it came from leaves the list, so its content belongs to the one that
        // now holds it.
        item->SetEffectiveChangeset(target);
        target->Files().push_back(item);
        // The merged changeset takes the date of the latest one it absorbed, so it is not dated
        // before a commit whose file it now branches.
        target->SetDate(changeset->Date());
        if (changeset->ReadOnlyFiles().empty())
            emptied.insert(changeset.get());
    }
    std::erase_if(changesets,
                  [&](const ChangesetPtr& changeset) { return emptied.contains(changeset.get()); });
}

void CVSBranchAnalysis::AddBranchFolders(const ChangesetPtr& changeset, BranchedItems& branched) {
    SortByName(*changeset);
    std::optional<std::string> previousFolder;
    // A copy, because AddBranchFolderChain appends folder items to this same changeset while the
    // loop runs.
    const auto files = changeset->ReadOnlyFiles();
    for (const ItemPtr& file : files) {
        if (!file->HasChangeKind(CommonChangeKind::Branch) || file->ItemType() == CommonItemType::Folder ||
            file->Name().find('/') == std::string::npos)
            continue;
        std::string folder = detail::ParentFolder(file->Name());
        // Sorting brings files of one folder together, so this spares repeated chain walks. A
        // folder that comes up again later is still caught by the look-up in `branched`.
        if (previousFolder && *previousFolder == folder)
            continue;
        previousFolder = std::move(folder);
        AddBranchFolderChain(changeset, file, branched);
    }
}

// Climbs from the file's folder towards the mapping root and adds a branch item for each folder
// not yet on the branch. For src/a/b.c under a root src it adds src/a and then src.
void CVSBranchAnalysis::AddBranchFolderChain(const ChangesetPtr& changeset, const ItemPtr& file,
                                             BranchedItems& branched) {
    if (!file->HasChangeKind(CommonChangeKind::Branch))
        return;
    // A branched file that no mapping covers gets no folders: there is no root to stop at.
    const auto mapping = m_engine.FindChangeMapping(*file);
    if (!mapping)
        return;
    const std::string root = detail::MappingRoot(*mapping);
    const ItemPtr& predecessor = file->PreviousRevision();
    std::string path = file->Name();
    while (true) {
        path = detail::ParentFolder(path);
        if (path.empty())
            path = RootFolder;
        // A folder found here had its parents handled when its own chain ran, so the climb can
        // stop.
        if (branched.contains(path))
            return;
        auto folder = std::make_shared<CVSHistoryItem>();
        folder->SetName(path);
        folder->SetBranch(file->Branch());
        folder->SetChangeKind(CommonChangeKind::Branch);
        folder->SetItemType(CommonItemType::Folder);
        folder->SetDate(file->Date());
        folder->SetChangeset(changeset);
        folder->State = FolderState;
        // The folder gets a made-up source item with the same path on the predecessor's branch and
        // in its changeset, so folder and file are branched from the same state. Without a
        // predecessor the folder has no source.
        if (predecessor) {
            folder->SetEffectiveChangeset(predecessor->EffectiveChangeset());
            auto from = std::make_shared<CVSHistoryItem>();
            from->SetItemType(CommonItemType::Folder);
            from->SetName(path);
            from->SetBranch(predecessor->Branch());
            from->SetChangeset(predecessor->Changeset());
            from->SetEffectiveChangeset(predecessor->EffectiveChangeset());
            from->State = FolderState;
            folder->SetPreviousRevision(from);
        }
        changeset->Files().push_back(folder);
        branched[path] = folder;
        if (path == root || path == RootFolder)
            return;
    }
}

} // namespace vantrel::converters::cvs
