// The provider's construction and the settings it reads.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/starteam/NetMonitor.h"
#include "platform/starteam/Server.h"

#include <charconv>
#include <filesystem>

namespace vantrel::converters::starteam {

namespace {

// True only if the whole text is one number in range: "12a", "" and " 12" fail, so the caller
// trims first. Use value only on true, for "12a" leaves 12 in it.
bool ParseInt(std::string_view text, std::int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

// Keeps a pointer to the endpoint's server without owning it, so the endpoint must outlive the
// provider. The consolidation handler captures this, which ties it to this object's address.
StarTeamAnalysisProvider::StarTeamAnalysisProvider(StarTeamProvider& endpoint, std::string projectName,
                                                   StarTeamVersionControlSession& session)
    : m_endpoint(endpoint), m_projectName(std::move(projectName)), m_session(session) {
    m_server = &m_endpoint.GetServer();
    ReadSettings();
    // The event belongs to this store, so no other session's moves reach this id map.
    m_consolidationConnection = OnChangesetConsolidation().Connect(
        [this](const ChangesetPtr& from, const ChangesetPtr& to, const ItemList& moved) {
            OnConsolidation(from, to, moved);
        });
}

StarTeamAnalysisProvider::~StarTeamAnalysisProvider() = default;

// Difference tracing follows the logging mode: on for Verbose, off for the others.
void StarTeamAnalysisProvider::SetLoggingMode(LoggingModeType mode) {
    m_loggingMode = mode;
    SetTraceDifferences(mode == LoggingModeType::Verbose);
}

// A number out of range is reported and replaced instead of stopping the session, so the intervals
// and time resolutions hold values in range afterwards.
void StarTeamAnalysisProvider::ReadSettings() {
    const toolkit::SettingsSection& settings = m_session.Settings();
    m_communicationLogFile = settings.GetValue("StarTeamSDKCommunicationLogFile");
    if (!m_communicationLogFile.empty()) {
        // A relative log file lies below the configuration's folder, never the process's folder.
        if (!std::filesystem::path(m_communicationLogFile).is_absolute())
            m_communicationLogFile = core::SafeJoin(
                m_session.ConfigurationFolder().empty() ? std::string(".") : m_session.ConfigurationFolder(),
                m_communicationLogFile);
        vantrel::starteam::NetMonitor::OnFile(m_communicationLogFile);
    }
    m_itemRecycleInterval = settings.GetInt("ItemDiscoveryConnectionRecycleInterval", 5000);
    m_labelRecycleInterval = settings.GetInt("LabelDiscoveryConnectionRecycleInterval", 5000);
    // The memory report divides by the first: an interval below 1 is taken as 1.
    for (auto [value, key] :
         {std::pair{&m_itemRecycleInterval, "ItemDiscoveryConnectionRecycleInterval"},
          std::pair{&m_labelRecycleInterval, "LabelDiscoveryConnectionRecycleInterval"}}) {
        if (*value < 1) {
            // Reported before the value is overwritten, as the message names the rejected one.
            ProgressLine(std::string("The setting ") + key + " = " + std::to_string(*value) +
                         " is below 1; 1 is used.");
            *value = 1;
        }
    }
    // "12; 34;x;" gives 12 and 34: empty parts and parts that are no number are skipped without a
    // message. Folder and file ids share the one set.
    for (const std::string& part : core::Split(settings.GetValue("BlackListItems"), ';')) {
        std::int32_t id = 0;
        if (!part.empty() && ParseInt(core::Trim(part), id))
            m_blackList.insert(id);
    }
    // The match is exact: "All" sets both flags, "Branches" or "Labels" one, and other text none,
    // "all" in small letters included.
    const std::string optimizations = settings.GetValue("DisableOptimizations", "None");
    m_branchOptimizationOff = optimizations == "All" || optimizations == "Branches";
    m_labelOptimizationOff = optimizations == "All" || optimizations == "Labels";
    m_consolidationOff = settings.GetBool(DisableConsolidationKey, false);
    for (auto [value, key] : {std::pair{&m_timeResolutionRename, "TimeResolutionRename"},
                              std::pair{&m_timeResolutionView, "TimeResolutionView"}}) {
        // A value outside the range is not moved to the nearest end: 0 and 5000 both become 1000,
        // which is also the default.
        const int read = settings.GetInt(key, 1000);
        if (read >= 1 && read <= 1000) {
            *value = read;
        } else {
            ProgressLine(std::string("The setting ") + key + " = " + std::to_string(read) +
                         " lies outside 1 to 1000 milliseconds; 1000 is used.");
            *value = 1000;
        }
    }
    m_searchOnlyMappedFolders = settings.GetBool("SearchOnlyMappedFolders", false);
    m_useInheritedNames = settings.GetBool(UseInheritedNamesKey, true);
}

// Read apart from ReadSettings, so the answer can be fetched again without touching the other
// settings. Text that matches none of the three words exactly, such as "abort", means None.
void StarTeamAnalysisProvider::ReadAutomaticErrorPromptAction() {
    const std::string value = m_session.Settings().GetValue("AutomaticErrorPromptAction", "None");
    if (value == "Abort")
        m_automaticAnswer = AutomaticErrorPromptActionType::Abort;
    else if (value == "Retry")
        m_automaticAnswer = AutomaticErrorPromptActionType::Retry;
    else if (value == "Ignore")
        m_automaticAnswer = AutomaticErrorPromptActionType::Ignore;
    else
        m_automaticAnswer = AutomaticErrorPromptActionType::None;
}

} // namespace vantrel::converters::starteam
