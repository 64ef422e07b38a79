/*
 * Declares the typed state of a StarTeam session on top of the common session settings. The fields
 * carry the defaults of a new session, the accessors serve code that works with typed values, and
 * Properties exposes the fields by name for generic code. The static member tables translate
 * between enumeration names and numbers, so enumeration, table and property have to be changed
 * together. Setters store what they get; paths are checked when ValidateSettings runs.
 */
#pragma once

#include "configuration/common/SessionSettings.h"
#include "configuration/program/shared/ProjectViewSettingMembers.h"

namespace vantrel::setwright {

// The settings of a StarTeam session, under the keys the converter reads, before the common
// settings. Enumerations are stored by member name. BranchedFileScanMode has no property: it is
// written by hand only.
class StarTeamSessionSettings : public configuration::SessionSettings {
public:
    // The numbers are what the member tables pair with the names, so a new value needs an entry in
    // its table as well. They are not interchangeable between enumerations: None is 2 here, 1 for
    // deleted items and 0 for the error prompt.
    enum class LabelDiscoveryModeType { LabelViewBased = 0, FileBased = 1, None = 2 };
    enum class StandaloneBranchModeType { AllRevisions = 0, BranchedRevisionsOnly = 1 };
    enum class BranchedFileScanModeType { AllRevisions = 0, StopAtBranchRoot = 1 };
    enum class AutomaticErrorPromptActionType { None = 0, Abort = 1, Retry = 2, Ignore = 3 };
    enum class DeletedItemDiscoveryModeType { RecycleBin = 0, None = 1, Scan = 2, PersistentScan = 3 };

    StarTeamSessionSettings();

    LabelDiscoveryModeType LabelDiscoveryMode() const { return m_ldmLabelDiscoveryMode; }
    bool ScanAllViews() const { return m_bScanAllViews; }
    DeletedItemDiscoveryModeType DeletedItemDiscoveryMode() const { return m_didmDeletedItemDiscoveryMode; }
    void SetDeletedItemDiscoveryMode(DeletedItemDiscoveryModeType value) {
        m_didmDeletedItemDiscoveryMode = value;
    }
    const std::optional<std::string>& DeletedItemExternalScanFile() const {
        return m_szDeletedItemExternalScanFile;
    }
    // Stores the path unchecked. An empty optional means no path and passes ValidateSettings; a
    // present one may come out of it in normalised form, so a value read back can differ from the
    // one set here.
    void SetDeletedItemExternalScanFile(std::optional<std::string> value) {
        m_szDeletedItemExternalScanFile = std::move(value);
    }
    // Returns a reference to the field, so it shows later changes by the setter or by
    // ValidateSettings; copy it to keep the old value.
    const std::optional<std::string>& StarTeamSDKCommunicationLogFile() const {
        return m_szStarTeamSDKCommunicationLogFile;
    }
    void SetStarTeamSDKCommunicationLogFile(std::optional<std::string> value) {
        m_szStarTeamSDKCommunicationLogFile = std::move(value);
    }

    // The two file paths (each with its label), then the common checks; all three run.
    bool ValidateSettings() override;
    std::vector<configuration::PropertyDescriptor> Properties() override;

    // Forwards to a table kept outside this class, as do the next three; only the table for
    // deleted items is defined by this class itself.
    static const std::vector<configuration::EnumerationMember>& LabelDiscoveryModeMembers() {
        return ProjectViewSettingMembers::LabelDiscoveryMode();
    }
    static const std::vector<configuration::EnumerationMember>& StandaloneBranchModeMembers() {
        return ProjectViewSettingMembers::StandaloneBranchMode();
    }
    static const std::vector<configuration::EnumerationMember>& BranchedFileScanModeMembers() {
        return ProjectViewSettingMembers::BranchedFileScanMode();
    }
    static const std::vector<configuration::EnumerationMember>& AutomaticErrorPromptActionMembers() {
        return ProjectViewSettingMembers::AutomaticErrorPromptAction();
    }
    static const std::vector<configuration::EnumerationMember>& DeletedItemDiscoveryModeMembers();

    // ValidateSettings passes these labels to the path check to tell the two files apart.
    static constexpr const char* ExternalScanFileLabel = "Deleted item external scan file";
    static constexpr const char* CommunicationLogLabel = "StarTeam SDK communication log file";

private:
    LabelDiscoveryModeType m_ldmLabelDiscoveryMode = LabelDiscoveryModeType::LabelViewBased;
    // The texts are optional, so that "not set" and "set to empty" remain two states. The
    // constructor puts them in the second one.
    std::optional<std::string> m_szBlackListItems;
    bool m_bScanAllViews = true;
    std::optional<std::string> m_szStarTeamSDKCommunicationLogFile;
    bool m_bForceItemRevisionDisabled = false;
    bool m_bSearchOnlyMappedFolders = false;
    StandaloneBranchModeType m_sbmtStandaloneBranchMode = StandaloneBranchModeType::AllRevisions;
    DeletedItemDiscoveryModeType m_didmDeletedItemDiscoveryMode = DeletedItemDiscoveryModeType::RecycleBin;
    std::optional<std::string> m_szDeletedItemExternalScanFile;
    AutomaticErrorPromptActionType m_aepatDefaultErrorPromptActionType = AutomaticErrorPromptActionType::None;
    std::optional<std::string> m_szLabelUserMapping;
};

} // namespace vantrel::setwright
