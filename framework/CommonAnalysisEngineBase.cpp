#include "framework/CommonAnalysisEngineBase.h"

#include "framework/CommonMigrationItem.h"
#include "framework/CommonVersionControlSession.h"
#include "framework/PathMatcher.h"
#include "framework/UserMappingStore.h"
#include "framework/detail/CleanServerPaths.h"
#include "framework/detail/CompiledPattern.h"
#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Workspace.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace vantrel::framework {

namespace {

using toolkit::ChangeAction;

// The server path of a TFS item, or null for any other kind of item.
const std::string* TfsServerPath(const toolkit::IMigrationItem* item) {
    const auto* tfsItem = dynamic_cast<const toolkit::TfsMigrationItem*>(item);
    return tfsItem ? &tfsItem->ServerPath() : nullptr;
}
using toolkit::MigrationException;
using toolkit::TraceManager;

// An empty segment ("main//tmp/x") names nothing a file system or TFS can hold: refused, as a
// climb out of the folder is, rather than migrated as something else.
void RefuseEmptySegments(const toolkit::IMigrationAction& action) {
    std::string_view paths[3];
    std::size_t count = 0;
    if (const auto* source = dynamic_cast<const CommonMigrationItem*>(action.SourceItem().get());
        source && source->File().find("://") == std::string::npos) {
        paths[count++] = source->File();
    }
    for (const auto* item : {&action.TargetTargetItem(), &action.TargetSourceItem()}) {
        if (const std::string* server = TfsServerPath(item->get())) {
            paths[count++] = *server;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view path = paths[i];
        const std::size_t from = path.starts_with("$/") ? 2 : path.starts_with("/") ? 1 : 0;
        if (path.find("//", from) != std::string::npos ||
            (from > 0 && path.size() > from && path[from] == '/')) {
            throw MigrationException(
                "The path '" + std::string(path) +
                "' has an empty segment and cannot be migrated: no folder has an empty name.");
        }
    }
}

// Characters TFS refuses in a label name; control characters are refused as well.
constexpr std::string_view LabelForbiddenCharacters = "\"/<>|:*?;\\@";

std::vector<std::string> NonEmptyParts(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::string& part : core::Split(text, separator)) {
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

std::vector<std::shared_ptr<detail::CompiledPattern>>
CompilePatterns(const toolkit::SettingsSection& settings, std::string_view key,
                const std::string& sessionId) {
    std::vector<std::shared_ptr<detail::CompiledPattern>> patterns;
    for (const std::string& pattern : NonEmptyParts(settings.GetValue(key), ';')) {
        try {
            patterns.push_back(std::make_shared<detail::CompiledPattern>(pattern, false));
        } catch (const std::invalid_argument& e) {
            throw MigrationException("The " + std::string(key) + " setting of session '" + sessionId +
                                     "' holds the pattern '" + pattern +
                                     "', which is not a valid regular expression (" + e.what() + ").");
        }
    }
    return patterns;
}

// The name of the account the process runs as.
std::string EffectiveUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        return found->pw_name;
    }
    return "uid" + std::to_string(geteuid());
}

bool IsLabelAction(ChangeAction action) {
    return action == ChangeAction::Label || action == ChangeAction::DeleteLabel;
}

// Actions whose target is no item path of the target tree, so the team-project rule does not apply.
bool IsExemptFromTopLevelRule(ChangeAction action) {
    return IsLabelAction(action) || action == ChangeAction::ExternalsAdd ||
           action == ChangeAction::ExternalsEdit || action == ChangeAction::ExternalsDelete;
}

} // namespace

CommonAnalysisEngineBase::CommonAnalysisEngineBase(toolkit::VersionControlSession* session,
                                                   toolkit::ChangeGroupingMananger* manager)
    : m_session(session), m_manager(manager), m_cleanPaths(std::make_unique<detail::CleanServerPaths>()) {
    if (!session) {
        throw std::invalid_argument("session must not be null");
    }
    if (!manager) {
        throw std::invalid_argument("manager must not be null");
    }
    const toolkit::SettingsSection& settings = session->Settings();
    m_includePatterns = CompilePatterns(settings, "IncludeLabels", session->Id());
    m_excludePatterns = CompilePatterns(settings, "ExcludeLabels", session->Id());
    if (core::EqualsIgnoreCase(core::Trim(settings.GetValue("PrefixLabelsWithSessionId")), "true")) {
        m_labelPrefix = session->Id();
    } else {
        m_labelPrefix = settings.GetValue("PrefixLabels");
    }
    for (const std::string& entry : NonEmptyParts(settings.GetValue("RenameLabels"), ';')) {
        std::vector<std::string> parts = NonEmptyParts(entry, ':');
        if (parts.size() == 2) {
            m_renamePairs.emplace_back(std::move(parts[0]), std::move(parts[1]));
        }
    }
    m_skipMarker = settings.GetValue(SkipMarkerSettingKey);
    m_dropLongPaths = settings.GetBool("DropLongPaths", false);
    // The migration engine resolves the same setting the same way, so both use one file.
    m_userMappingFile = UserMappingStore::ResolveFilePath(session->ConfigurationFolder(), session->Id(),
                                                          settings.GetValue("UserMappingFile"));
    m_labelUserMapping = settings.GetValue("LabelUserMapping");
    if (m_labelUserMapping.empty()) {
        m_labelUserMapping = EffectiveUserName();
    }
    m_userMappings = UserMappingStore::Instance(m_userMappingFile);
    m_userMappings->LoadUserMappings(m_userMappingFile);
}

CommonAnalysisEngineBase::~CommonAnalysisEngineBase() = default;

void CommonAnalysisEngineBase::InitializeCommentModifier(const std::string& defaultText) {
    const std::string configured = m_session->Settings().GetValue("MigrationChangeCommentModifier");
    m_commentModifier = configured.empty() ? defaultText : configured;
}

CommonVersionControlSession* CommonAnalysisEngineBase::CommonSession() const {
    return dynamic_cast<CommonVersionControlSession*>(m_session);
}

bool CommonAnalysisEngineBase::HandleMigrationException(const toolkit::MigrationException& failure) {
    TraceManager::TraceException(failure);
    return false;
}

void CommonAnalysisEngineBase::LogMessage(SessionMessageLog::MessageType type, std::string_view context,
                                          std::string_view message) const {
    if (m_messageLog) {
        m_messageLog->AddMessage(type, SessionMessageLog::Phase::Analysis, context, message);
    } else if (type == SessionMessageLog::MessageType::Error) {
        TraceManager::TraceError(message);
    } else {
        TraceManager::TraceWarning(message);
    }
}

void CommonAnalysisEngineBase::Warn(std::string_view context, std::string_view message) const {
    LogMessage(SessionMessageLog::MessageType::Warning, context, message);
    if (auto* common = CommonSession()) {
        common->WriteConsole(message);
    }
    TraceManager::TraceWarning(message);
}

std::string CommonAnalysisEngineBase::TranslateLabelName(const std::string& label) {
    std::string result = label;
    for (const auto& [from, to] : m_renamePairs) {
        if (result.find(from) == std::string::npos) {
            continue;
        }
        // Only the first pair that occurs is considered.
        std::string candidate = core::ReplaceAll(result, from, to);
        if (core::Utf16Length(candidate) > MaxLabelLength) {
            Warn(label, "The label " + label + " is not renamed by " + from + ":" + to +
                            ", because the new name " + candidate + " would be longer than " +
                            std::to_string(MaxLabelLength) + " characters.");
        } else {
            result = std::move(candidate);
        }
        break;
    }
    if (!m_labelPrefix.empty()) {
        std::string prefixed = m_labelPrefix + std::string(LabelPrefixSeparator) + result;
        if (core::Utf16Length(prefixed) <= MaxLabelLength) {
            return prefixed;
        }
        Warn(label, "The label " + result + " keeps its name without the prefix " + m_labelPrefix +
                        ", because with it the name would be longer than " + std::to_string(MaxLabelLength) +
                        " characters.");
    }
    return result;
}

std::string CommonAnalysisEngineBase::ValidateLabelName(const std::string& label) {
    std::string result = label;
    while (!result.empty() && (result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    for (char& c : result) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
            LabelForbiddenCharacters.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    if (result != label) {
        LogMessage(SessionMessageLog::MessageType::Warning, label,
                   "The label " + label + " is created as " + result + ", a name TFS accepts.");
    }
    if (core::Utf16Length(result) > MaxLabelLength) {
        const std::string message = "The label " + result + " is longer than " +
                                    std::to_string(MaxLabelLength) +
                                    " characters, which TFS does not accept. Rename it with the RenameLabels "
                                    "setting or leave it out with ExcludeLabels.";
        LogMessage(SessionMessageLog::MessageType::Error, label, message);
        throw MigrationException(message);
    }
    return result;
}

bool CommonAnalysisEngineBase::PassesNameFilter(std::string_view name) const {
    if (!m_includePatterns.empty() &&
        std::none_of(m_includePatterns.begin(), m_includePatterns.end(),
                     [&](const auto& pattern) { return pattern->ContainsNonEmptyMatch(name); })) {
        return false;
    }
    return std::none_of(m_excludePatterns.begin(), m_excludePatterns.end(),
                        [&](const auto& pattern) { return pattern->ContainsNonEmptyMatch(name); });
}

bool CommonAnalysisEngineBase::HasSkipMarker(std::string_view comment, std::string_view changeId) const {
    if (m_skipMarker.empty() || comment.empty() || comment.find(m_skipMarker) == std::string_view::npos) {
        return false;
    }
    TraceManager::TraceInformation("the change " + std::string(changeId) + " carries the skip marker " +
                                   m_skipMarker + " and is skipped");
    return true;
}

bool CommonAnalysisEngineBase::ExistsInConversionHistory(const std::string& sessionId,
                                                         toolkit::MigrationDirection direction,
                                                         const std::string& sourceChangeId) const {
    auto database = toolkit::DataAccessManager::Current();
    if (!database) {
        throw MigrationException("No migration database is open, so the conversion history of session '" +
                                 sessionId + "' cannot be read.");
    }
    const int forward = static_cast<int>(direction) == 1 ? 1 : 0;
    const auto found = database->ExecuteScalar(
        toolkit::Statements::ExistsInConversionHistory,
        {toolkit::SqlParameter::Text("SessionId", sessionId), toolkit::SqlParameter::Int("Forward", forward),
         toolkit::SqlParameter::Text("SourceChangeId", sourceChangeId)});
    return found.has_value();
}

bool CommonAnalysisEngineBase::ChangeGroupExists(const std::string& sessionId,
                                                 toolkit::MigrationDirection direction,
                                                 const std::string& name) const {
    auto database = toolkit::DataAccessManager::Current();
    if (!database) {
        throw MigrationException("No migration database is open, so the change groups of session '" +
                                 sessionId + "' cannot be read.");
    }
    return database
        ->ExecuteScalar(toolkit::Statements::ChangeGroupExists,
                        {toolkit::SqlParameter::Text("SessionId", sessionId),
                         toolkit::SqlParameter::Int("Direction", static_cast<int>(direction)),
                         toolkit::SqlParameter::Text("Name", name)})
        .has_value();
}

std::string CommonAnalysisEngineBase::WorkspaceLocalPath(const std::string& serverPath) const {
    auto* target = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(m_session->Target());
    if (!target || target->WorkspaceRoot().empty()) {
        return {};
    }
    // Worked out as the migration engine will lay out its workspace (every working folder is its
    // server path below the workspace folder), not read from the workspace: the analysis must not
    // create one, and on a first run it has no working folders yet, so the answer would differ
    // from run to run.
    const toolkit::VersionControlMapping* deepest = nullptr;
    for (const auto& mapping : m_session->Mappings()) {
        if (core::IsServerPathAtOrBelow(serverPath, mapping.Target) &&
            (!deepest || mapping.Target.size() > deepest->Target.size())) {
            deepest = &mapping;
        }
    }
    if (deepest && deepest->Cloak) {
        return {};
    }
    std::string name = target->WorkspaceName();
    if (name.empty()) {
        name = toolkit::TfsUtil::WorkspaceName(m_session->Id());
    }
    try {
        return toolkit::TfsUtil::LocalFolderFor(
            toolkit::TfsUtil::WorkspaceFolder(target->WorkspaceRoot(), name), serverPath);
    } catch (const std::exception&) {
        return {}; // a path no working folder can hold; the server path rules judge it
    }
}

void CommonAnalysisEngineBase::ValidateActions(toolkit::ChangeGrouping& group) {
    std::vector<const toolkit::IMigrationAction*> removals;
    for (const auto& action : group.Actions()) {
        RefuseEmptySegments(*action);
        const bool isFolder = action->GetItemType() == toolkit::ItemType::Folder;
        std::string overLong;
        for (const auto* item : {&action->TargetTargetItem(), &action->TargetSourceItem()}) {
            auto* tfsItem = dynamic_cast<toolkit::TfsMigrationItem*>(item->get());
            if (!tfsItem || !overLong.empty()) {
                continue;
            }
            const std::string& server = tfsItem->ServerPath();
            if (m_cleanPaths->Contains(server, isFolder)) {
                continue;
            }
            std::string cleaned = PathMatcher::CleanServerPath(
                server, WorkspaceLocalPath(server), isFolder, m_messageLog.get(), m_dropLongPaths, &overLong);
            // Unchanged and within the limits: nothing was reported, so the next time is the same.
            if (overLong.empty() && cleaned == server) {
                m_cleanPaths->Add(server, isFolder);
            } else {
                tfsItem->SetServerPath(std::move(cleaned));
            }
        }
        if (!overLong.empty()) {
            // The target cannot hold the path: the change is left out, and the log says which.
            const auto& item =
                action->TargetTargetItem() ? action->TargetTargetItem() : action->TargetSourceItem();
            const std::string* found = TfsServerPath(item.get());
            const std::string path = found ? *found : std::string();
            LogMessage(SessionMessageLog::MessageType::Error, path,
                       "The " + std::string(toolkit::ChangeActionName(action->Action())) + " of " + path +
                           " in change group " + group.Name() + " is left out (DropLongPaths): " + overLong);
            removals.push_back(action.get());
            continue;
        }
        if (IsLabelAction(action->Action())) {
            action->SetLabel(ValidateLabelName(action->Label()));
        }
        const std::string* target = TfsServerPath(action->TargetTargetItem().get());
        if (action->Action() == ChangeAction::Rename && target) {
            const std::string* source = TfsServerPath(action->TargetSourceItem().get());
            if (source && *source == *target) {
                removals.push_back(action.get());
                continue;
            }
        }
        // An action on a top-level path ("$/Proj") would change the team project folder itself.
        if (!IsExemptFromTopLevelRule(action->Action()) && target && target->size() > 2 &&
            target->find('/', 2) == std::string::npos) {
            removals.push_back(action.get());
        }
    }
    for (const auto* action : removals) {
        group.RemoveAction(action);
    }
}

} // namespace vantrel::framework
