/*
 * Runs the analysis of a StarTeam project from the server checks to the saved final history.
 * Analyze drives it: the changesets come either from a replayed history file or from a scan of the
 * mapped views, and both routes share the mapping check, the consolidation and the link steps that
 * follow. The scan can fail per view, so ScanViews retries or passes over a view and
 * ForgetViewAttempt first takes back what the attempt left in the shared maps and lists. The
 * overrides at the end answer the base class's questions about mapping, item identity and label
 * boundaries.
 */
#include "converters/starteam/StarTeamAnalysisProvider.h"

#include "converters/starteam/StarTeamChangesetComparer.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::starteam {

using toolkit::MigrationException;
using toolkit::TraceManager;
namespace st = vantrel::starteam;

// An empty working directory falls back to ".", so the file lands in the process's current
// directory.
std::string StarTeamAnalysisProvider::WorkingFile(const char* name) const {
    return core::SafeJoin(
        m_endpoint.WorkingDirectory().empty() ? std::string(".") : m_endpoint.WorkingDirectory(), name);
}

bool StarTeamAnalysisProvider::Analyze() {
    ReadAutomaticErrorPromptAction();
    m_session.SetPathMatcher(std::make_shared<framework::PathMatcher>(Matcher()));
    try {
        TraceManager::TraceInformation("StarTeam server build " + m_server->ServerBuild() + ": " +
                                       m_server->Description());
    } catch (const std::exception& failure) {
        TraceManager::TraceWarning("The StarTeam server's build cannot be read: " +
                                   std::string(failure.what()));
    }
    // Must come before the deleted-item preparation and the scan, since it can switch off item
    // revisions and deleted-item discovery, which they depend on.
    CheckServerFeatures();

    // A replay never builds the view tree, so m_viewTree stays empty and the branch optimisation
    // further down is skipped.
    const std::string replay = m_session.Settings().GetValue(ReplayAnalysedHistoryFileKey);
    if (!replay.empty()) {
        ProgressLine("Replaying the analysed history " + replay);
        // A replayed history's labels join the list after the consolidation, as scanned ones do:
        // consolidated with a change they would take its date and label content after theirs.
        for (ChangesetPtr& changeset : LoadChangesets(replay))
            (changeset && changeset->Type() == framework::CommonChangesetType::Tag ? m_replayedLabels
                                                                                   : m_changesets)
                .push_back(std::move(changeset));
    } else {
        PrepareDeletedItemDiscovery();
        BuildViewTree();
        ScanViews();
        // The scan appends view after view, so until this sort the list is grouped by view rather
        // than ordered across the whole project.
        StarTeamChangesetComparer::Sort(m_changesets);
    }
    CheckEveryMappingMatches(m_changesets);
    // Written before the consolidation and without the scanned labels; the final file below holds
    // the result of both.
    SaveChangesets(WorkingFile(AnalysisFileName), m_changesets);
    if (!m_consolidationOff) {
        ProgressLine("Consolidating " + std::to_string(m_changesets.size()) + " changesets");
        m_changesets = ConsolidateChangesets(m_changesets);
    }
    // Follows the consolidation, which moves items between changesets, and precedes the branch and
    // label links, so these work on the tidied map.
    m_idMap.RemoveEmptyEntries();
    ResolveBranchSources(m_changesets);
    // Label changesets follow all others.
    ProgressLine("Adding " + std::to_string(m_labelChangesets.size()) + " labels");
    AddLabelChangesets(m_changesets);
    m_changesets.insert(m_changesets.end(), m_replayedLabels.begin(), m_replayedLabels.end());
    if (!m_branchOptimizationOff && !m_viewTree.empty()) {
        ProgressLine("Optimising the branches of the child views");
        for (const auto& [viewId, parent] : m_viewTree) {
            const st::View view = GetView(viewId);
            if (!HasActiveMapping(view.Name()))
                continue;
            ProgressLine("Optimising the branches of the view " + view.Name() + " (" +
                         std::to_string(viewId) + ")");
            OptimizeBranchChangeset(viewId, m_changesets);
        }
    }
    SaveChangesets(WorkingFile(FinalAnalysisFileName), m_changesets);
    return true;
}

void StarTeamAnalysisProvider::ScanViews() {
    for (int viewId : ParentsFirst()) {
        st::View view = GetView(viewId);
        if (!HasActiveMapping(view.Name()))
            continue;
        for (;;) {
            m_session.ThrowIfAborted();
            // The list size marks where this attempt's changesets begin; a failure cuts the list
            // back to it.
            const std::size_t before = m_changesets.size();
            try {
                ScanView(view);
                // A success clears the view's count of automatic retries, because the limit
                // applies to failures in a row.
                m_automaticRetries.erase(view.Name());
                break;
            } catch (const toolkit::MigrationAbortedException&) {
                // Stands before the general handler so that an abort leaves the loop at once
                // instead of raising a prompt.
                throw;
            } catch (const std::exception& failure) {
                const std::string text = "The scan of the view " + view.Name() + " failed: " + failure.what();
                TraceManager::TraceError(text);
                const core::PromptAnswer answer = ShowErrorPrompt(view.Name(), text);
                if (answer == core::PromptAnswer::Abort)
                    throw;
                // Needed for Retry and Ignore alike: a retry would otherwise skip items already
                // marked as processed, and an ignored view would leave half a history behind.
                ForgetViewAttempt(view, before);
                if (answer == core::PromptAnswer::Ignore) {
                    SessionMessage(view.Name(), "The view was passed over after its scan failed: " +
                                                    std::string(failure.what()));
                    // The name is case-folded, so a lookup has to fold its name too. Mappings of
                    // these views are excused from having to match something.
                    m_passedOverViews.insert(core::FoldCase(view.Name()));
                    break;
                }
            }
        }
        DetailLine("Memory in use after the view " + view.Name() + ": " + std::to_string(MemoryInUse()) +
                   " bytes");
    }
}

void StarTeamAnalysisProvider::ForgetViewAttempt(const st::View& view, std::size_t changesetsBefore) {
    // Everything the failed attempt recorded goes, so the next attempt reads every item again.
    for (std::size_t i = changesetsBefore; i < m_changesets.size(); ++i)
        for (const auto& file : m_changesets[i]->ReadOnlyFiles()) {
            // The list does not tell folders from files here, so the id is erased from both maps;
            // erasing an absent key does nothing.
            m_processedFiles.erase(file->ItemId);
            m_processedFolders.erase(file->ItemId);
            m_scanStates.erase(file->ItemId);
        }
    // Comes after the loop, which still reads the changesets being dropped. The min keeps resize
    // from growing the list with null pointers if it is already shorter.
    m_changesets.resize(std::min(changesetsBefore, m_changesets.size()));
    // A pair left here would make the next attempt believe the delete was already given and omit
    // it.
    std::erase_if(m_deletesMade, [&](const auto& made) { return made.first == view.ViewID(); });
    // A label is assigned to a view by the branch of its first file.
    std::erase_if(m_labelChangesets, [&](const auto& entry) {
        const auto& files = entry.second->ReadOnlyFiles();
        return !files.empty() && files.front()->Branch() == view.Name();
    });
}

void StarTeamAnalysisProvider::CheckServerFeatures() {
    std::vector<std::string> types;
    for (const st::Type& type : m_server->Types())
        types.push_back(type.Name());
    std::sort(types.begin(), types.end());
    std::string line = "Server types: ";
    for (const std::string& name : types)
        line += name + ", ";
    // Cuts the trailing ", ". With no types it cuts the ": " of the heading instead, leaving
    // "Server types".
    DetailLine(line.substr(0, line.size() - 2));
    const st::FeatureSet features = m_server->SupportedFeatures();
    try {
        std::string on = "Server features: ";
        for (const auto& [name, value] : features.Features())
            if (value)
                on += (name.rfind("Has", 0) == 0 ? name.substr(3) : name) + ", ";
        DetailLine(on.substr(0, on.size() - 2));
    } catch (const std::exception& failure) {
        TraceManager::TraceWarning("The server's features cannot be listed: " + std::string(failure.what()));
    }
    // Takes a pointer to the member function so that each query runs inside the try. A query that
    // throws counts as a missing feature, and the run goes on without it.
    const auto has = [&](bool (st::FeatureSet::*ask)() const, const char* name) {
        try {
            return (features.*ask)();
        } catch (const std::exception& failure) {
            TraceManager::TraceWarning(std::string("Asking the server for ") + name +
                                       " failed: " + failure.what());
            return false;
        }
    };
    // The server is not asked when item revisions are already off.
    if (UseItemRevisions && !has(&st::FeatureSet::HasItemRevision, "HasItemRevision")) {
        UseItemRevisions = false;
        ProgressLine("The StarTeam server (build " + m_server->ServerBuild() + ", " +
                     m_server->Description() + ") has no item revisions; they are not used.");
    }
    if (!has(&st::FeatureSet::HasDeletedItems, "HasDeletedItems")) {
        // Overrides whichever discovery mode was set before the run.
        DeletedItemDiscoveryMode = DeletedItemDiscoveryModeType::None;
        ProgressLine("The StarTeam server (build " + m_server->ServerBuild() +
                     ") lists no deleted items; deleted items are not looked for.");
    }
}

// An item that no mapping covers counts as cloaked.
bool StarTeamAnalysisProvider::IsItemCloaked(const StarTeamHistoryItem& item) const {
    return !StarTeamMappingHelper::FindItemMapping(&item, &m_session);
}

// An equal item id is enough, so an item stays the same one across a rename; differing ids are
// left to the base class's comparison.
bool StarTeamAnalysisProvider::IsSameItem(const StarTeamHistoryItem& a, const StarTeamHistoryItem& b) const {
    return a.ItemId == b.ItemId || CommonAnalysisProvider::IsSameItem(a, b);
}

// Keeps a changeset from growing across a label of its own view, which would mix changes from
// before and after the label. The view is taken from the first file, and a changeset without files
// is never closed here.
bool StarTeamAnalysisProvider::ShouldCloseOutChangeset(const StarTeamChangeset& open,
                                                       const core::DateTime& time) {
    if (open.ReadOnlyFiles().empty())
        return false;
    const std::string& view = open.ReadOnlyFiles().front()->Branch();
    const auto cuts = [&](const ChangesetPtr& label) {
        const auto& files = label->ReadOnlyFiles();
        // With the changeset at 10:00 and `time` at 10:05, labels at 10:00 and 10:03 cut, one at
        // 10:05 does not. The equality test matters when `time` is also 10:00: a label at that
        // moment still cuts, though it is not before `time`.
        return !files.empty() && label->Date() >= open.Date() && files.front()->Branch() == view &&
               (label->Date() == open.Date() || label->Date() < time);
    };
    for (const auto& [name, label] : m_labelChangesets)
        if (cuts(label))
            return true;
    return std::any_of(m_replayedLabels.begin(), m_replayedLabels.end(), cuts);
}

void StarTeamAnalysisProvider::OnConsolidation(const ChangesetPtr& from, const ChangesetPtr& to,
                                               const ItemList& moved) {
    // Map entries are found by item id and date, so each moved item's entry is switched from the
    // old changeset to the one that now holds it; later lookups would otherwise return the
    // changeset it left.
    for (const ItemPtr& item : moved)
        m_idMap.ReplaceChangeset(item->ItemId, item->Date(), from, to);
}

} // namespace vantrel::converters::starteam
