// Labels found through the items they are attached to (LabelDiscoveryMode FileBased): each
// labelled revision of an item whose history was read joins the one Tag changeset of its label.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::starteam {

using framework::CommonChangesetType;
namespace st = vantrel::starteam;

namespace {

// Goes through the labels attached to an item, finds the revision each one marks, and puts the
// matching history item into the label's Tag changeset. One changeset is kept per label name in
// the caller's map, so calls for many items fill it together. A match is sought by revision and
// path first, then by revision alone, then through the changeset that gave the item its path at
// the label's time.
StarTeamAnalysisProvider::ChangesetPtr NewTag(const st::Label& label, const std::string& author,
                                              const core::DateTime& date) {
    auto tag = std::make_shared<StarTeamChangeset>();
    tag->SetType(CommonChangesetType::Tag);
    tag->SetAuthor(author);
    tag->SetComment(label.Description());
    tag->SetDate(date);
    tag->SetName(label.Name());
    return tag;
}

} // namespace

void StarTeamAnalysisProvider::AddItemLabels(const st::View& view, const std::optional<st::Item>& given,
                                             std::int32_t itemId, framework::CommonItemType type,
                                             const ItemList& historyItems,
                                             const ChangesetList& historyChangesets, LabelMap& labels) {
    if (LabelDiscoveryMode != LabelDiscoveryModeType::FileBased)
        return;
    // An item the caller has already read is used as it is; otherwise it is looked up by its ID.
    std::optional<st::Item> item = given ? given : FindItemOfType(view, type, itemId, false);
    if (!item) {
        toolkit::TraceManager::TraceError("The labels of the item " + std::to_string(itemId) +
                                          " cannot be read: it is not in the view " + view.Name());
        return;
    }
    for (const st::Label& label : item->AttachedLabels()) {
        // An empty filter lets all labels through.
        if (label.IsDeleted() || (PassesLabelFilter && !PassesLabelFilter(label.Name())))
            continue;
        const std::optional<st::Item> revision = item->GetFromHistoryByLabelID(label.ID());
        if (!revision)
            continue;
        std::string path;
        ChangesetPtr entryChangeset;
        core::DateTime from, until;
        // The path the item had at the label's time decides, not its present one: a label set
        // while the item was outside the mapped area is left out.
        if (!m_idMap.TryGetPath(itemId, label.Time(), path, entryChangeset, from, until) || path.empty() ||
            !StarTeamMappingHelper::FindMapping(path, view.Name(), &m_session))
            continue;
        // The reference creates the slot on first use. Later items with the same label name join
        // that Tag, which keeps the comment and date of the label that created it.
        ChangesetPtr& tag = labels[label.Name()];
        if (!tag)
            tag = NewTag(label, LabelUserMapping, label.Time());
        const std::string dotNotation = revision->DotNotation();
        ItemPtr match;
        // The strictest match: same revision, same path, and a date equal to the start of the
        // id-map entry in force at the label's time.
        for (const ItemPtr& candidate : historyItems)
            if (candidate->DotNotation == dotNotation && candidate->Name() == path &&
                candidate->Date() == from) {
                match = candidate;
                break;
            }
        // There is no break here, so among several items of this revision the last one wins.
        if (!match)
            for (const ItemPtr& candidate : historyItems)
                if (candidate->DotNotation == dotNotation)
                    match = candidate;
        if (!match && entryChangeset)
            for (const ChangesetPtr& changeset : historyChangesets) {
                // Relies on the history changesets being in ascending date order: once one is
                // later than the entry's changeset, no equal date can follow.
                if (entryChangeset->Date() < changeset->Date())
                    break;
                if (changeset->Date() != entryChangeset->Date())
                    continue;
                for (const ItemPtr& file : changeset->ReadOnlyFiles())
                    if (file->Name() == path && file->Branch() == view.Name()) {
                        match = file;
                        break;
                    }
                if (match)
                    break;
            }
        if (match)
            tag->Files().push_back(match);
    }
}

} // namespace vantrel::converters::starteam
