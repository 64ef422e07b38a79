/*
 * Lists, describes and checks the settings of a StarTeam session. Properties ties fields of the
 * object to a stored name, a category and a looked-up description, which makes the property names
 * part of the saved format. ValidateSettings checks the two optional file paths, which may be
 * rewritten on the way, and joins the results with that of the base class.
 */
#include "configuration/program/starteam/StarTeamSessionSettings.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/program/starteam/SettingDescriptions.h"

namespace vantrel::setwright {

using namespace configuration;

namespace {

// The description key is a fixed prefix plus the property name: "ScanAllViews" is looked up as
// "VCSessionSettingScanAllViews". Renaming a property therefore also needs its description entry
// renamed.
PropertyDescriptor Described(PropertyDescriptor d, const char* category) {
    d.Category = category;
    d.DescriptionKey = "VCSessionSetting" + d.Name;
    d.Description = stplugin::SettingDescriptions::Lookup(d.DescriptionKey);
    return d;
}

// ValidatePath on an optional setting, normalising it in place.
bool ValidateFile(const char* label, std::optional<std::string>& path) {
    // An unset path counts as valid; ValidatePath is only reached with a string it can work on.
    if (!path) {
        return true;
    }
    return ConverterConfiguration::ValidatePath(label, *path);
}

} // namespace

// The four texts start as set but empty, not as unset, so on a fresh object both paths do go
// through ValidatePath.
StarTeamSessionSettings::StarTeamSessionSettings()
    : m_szBlackListItems(std::string()), m_szStarTeamSDKCommunicationLogFile(std::string()),
      m_szDeletedItemExternalScanFile(std::string()), m_szLabelUserMapping(std::string()) {}

// The numbers must stay equal to those of DeletedItemDiscoveryModeType, since nothing but this
// table links the names to the enumeration: "Scan" has to be 2 here and there.
const std::vector<EnumerationMember>& StarTeamSessionSettings::DeletedItemDiscoveryModeMembers() {
    static const std::vector<EnumerationMember> members = {
        {"RecycleBin", 0}, {"None", 1}, {"Scan", 2}, {"PersistentScan", 3}};
    return members;
}

bool StarTeamSessionSettings::ValidateSettings() {
    // The results go into locals first; calling the checks inside the && would stop at the first
    // failure and leave the later paths unchecked and not normalised.
    const bool scanFile = ValidateFile(ExternalScanFileLabel, m_szDeletedItemExternalScanFile);
    const bool logFile = ValidateFile(CommunicationLogLabel, m_szStarTeamSDKCommunicationLogFile);
    const bool common = SessionSettings::ValidateSettings();
    return scanFile && logFile && common;
}

// The descriptors are built from addresses of this object's fields, so they belong to this object
// and should not be used after it is gone.
std::vector<PropertyDescriptor> StarTeamSessionSettings::Properties() {
    const char* content = "Migration Content";
    std::vector<PropertyDescriptor> p;
    p.push_back(Described(
        EnumerationProperty("LabelDiscoveryMode", &m_ldmLabelDiscoveryMode, LabelDiscoveryModeMembers()),
        content));
    p.push_back(Described(StringProperty("BlackListItems", &m_szBlackListItems), content));
    p.push_back(Described(BoolProperty("ScanAllViews", &m_bScanAllViews), content));
    p.push_back(
        Described(StringProperty("StarTeamSDKCommunicationLogFile", &m_szStarTeamSDKCommunicationLogFile),
                  "Debugging"));
    p.push_back(Described(BoolProperty("ForceItemRevisionDisabled", &m_bForceItemRevisionDisabled), content));
    p.push_back(Described(BoolProperty("SearchOnlyMappedFolders", &m_bSearchOnlyMappedFolders), content));
    p.push_back(Described(EnumerationProperty("StandaloneBranchMode", &m_sbmtStandaloneBranchMode,
                                              StandaloneBranchModeMembers()),
                          content));
    p.push_back(Described(EnumerationProperty("DeletedItemDiscoveryMode", &m_didmDeletedItemDiscoveryMode,
                                              DeletedItemDiscoveryModeMembers()),
                          content));
    p.push_back(
        Described(StringProperty("DeletedItemExternalScanFile", &m_szDeletedItemExternalScanFile), content));
    p.push_back(
        Described(EnumerationProperty("AutomaticErrorPromptAction", &m_aepatDefaultErrorPromptActionType,
                                      AutomaticErrorPromptActionMembers()),
                  "Misc"));
    p.push_back(Described(StringProperty("LabelUserMapping", &m_szLabelUserMapping), content));
    // The common descriptors are appended as the base class made them, without a pass through
    // Described.
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
