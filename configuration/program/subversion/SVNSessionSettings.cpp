#include "configuration/program/subversion/SVNSessionSettings.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/subversion/SettingDescriptions.h"

#include <QApplication>

namespace vantrel::setwright {

using namespace configuration;

namespace {

PropertyDescriptor Described(PropertyDescriptor d, const char* category, const std::string& key) {
    d.Category = category;
    d.DescriptionKey = key;
    d.Description = subversionplugin::SettingDescriptions::Lookup(key);
    return d;
}

} // namespace

SVNSessionSettings::SVNSessionSettings(std::shared_ptr<RepositoryBrowser> browser)
    : m_rbBrowser(std::move(browser)) {
    m_szMigrationChangeCommentModifier = std::string(DefaultCommentModifier);
}

const std::vector<EnumerationMember>& SVNSessionSettings::ExternalsHandlerMembers() {
    static const std::vector<EnumerationMember> members = {
        {"Ignore", 0}, {"MapToFile", 1}, {"MapToFileAndTranslateInfo", 2}};
    return members;
}

bool SVNSessionSettings::ValidateSettings() {
    bool valid = true;
    if (!m_szTagFolders || m_szTagFolders->find_first_not_of("; ") == std::string::npos) {
        detail::ShowMessage(QApplication::activeWindow(), ResourceStrings::ProgramName(), NoTagFoldersMessage,
                            core::PromptLevel::Warning);
        valid = false;
    }
    return SessionSettings::ValidateSettings() && valid;
}

std::vector<PropertyDescriptor> SVNSessionSettings::Properties() {
    std::vector<PropertyDescriptor> p;
    PropertyDescriptor browser;
    browser.Name = "Browser";
    browser.Kind = PropertyKind::Other;
    browser.TypeName = "RepositoryBrowser";
    browser.HasBrowsableMark = true;
    browser.Get = [] { return PropertyValue(std::optional<std::string>()); };
    p.push_back(std::move(browser));
    const char* content = "Migration Content";
    p.push_back(Described(Int32Property("StartingChangeset", &m_iStartingChangeset), content,
                          "VCSessionSettingStartingChangeset"));
    p.push_back(Described(Int32Property("EndingChangeset", &m_iEndingChangeset), content,
                          "VCSessionSettingEndingChangeset"));
    p.push_back(Described(BoolProperty("OptimizeFolderScan", &m_bOptimizeFolderScan), content,
                          "VCSessionSettingOptimizeFolderScan"));
    p.push_back(Described(BoolProperty("IgnoreKeywordSubstitution", &m_bIgnoreKeywordSubstitution), content,
                          "VCSessionSettingIgnoreKeywordSubstitution"));
    p.push_back(
        Described(EnumerationProperty("ExternalsHandler", &m_ehtExternalsHandler, ExternalsHandlerMembers()),
                  content, "VCSessionSettingExternalsHandler"));
    p.push_back(Described(Int32Property("FileDownloadTimeout", &m_iFileDownloadTimeout), content,
                          "VCSessionSettingFileDownloadTimeout"));
    p.push_back(
        Described(StringProperty("TagFolders", &m_szTagFolders), "Labels", "VCSessionSettingTagFolders"));
    p.push_back(Described(BoolProperty("IncludeTagPathInLabelName", &m_bIncludeTagPathInLabelName), "Labels",
                          "VCSessionSettingIncludeTagPathInLabelName"));
    p.push_back(Described(Int32Property("PrefetchChangesetCacheSize", &m_iPrefetchChangesetCacheSize),
                          "Performance", "VCSessionSettingPrefetchChangesetCacheSize"));
    p.push_back(Described(Int32Property("ConvertedChangesetCacheSize", &m_iConvertedChangesetCacheSize),
                          "Performance", "VCSessionSettingConvertedChangesetCacheSize"));
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
