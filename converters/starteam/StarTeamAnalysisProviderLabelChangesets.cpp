// The Tag changesets of all views, tied to the final (consolidated) changesets and appended
// after all other changesets.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"

#include "platform/toolkit/MigrationException.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::converters::starteam {

using framework::CommonChangeKind;

namespace {

// The view of a label is read from its first file, so a label without files gives an empty name.
std::string ViewOf(const StarTeamChangeset& label) {
    return label.ReadOnlyFiles().empty() ? std::string() : label.ReadOnlyFiles().front()->Branch();
}

// Which (item id, revision) pairs each changeset holds, built once per changeset asked about.
class RevisionIndex {
public:
    // The first question about a changeset indexes all of its files; later ones are plain set
    // lookups, with item 42 at revision 1.3 stored as "42|1.3". Changesets are keyed by address,
    // so they must outlive the index, and files added after the first question are not seen.
    bool Holds(const StarTeamAnalysisProvider::ChangesetPtr& changeset, std::int32_t itemId,
               const std::string& revision) {
        auto [entry, added] = m_index.try_emplace(changeset.get());
        if (added)
            for (const auto& file : changeset->ReadOnlyFiles())
                entry->second.insert(std::to_string(file->ItemId) + "|" + file->Revision());
        return entry->second.contains(std::to_string(itemId) + "|" + revision);
    }

private:
    std::unordered_map<const StarTeamChangeset*, std::unordered_set<std::string>> m_index;
};

// A label may hold an older revision than the one in effect at its time (a revision label, an
// item attached later): it labels the change that made that revision, not the latest one.
StarTeamAnalysisProvider::ChangesetPtr
RevisionChangeset(const StarTeamIdMap& idMap, const StarTeamHistoryItem& file, const core::DateTime& date,
                  const StarTeamAnalysisProvider::ChangesetPtr& inEffect, RevisionIndex& index) {
    // The usual case: the labelled revision is the one in effect, and the timeline need not be
    // walked.
    if (inEffect && index.Holds(inEffect, file.ItemId, file.Revision()))
        return inEffect;
    const auto timeline = idMap.Timelines().find(file.ItemId);
    // Walks back from the last entry at or before the date. With entries at 10, 20 and 30 and a
    // date of 20, upper_bound gives 30 and the decrement makes 20 the first one tested, then 10.
    if (timeline != idMap.Timelines().end())
        for (auto entry = timeline->second.upper_bound(date); entry != timeline->second.begin();) {
            --entry;
            const auto& changeset = entry->second.Changeset;
            if (changeset && !changeset->ReadOnlyFiles().empty() &&
                index.Holds(changeset, file.ItemId, file.Revision()))
                return changeset;
        }
    // No changeset holds the revision, so the one in effect stands in; it may be null.
    return inEffect;
}

} // namespace

// Label names are shared by all views, so the label merged last under a name wins and the order of
// the calls decides which one is kept.
void StarTeamAnalysisProvider::MergeViewLabels(const std::string& viewName, LabelMap& viewLabels) {
    for (auto& [name, label] : viewLabels) {
        auto [slot, added] = m_labelChangesets.try_emplace(name, label);
        if (added)
            continue;
        const std::string earlier = ViewOf(*slot->second);
        // Another label of the same view is replaced without a message; only the loss of a
        // different view's label is reported.
        if (slot->second != label && earlier != viewName)
            SessionMessage(name, "The label " + name + " of the view " + viewName +
                                     " replaces the label of the same name of the view " + earlier +
                                     ", which is not migrated.");
        slot->second = label;
    }
}

// Rebuilds each label's files with their paths at the label's date and the changesets they point
// at, then appends the label. Items without a path at that date are dropped, and a label left with
// no items is not appended.
void StarTeamAnalysisProvider::AddLabelChangesets(ChangesetList& changesets) {
    // The link index is emptied first, so that nothing indexed in an earlier pass is matched
    // against this list.
    m_linkIndex = {};
    ChangesetList labels;
    for (const auto& [name, label] : m_labelChangesets)
        labels.push_back(label);
    // Labels that compare equal keep the order in which the label map gave them.
    std::stable_sort(labels.begin(), labels.end(), framework::ChangesetTertiaryComparer::Instance);
    RevisionIndex index;
    LinkKeyMap keys;
    int counter = 0;
    for (const ChangesetPtr& label : labels) {
        // The connection is renewed before the label that exceeds the interval, which then counts
        // as the first of the next run. With an interval of 100 this happens at labels 101 and
        // 201.
        if (++counter > m_labelRecycleInterval) {
            counter = 1;
            RecycleConnection(std::nullopt);
        }
        ItemList items;
        for (const ItemPtr& file : label->ReadOnlyFiles()) {
            std::string path;
            ChangesetPtr inEffect;
            if (!m_idMap.TryGetPath(file->ItemId, label->Date(), path, inEffect))
                continue;
            auto item = std::make_shared<StarTeamHistoryItem>();
            item->CopyStarTeamIds(*file);
            item->SetBranch(file->Branch());
            item->SetChangeKind(CommonChangeKind::Label);
            item->SetDate(label->Date());
            item->SetItemType(file->ItemType());
            item->SetName(path);
            item->SetRevision(file->Revision());
            item->SetChangeset(label);
            item->SetRecursive(file->Recursive());
            // Item and label share a date, but the changeset is that of the labelled revision,
            // which may be older than the one in effect.
            item->SetEffectiveChangeset(RevisionChangeset(m_idMap, *file, label->Date(), inEffect, index));
            items.push_back(item);
        }
        label->SetFiles(std::move(items));
        if (label->ReadOnlyFiles().empty())
            continue;
        // Runs on the files just set and before the label joins the list, so the label is not
        // among the changesets searched.
        if (!m_labelOptimizationOff)
            OptimizeLabel(label, changesets, keys);
        changesets.push_back(label);
    }
}

// Sets the label's items against the view's contents at the label's time and passes both to
// OptimizeBranchFolder. A failure other than an abort costs only the optimisation and is reported;
// the analysis goes on.
void StarTeamAnalysisProvider::OptimizeLabel(const ChangesetPtr& label, const ChangesetList& changesets,
                                             LinkKeyMap& keys) {
    try {
        const std::string viewName = label->ReadOnlyFiles().front()->Branch();
        std::optional<vantrel::starteam::View> view;
        // The view is known only by the name its first file carries; the first view of that name
        // in the tree is taken, and without one the label stays as it is.
        for (const auto& [id, parent] : m_viewTree)
            if (vantrel::starteam::View tree = GetView(id); tree.Name() == viewName) {
                view = tree;
                break;
            }
        if (!view)
            return;
        core::DateTime latest = label->Date();
        for (const ItemPtr& item : label->ReadOnlyFiles())
            latest = std::max(latest, item->Date());
        const vantrel::starteam::View configured =
            ViewAtTime(*view, latest.AddMilliseconds(TimeResolutionView()));
        ItemList contents = CollectViewContentsAt(configured, label->Date());
        // Contents that match no analysed change are taken out before the comparison. The keys are
        // shared by all labels of the pass, so a file revision is linked once; folders are linked
        // afresh for each label.
        for (const ItemPtr& unlinked :
             LinkItemsToChangesets(contents, changesets, label->Date(), &keys, true))
            std::erase(contents, unlinked);
        // A copy is sorted, which leaves the label's own order alone. Both lists use the same
        // comparer, so their items come in matching order.
        ItemList items = label->ReadOnlyFiles();
        std::sort(items.begin(), items.end(), framework::HistoryItemTertiaryComparer::Instance);
        std::sort(contents.begin(), contents.end(), framework::HistoryItemTertiaryComparer::Instance);
        OptimizeBranchFolder(configured.RootFolder(), configured, label, items, contents, changesets, false);
    } catch (const toolkit::MigrationAbortedException&) {
        throw;
    } catch (const std::exception& failure) {
        SessionMessage(label->Name(),
                       "The label " + label->Name() +
                           " stays one label item per file; it could not be optimised: " + failure.what());
    }
}

} // namespace vantrel::converters::starteam
