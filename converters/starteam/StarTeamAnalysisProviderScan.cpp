// The scan of one view: the walk of its folder tree, each folder's and file's history read under
// the Abort/Retry/Ignore prompt, then the view's deleted items, refinements and labels.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamChangesetComparer.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::starteam {

using toolkit::MigrationException;
using toolkit::TraceManager;
namespace st = vantrel::starteam;

namespace {

std::string WithoutTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

} // namespace

// Scans one view into a list of its own and joins it to the provider's list near the end. The
// steps build on each other: the walk notes the ids it sees, deleted items are then added to the
// same list, and only the full list is sorted and passed to the timestamp, propagation and label
// steps.
void StarTeamAnalysisProvider::ScanView(const st::View& given) {
    m_scannedViews.push_back(given.Name());
    m_viewItems.clear();
    // ReportMemoryByChangesets counts within one view, so the mark starts again at 0.
    m_lastReportedCount = 0;
    // The view's changesets join the whole list only at the end: a failed attempt keeps none, so
    // the next one reads its items again from the id map as it was (an entry left behind would
    // make a folder's first appearance look like no change).
    const auto processedFolders = m_processedFolders;
    const auto processedFiles = m_processedFiles;
    const StarTeamIdMap idMap = m_idMap;
    const auto restore = [&] {
        m_processedFolders = processedFolders;
        m_processedFiles = processedFiles;
        m_idMap = idMap;
    };
    try {
        st::View view = *RecycleConnection(given);
        CacheView(view);
        m_session.ThrowIfAborted();
        st::Folder root = view.RootFolder();
        // Files and folders are loaded from the root before the walk and discarded after it,
        // before the connection is recycled.
        root.PopulateNow(FileType().Name(), FilePropertyList(), -1);
        root.PopulateNow(FolderType().Name(), FolderPropertyList(), -1);
        ProgressLine("Scanning the view " + view.Name());

        ChangesetList viewChangesets;
        ScanFolderItems(view.ViewID(), root, viewChangesets);
        root.DiscardItems(FileType().Name(), -1);
        root.DiscardItems(FolderType().Name(), -1);
        view = *RecycleConnection(view);
        DiscoverDeletedItems(view, viewChangesets);
        StarTeamChangesetComparer::Sort(viewChangesets);
        TouchUpFolderTimestamps(viewChangesets);
        PropagateFolderChanges(viewChangesets);
        view = *RecycleConnection(view);
        LabelMap viewLabels;
        DiscoverViewLabelSnapshots(view, viewChangesets, viewLabels);
        m_changesets.insert(m_changesets.end(), viewChangesets.begin(), viewChangesets.end());
        MergeViewLabels(view.Name(), viewLabels);
    } catch (const st::NoSuchPropertyException& failure) {
        restore();
        TraceManager::TraceError(failure.what());
        throw MigrationException("The view " + given.Name() + " lacks the property " +
                                 failure.PropertyName() + " (id " + std::to_string(failure.PropertyID()) +
                                 "): " + failure.what());
    } catch (const st::SDKRuntimeException& failure) {
        // Restored before the new exception is thrown, for a throw in this handler does not reach
        // the catch-all below.
        restore();
        TraceManager::TraceError(failure.what());
        throw MigrationException("The StarTeam client failed while scanning the view " + given.Name() + ": " +
                                 failure.InnerException().Message());
    } catch (...) {
        // Anything else, an abort among it, keeps its type so that callers can tell it apart.
        restore();
        throw;
    }
}

void StarTeamAnalysisProvider::ScanFolderItems(int viewId, const st::Folder& folder,
                                               ChangesetList& changesets) {
    ScanFolderItemsOnce(GetView(viewId), folder, changesets);
}

// Goes down the tree with each folder's own history first, then its files, then its subfolders, so
// a parent is read before what lies in it.
void StarTeamAnalysisProvider::ScanFolderItemsOnce(const st::View& view, const st::Folder& folder,
                                                   ChangesetList& changesets) {
    const int viewId = view.ViewID();
    const std::string hierarchy = WithoutTrailingSeparator(folder.FolderHierarchy());
    if (BlackList().contains(folder.ItemID())) {
        ProgressLine("The black-listed folder " + hierarchy + " (" + std::to_string(folder.ItemID()) +
                     ") of the view " + view.Name() + " is passed over with its contents");
        // Returning here cuts off the whole subtree, and the folder is not noted as seen.
        return;
    }
    ProgressLine("Folder " + hierarchy + " (" + std::to_string(folder.ItemID()) + ") in " + view.Name());
    if (SearchOnlyMappedFolders()) {
        folder.PopulateNow(FileType().Name(), FilePropertyList(), 1);
        folder.PopulateNow(FolderType().Name(), FolderPropertyList(), 1);
    }
    ReadFolderUnderPrompt(viewId, folder, changesets);
    // Reached after an Ignore too: the folder still counts as seen, and its files and subfolders
    // are still walked.
    NoteItemSeen(view, folder.ItemID());

    // Looked up after the folder's history is read. The path the id map gives for the folder's
    // modification time goes before the hierarchy text, and the subfolder paths are built on it.
    const std::string path = IdMap().GetPath(folder.ItemID(), folder.ModifiedTime()).value_or(hierarchy);
    // In the mapped-only mode this guards just the files. Subfolders are judged one by one below,
    // so a folder without a mapping of its own can still lead to mapped ones.
    if (!SearchOnlyMappedFolders() || StarTeamMappingHelper::FindMapping(path, view.Name(), &m_session)) {
        for (const st::Item& file : folder.GetItems(FileType())) {
            if (BlackList().contains(file.ItemID())) {
                ProgressLine("The black-listed file " + file.Name() + " (" + std::to_string(file.ItemID()) +
                             ") is passed over");
                continue;
            }
            if (LoggingMode() == LoggingModeType::Verbose)
                DetailLine("File " + file.Name() + " (" + std::to_string(file.ItemID()) + ")");
            ReadFileUnderPrompt(viewId, file, changesets);
        }
    }
    for (const st::Folder& sub : folder.SubFolders()) {
        const std::string subPath = path + "\\" + sub.Name();
        if (SearchOnlyMappedFolders() &&
            !StarTeamMappingHelper::FindMapping(subPath, view.Name(), &m_session) &&
            !StarTeamMappingHelper::IsPathMapped(subPath, view.Name(), &m_session))
            continue;
        ScanFolderItemsOnce(view, sub, changesets);
    }
}

// Repeats until the history is read or the answer is Abort or Ignore. Retry is the answer not
// tested for: it falls through and loops.
void StarTeamAnalysisProvider::ReadFolderUnderPrompt(int viewId, const st::Folder& folder,
                                                     ChangesetList& changesets) {
    for (;;) {
        try {
            ScanFolderHistory(viewId, folder, changesets);
            return;
        } catch (const toolkit::MigrationAbortedException&) {
            throw;
        } catch (const std::exception& failure) {
            // Taken out before the prompt, so a Retry does not find the folder marked as processed
            // by the failed attempt.
            m_processedFolders.erase(folder.ItemID());
            const st::View view = GetView(viewId);
            const std::string text = "The history of the folder " + folder.Name() + " (" +
                                     std::to_string(folder.ItemID()) + ") in the view " + view.Name() +
                                     " cannot be read: " + failure.what();
            const core::PromptAnswer answer = ShowErrorPrompt(view.Name() + ":" + folder.Name(), text);
            if (answer == core::PromptAnswer::Abort) {
                DetailLine(text);
                throw;
            }
            if (answer == core::PromptAnswer::Ignore) {
                SessionMessage(folder.Name(), text + " It was passed over.");
                return;
            }
        }
    }
}

// Works as ReadFolderUnderPrompt does, but takes back what a failed attempt appended before it
// tries again.
void StarTeamAnalysisProvider::ReadFileUnderPrompt(int viewId, const st::Item& file,
                                                   ChangesetList& changesets) {
    for (;;) {
        // Taken anew on each pass. If it is 40 and the attempt fails with 43 in the list, a Retry
        // empties entries 40 to 42 and cuts the list back to 40; an Ignore keeps all 43.
        const std::size_t before = changesets.size();
        try {
            ScanFileHistory(viewId, file, changesets);
            return;
        } catch (const toolkit::MigrationAbortedException&) {
            throw;
        } catch (const std::exception& failure) {
            m_processedFiles.erase(file.ItemID());
            const st::View view = GetView(viewId);
            const std::string text = "The history of the file " + file.Name() + " (" +
                                     std::to_string(file.ItemID()) + ") in the view " + view.Name() +
                                     " cannot be read: " + failure.what();
            const core::PromptAnswer answer = ShowErrorPrompt(view.Name() + ":" + file.Name(), text);
            if (answer == core::PromptAnswer::Abort) {
                DetailLine(text);
                throw;
            }
            if (answer == core::PromptAnswer::Ignore) {
                // The revisions read before the failure stay.
                SessionMessage(file.Name(), text + " It was passed over after the revisions read before the "
                                                   "failure.");
                return;
            }
            // A Retry reads the whole history again: what the failed attempt appended goes, or every
            // revision before the failure would come twice.
            for (std::size_t i = before; i < changesets.size(); ++i) {
                // Changesets are shared pointers, so leaving the list does not destroy one held
                // elsewhere: it is emptied and remembered as abandoned as well.
                changesets[i]->Files().clear();
                m_abandonedChangesets.insert(changesets[i]);
            }
            // The minimum lets the list only shrink; a larger size would add null pointers.
            changesets.resize(std::min(before, changesets.size()));
        }
    }
}

// Acts when the count passes into a new multiple of the interval, not on exact multiples, so a
// jump over one is still noticed. With 5000, a call at 4999 returns, one at 5003 reports, and the
// next report waits for 10000. ReadSettings keeps the interval at 1 or more, which the division
// needs.
void StarTeamAnalysisProvider::ReportMemoryByChangesets(std::size_t viewChangesetCount) {
    const std::size_t interval = static_cast<std::size_t>(ItemDiscoveryConnectionRecycleInterval());
    if (viewChangesetCount / interval == m_lastReportedCount / interval)
        return;
    m_lastReportedCount = viewChangesetCount;
    RecycleConnection(std::nullopt);
    const std::int64_t memory = MemoryInUse();
    m_memorySamples.push_back(memory);
    // Average growth since the first sample: 100, 130 and 160 give (160 - 100) / 2 = 30. A single
    // sample has no span and gives 0. ScanView does not clear the samples, so they run on across
    // views; the difference is signed, so falling memory shows as negative.
    const std::int64_t growth =
        m_memorySamples.size() > 1
            ? (memory - m_memorySamples.front()) / static_cast<std::int64_t>(m_memorySamples.size() - 1)
            : 0;
    DetailLine(std::to_string(viewChangesetCount) + " changesets, " + std::to_string(memory) +
               " bytes in use, growing " + std::to_string(growth) + " bytes per sample (interval " +
               std::to_string(interval) + ")");
}

} // namespace vantrel::converters::starteam
