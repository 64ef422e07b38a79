/*
 * Supplies fixed tables of setting names and values, each built on the first call and returned by
 * reference.
 */
#include "configuration/program/shared/ProjectViewSettingMembers.h"

namespace vantrel::setwright {

using configuration::EnumerationMember;

const std::vector<EnumerationMember>& ProjectViewSettingMembers::LabelDiscoveryMode() {
    // Initialising a local static is thread-safe, and the table lasts until the program exits, so
    // a caller may keep the reference.
    static const std::vector<EnumerationMember> members = {
        {"LabelViewBased", 0}, {"FileBased", 1}, {"None", 2}};
    return members;
}

const std::vector<EnumerationMember>& ProjectViewSettingMembers::StandaloneBranchMode() {
    static const std::vector<EnumerationMember> members = {{"AllRevisions", 0}, {"BranchedRevisionsOnly", 1}};
    return members;
}

const std::vector<EnumerationMember>& ProjectViewSettingMembers::BranchedFileScanMode() {
    static const std::vector<EnumerationMember> members = {{"AllRevisions", 0}, {"StopAtBranchRoot", 1}};
    return members;
}

// None is 0 here but 2 in LabelDiscoveryMode: a value means something only within its own table.
const std::vector<EnumerationMember>& ProjectViewSettingMembers::AutomaticErrorPromptAction() {
    static const std::vector<EnumerationMember> members = {
        {"None", 0}, {"Abort", 1}, {"Retry", 2}, {"Ignore", 3}};
    return members;
}

} // namespace vantrel::setwright
