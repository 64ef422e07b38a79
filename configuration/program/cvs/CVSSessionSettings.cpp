/*
 * Supplies the defaults, the checks and the editable property list of a CVS session. Each property
 * is tied to a field of the settings object and gets its category and description through one
 * helper. The base class adds its own checks and properties to these.
 */
#include "configuration/program/cvs/CVSSessionSettings.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/cvs/SettingDescriptions.h"

#include <QApplication>

namespace vantrel::setwright {

using namespace configuration;

namespace {

// The key is a fixed prefix plus the property's name, so "CachedChangeLog" looks up
// "VCSessionSettingCachedChangeLog". Renaming a property therefore means renaming its entry in
// SettingDescriptions as well.
PropertyDescriptor Described(PropertyDescriptor d, const char* category) {
    d.Category = category;
    d.DescriptionKey = "VCSessionSetting" + d.Name;
    d.Description = cvsplugin::SettingDescriptions::Lookup(d.DescriptionKey);
    return d;
}

} // namespace

// The optional texts start as empty strings rather than without a value.
CVSSessionSettings::CVSSessionSettings()
    : m_szCachedChangeLog(std::string()), m_szLineEndingBinaryOverrides(std::string()),
      m_szLabelUserMapping(std::string()) {
    m_szMigrationChangeCommentModifier = std::string(DefaultCommentModifier);
}

// The numbers must stay equal to those of CaseDifferenceHandlerType, whose field the property
// edits.
const std::vector<EnumerationMember>& CVSSessionSettings::CaseDifferenceHandlerMembers() {
    static const std::vector<EnumerationMember> members = {{"Ignore", 0}, {"DropDuplicateFiles", 1}};
    return members;
}

bool CVSSessionSettings::ValidateSettings() {
    bool valid = true;
    if (m_iFetchAheadRevisions < 0) {
        detail::ShowMessage(
            QApplication::activeWindow(), ResourceStrings::ProgramName(),
            ResourceStrings::Format(NegativeFetchAheadMessage, {std::to_string(m_iFetchAheadRevisions)}),
            core::PromptLevel::Warning);
        valid = false;
    }
    // The base check stands first, so it runs even when the value above was refused and its
    // warnings appear in the same pass.
    return SessionSettings::ValidateSettings() && valid;
}

// The descriptors are built on pointers to this object's fields, so use the list only while the
// object lives.
std::vector<PropertyDescriptor> CVSSessionSettings::Properties() {
    const char* debugging = "Debugging";
    const char* content = "Migration Content";
    std::vector<PropertyDescriptor> p;
    p.push_back(Described(BoolProperty("SaveParsedChangeLog", &m_bSaveParsedChangeLog), debugging));
    p.push_back(Described(BoolProperty("SkipCVSInitialize", &m_bSkipCVSInitialize), debugging));
    p.push_back(Described(StringProperty("CachedChangeLog", &m_szCachedChangeLog), debugging));
    p.push_back(Described(BoolProperty("SkipChangeLogErrors", &m_bSkipChangeLogErrors), debugging));
    p.push_back(Described(EnumerationProperty("CaseDifferenceHandler", &m_cdhCaseDifferenceHandler,
                                              CaseDifferenceHandlerMembers()),
                          content));
    p.push_back(Described(BoolProperty("IgnoreDefaultVendorBranch", &m_bIgnoreDefaultVendorBranch), content));
    p.push_back(
        Described(StringProperty("LineEndingBinaryOverrides", &m_szLineEndingBinaryOverrides), content));
    PropertyDescriptor ahead =
        Described(Int32Property("FetchAheadRevisions", &m_iFetchAheadRevisions), content);
    // The same lower bound that ValidateSettings checks.
    ahead.Minimum = 0;
    p.push_back(std::move(ahead));
    // 0 sets no deadline; the download code reads a negative one as 0.
    PropertyDescriptor timeout =
        Described(Int32Property("FileDownloadTimeout", &m_iFileDownloadTimeout), content);
    timeout.Minimum = 0;
    p.push_back(std::move(timeout));
    p.push_back(Described(StringProperty("LabelUserMapping", &m_szLabelUserMapping), content));
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
