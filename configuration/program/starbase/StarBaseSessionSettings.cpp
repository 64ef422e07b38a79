#include "configuration/program/starbase/StarBaseSessionSettings.h"

#include "configuration/program/starbase/SettingDescriptions.h"

namespace vantrel::setwright {

using namespace configuration;

namespace {

PropertyDescriptor Described(PropertyDescriptor d, const char* category) {
    d.Category = category;
    d.DescriptionKey = "VCSessionSetting" + d.Name;
    d.Description = sbplugin::SettingDescriptions::Lookup(d.DescriptionKey);
    return d;
}

} // namespace

StarBaseSessionSettings::StarBaseSessionSettings()
    : m_szBlackListItems(std::string()), m_szStarBaseSDKCommunicationLogFile(std::string()),
      m_szLabelUserMapping(std::string()) {}

std::vector<PropertyDescriptor> StarBaseSessionSettings::Properties() {
    const char* content = "Migration Content";
    std::vector<PropertyDescriptor> p;
    p.push_back(Described(
        EnumerationProperty("LabelDiscoveryMode", &m_ldmLabelDiscoveryMode, LabelDiscoveryModeMembers()),
        content));
    p.push_back(Described(StringProperty("BlackListItems", &m_szBlackListItems), content));
    p.push_back(
        Described(StringProperty("StarBaseSDKCommunicationLogFile", &m_szStarBaseSDKCommunicationLogFile),
                  "Debugging"));
    p.push_back(Described(BoolProperty("SearchOnlyMappedFolders", &m_bSearchOnlyMappedFolders), content));
    p.push_back(Described(EnumerationProperty("StandaloneBranchMode", &m_sbmtStandaloneBranchMode,
                                              StandaloneBranchModeMembers()),
                          content));
    p.push_back(
        Described(EnumerationProperty("AutomaticErrorPromptAction", &m_aepatDefaultErrorPromptActionType,
                                      AutomaticErrorPromptActionMembers()),
                  "Misc"));
    p.push_back(Described(StringProperty("LabelUserMapping", &m_szLabelUserMapping), content));
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
