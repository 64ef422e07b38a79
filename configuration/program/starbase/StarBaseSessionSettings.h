#pragma once

#include "configuration/common/SessionSettings.h"
#include "configuration/program/shared/ProjectViewSettingMembers.h"

namespace vantrel::setwright {

// The settings of a StarBase session, under the keys the StarBase converter reads, before the
// common settings. Enumerations are stored by member name. BranchedFileScanMode has no property:
// it is written by hand only. No checks beyond the common ones.
class StarBaseSessionSettings : public configuration::SessionSettings {
public:
    enum class LabelDiscoveryModeType { LabelViewBased = 0, FileBased = 1, None = 2 };
    enum class StandaloneBranchModeType { AllRevisions = 0, BranchedRevisionsOnly = 1 };
    enum class BranchedFileScanModeType { AllRevisions = 0, StopAtBranchRoot = 1 };
    enum class AutomaticErrorPromptActionType { None = 0, Abort = 1, Retry = 2, Ignore = 3 };

    StarBaseSessionSettings();

    LabelDiscoveryModeType LabelDiscoveryMode() const { return m_ldmLabelDiscoveryMode; }
    StandaloneBranchModeType StandaloneBranchMode() const { return m_sbmtStandaloneBranchMode; }
    bool SearchOnlyMappedFolders() const { return m_bSearchOnlyMappedFolders; }

    std::vector<configuration::PropertyDescriptor> Properties() override;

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

private:
    LabelDiscoveryModeType m_ldmLabelDiscoveryMode = LabelDiscoveryModeType::LabelViewBased;
    std::optional<std::string> m_szBlackListItems;
    std::optional<std::string> m_szStarBaseSDKCommunicationLogFile;
    bool m_bSearchOnlyMappedFolders = false;
    StandaloneBranchModeType m_sbmtStandaloneBranchMode = StandaloneBranchModeType::AllRevisions;
    AutomaticErrorPromptActionType m_aepatDefaultErrorPromptActionType = AutomaticErrorPromptActionType::None;
    std::optional<std::string> m_szLabelUserMapping;
};

} // namespace vantrel::setwright
