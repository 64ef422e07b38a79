#pragma once

#include "configuration/common/SessionSettings.h"

#include <vector>

namespace vantrel::setwright {

// The members of the enumerations the StarTeam-like products' settings share, under the names
// and values their converters read.
struct ProjectViewSettingMembers {
    ProjectViewSettingMembers() = delete;
    static const std::vector<configuration::EnumerationMember>& LabelDiscoveryMode();
    static const std::vector<configuration::EnumerationMember>& StandaloneBranchMode();
    static const std::vector<configuration::EnumerationMember>& BranchedFileScanMode();
    static const std::vector<configuration::EnumerationMember>& AutomaticErrorPromptAction();
};

} // namespace vantrel::setwright
