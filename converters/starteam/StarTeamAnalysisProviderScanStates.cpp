// What the deleted-item discovery knows of each item id, and the files that keep it between runs.
#include "converters/starteam/DeletedItemExternalList.h"
#include "converters/starteam/DeletedItemScanFile.h"
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::converters::starteam {

namespace st = vantrel::starteam;

// Keeps one state per item id for all views. try_emplace builds a state only if the id is unknown;
// a known one is updated through Record instead of being replaced.
void StarTeamAnalysisProvider::RecordScanState(int viewId, std::int32_t stateViewId, std::int32_t itemId,
                                               bool complete) {
    auto [state, added] = m_scanStates.try_emplace(itemId, viewId, stateViewId, complete);
    if (!added)
        state->second.Record(viewId, stateViewId, complete);
}

// The walk's sightings are entered as not complete. The largest id is kept for each view: ids 12,
// 40 and 31 leave 40.
void StarTeamAnalysisProvider::NoteItemSeen(const st::View& view, std::int32_t itemId) {
    const int viewId = view.ViewID();
    RecordScanState(viewId, viewId, itemId, false);
    m_seenInWalk.insert(itemId);
    auto [largest, added] = m_maximumItemIds.try_emplace(viewId, itemId);
    if (!added)
        largest->second = std::max(largest->second, itemId);
}

// The recycle bin is tried out on the project's first view. If that fails, the mode itself is
// changed to PersistentScan, and the rest of the method runs as if that had been set.
void StarTeamAnalysisProvider::PrepareDeletedItemDiscovery() {
    if (DeletedItemDiscoveryMode == DeletedItemDiscoveryModeType::RecycleBin) {
        try {
            const st::ViewCollection views = GetProject().Views();
            // Caught just below, so a project without views also falls back to the scan by id.
            if (views.size() == 0)
                throw toolkit::MigrationException("The StarTeam project " + m_projectName + " has no view.");
            (void)views.begin()->RecycleBin().RootFolder();
        } catch (const std::exception& failure) {
            DeletedItemDiscoveryMode = DeletedItemDiscoveryModeType::PersistentScan;
            WarningLine("The recycle bin of the StarTeam server (build " + m_server->ServerBuild() + ", " +
                        m_server->Description() + ") cannot be read (" + failure.what() +
                        "); deleted items are probed by id instead.");
        }
    }
    // Tests the mode anew, since the fallback above may have changed it; the other modes load no
    // scan file.
    if (DeletedItemDiscoveryMode != DeletedItemDiscoveryModeType::PersistentScan)
        return;
    if (m_scanFilePath.empty())
        m_scanFilePath = DefaultScanFilePath();
    // The kept file is read before the outside list, and both go into m_scanStates.
    ReadScanFile();
    if (!DeletedItemExternalScanFile.empty()) {
        if (DeletedItemExternalList::HasExtension(DeletedItemExternalScanFile))
            ReadExternalScanFile(DeletedItemExternalScanFile);
        else
            SessionMessage(DeletedItemExternalScanFile, "The list of deleted items " +
                                                            DeletedItemExternalScanFile +
                                                            " is not read: its name must end in " +
                                                            DeletedItemExternalList::Extension + ".");
    }
}

// Address and port go into the path along with the folder, which is the endpoint's working
// directory if no configuration folder is set.
std::string StarTeamAnalysisProvider::DefaultScanFilePath() const {
    // The configuration's folder, never the process's: several sessions share one machine.
    const std::string& folder = !m_session.ConfigurationFolder().empty() ? m_session.ConfigurationFolder()
                                                                         : m_endpoint.WorkingDirectory();
    return DeletedItemScanFile::PathFor(folder, m_server->Address(), m_server->Port());
}

// A failure to read is reported and not passed on: the file only saves work, and what it does not
// give is probed again.
void StarTeamAnalysisProvider::ReadScanFile() {
    try {
        if (DeletedItemScanFile::Read(m_scanFilePath, m_scanStates))
            DetailLine("The deleted-item scan file " + m_scanFilePath + " gave " +
                       std::to_string(m_scanStates.size()) + " item states.");
    } catch (const std::exception& failure) {
        SessionMessage(m_scanFilePath, "The deleted-item scan file " + m_scanFilePath +
                                           " is read no further: " + failure.what() +
                                           ". The items it does not give are probed again.");
    }
}

// Writes the whole state map, with what the outside list added to it, for the next run to start
// from. The folder is created first, as it may not exist yet; a failure is reported and does not
// stop the run.
void StarTeamAnalysisProvider::WriteScanFile() {
    try {
        core::CreateDirectories(std::filesystem::path(m_scanFilePath).parent_path().string());
        DeletedItemScanFile::Write(m_scanFilePath, m_scanStates);
    } catch (const std::exception& failure) {
        SessionMessage(m_scanFilePath, "The deleted-item scan file " + m_scanFilePath +
                                           " cannot be written: " + failure.what());
    }
}

// A malformed line comes back through the callback with its number, while a file that cannot be
// read arrives as an exception. Both end as a session message, and the run goes on.
void StarTeamAnalysisProvider::ReadExternalScanFile(const std::string& path) {
    try {
        DeletedItemExternalList::Read(
            path, m_scanStates, m_externallyListed, [&](int line, const std::string& text) {
                SessionMessage(path, "The list of deleted items " + path + " is read no further: its line " +
                                         std::to_string(line) + " is not \"VIEW-ID,ITEM-ID,FLAG\": " + text);
            });
    } catch (const std::exception& failure) {
        SessionMessage(path, "The list of deleted items " + path + " cannot be read: " + failure.what());
    }
}

} // namespace vantrel::converters::starteam
