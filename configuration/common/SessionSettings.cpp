/*
 * Describes the common session settings as a list of properties and checks the few that can be
 * wrong before a save. Properties() ties a setting's name to its member, category and description,
 * while the member tables supply the names and numbers of the two enumerations. ValidateSettings()
 * reads the same members, reports through message boxes and the path check, and sums up the
 * outcome in one bool.
 */
#include "configuration/common/SessionSettings.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/SettingDescriptions.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/tfs/WorkspaceCheckInParameters.h"

#include <QApplication>

namespace vantrel::configuration {

namespace {

// The converters back-date a check-in through this member; a client without it cannot.
constexpr bool ClientCanBackDate = requires(tfs::WorkspaceCheckInParameters parameters) {
    parameters.CheckinDate = core::DateTime();
};

// Takes the descriptor by value, completes it and hands it back, so a property can be built and
// described in one expression. The key is stored next to the text that was looked up with it.
PropertyDescriptor Described(PropertyDescriptor d, const char* category, const std::string& key) {
    d.Category = category;
    d.DescriptionKey = key;
    d.Description = SettingDescriptions::Lookup(key);
    return d;
}

// An unset path counts as valid and is not checked. A path that is set, even to an empty string,
// goes to ValidatePath as the member itself, which lets the check rewrite it in place.
bool ValidateOptionalPath(const std::string& label, std::optional<std::string>& path) {
    if (!path) {
        return true;
    }
    return ConverterConfiguration::ValidatePath(label, *path);
}

} // namespace

// The numbers must equal those of ItemExistsHandlerType, because the property is built from that
// enum member together with this table. An enumerator added to the type needs an entry here too.
const std::vector<EnumerationMember>& SessionSettings::ItemExistsHandlerMembers() {
    static const std::vector<EnumerationMember> members = {{"Fail", 0}, {"Ignore", 1}, {"ChangeToEdit", 2}};
    return members;
}

// Has the same tie to LoggingModeType: the names and numbers here must follow the enum.
const std::vector<EnumerationMember>& SessionSettings::LoggingModeMembers() {
    static const std::vector<EnumerationMember> members = {{"Normal", 0}, {"Verbose", 1}};
    return members;
}

// Runs all checks even after one has failed, so the user sees every problem in one go; the result
// is true only if none failed.
bool SessionSettings::ValidateSettings() {
    bool valid = true;
    if (m_bBackDateTimestamps && !ClientCanBackDate) {
        detail::ShowMessage(QApplication::activeWindow(), ResourceStrings::ProgramName(),
                            ResourceStrings::BackDatingNotSupported(), core::PromptLevel::Warning);
        valid = false;
    }
    // The call stands to the left of && on purpose. With valid first, a failed earlier check would
    // short-circuit this one, and its path would be neither reported nor normalised.
    valid = ValidateOptionalPath(ResourceStrings::UserMappingFileLabel(), m_szUserMappingFile) && valid;
    valid = ValidateOptionalPath(ResourceStrings::MigrationLogFileLabel(), m_szMigrationLogFile) && valid;
    return valid;
}

// Builds a new list on each call, from pointers to this object's members, so treat the descriptors
// as usable only while the settings object lives. The order of the push_back calls is the order of
// the list. The first argument of each property is the key in the configuration file, so renaming
// one changes which entry is read.
std::vector<PropertyDescriptor> SessionSettings::Properties() {
    std::vector<PropertyDescriptor> p;
    p.push_back(Described(BoolProperty("SkipAnalysis", &m_bSkipAnalysis), "Debugging",
                          "VCSessionSettingSkipAnalysis"));
    p.push_back(Described(BoolProperty("SkipMigration", &m_bSkipMigration), "Debugging",
                          "VCSessionSettingSkipMigration"));
    // Enumerations also need their table of members, which gives the names that belong to the
    // stored numbers.
    p.push_back(Described(EnumerationProperty("LoggingMode", &m_lmtLoggingMode, LoggingModeMembers()),
                          "Debugging", "VCSessionSettingLoggingMode"));
    p.push_back(Described(BoolProperty("ConfirmCheckins", &m_bConfirmCheckins), "Debugging",
                          "VCSessionSettingConfirmCheckins"));
    p.push_back(Described(StringProperty("PrefixLabels", &m_szPrefixLabels), "Labels",
                          "VCSessionSettingPrefixLabels"));
    p.push_back(Described(BoolProperty("PrefixLabelsWithSessionId", &m_bPrefixLabelsWithSessionId), "Labels",
                          "VCSessionSettingPrefixLabelsWithSessionId"));
    p.push_back(Described(StringProperty("IncludeLabels", &m_szIncludeLabels), "Labels",
                          "VCSessionSettingIncludeLabels"));
    p.push_back(Described(StringProperty("ExcludeLabels", &m_szExcludeLabels), "Labels",
                          "VCSessionSettingExcludeLabels"));
    p.push_back(Described(StringProperty("RenameLabels", &m_szRenameLabels), "Labels",
                          "VCSessionSettingRenameLabels"));
    p.push_back(
        Described(StringProperty("MigrationChangeCommentModifier", &m_szMigrationChangeCommentModifier),
                  "Misc", "VCSessionSettingMigrationChangeCommentModifier"));
    // The description key has an extra "Migration" that the property name lacks, so keys cannot be
    // derived by putting the prefix before the name.
    p.push_back(Described(StringProperty("UserMappingFile", &m_szUserMappingFile), "Misc",
                          "VCSessionSettingMigrationUserMappingFile"));
    p.push_back(Described(StringProperty("MigrationLogFile", &m_szMigrationLogFile), "Misc",
                          "VCSessionSettingMigrationLogFile"));
    // Categories are not contiguous in this list: this entry stands between two of "Misc". The
    // category comes from the argument alone, not from the position.
    p.push_back(Described(
        EnumerationProperty("ItemExistsHandler", &m_iehtItemExistsHandler, ItemExistsHandlerMembers()),
        "Migration Content", "VCSessionSettingItemExistsHandler"));
    p.push_back(Described(BoolProperty("SessionContinuationWarning", &m_bSessionContinuationWarning), "Misc",
                          "VCSessionSettingSessionContinuationWarning"));
    p.push_back(
        Described(BoolProperty("DuplicateDestinationPathWarning", &m_bDuplicateDestinationPathWarning),
                  "Misc", "VCSessionSettingDuplicateDestinationPathWarning"));
    p.push_back(Described(BoolProperty("VerifyWorkspaceMappings", &m_bVerifyWorkspaceMappings), "Misc",
                          "VCSessionSettingVerifyWorkspaceMappings"));
    p.push_back(Described(BoolProperty("DropLongPaths", &m_bDropLongPaths), "Migration Content",
                          "VCSessionSettingDropLongPaths"));
    p.push_back(Described(BoolProperty("BackDateTimestamps", &m_bBackDateTimestamps), "Migration Content",
                          "VCSessionSettingBackDateTimestamps"));
    p.push_back(
        Described(BoolProperty("ChangeToAddOnBranchSourceNotFound", &m_bChangeToAddOnBranchSourceNotFound),
                  "Migration Content", "VCSessionSettingChangeToAddOnBranchSourceNotFound"));
    p.push_back(Described(BoolProperty("SkipFileDownloadFailures", &m_bSkipFileDownloadFailures),
                          "Migration Content", "VCSessionSettingSkipFileDownloadFailures"));
    p.push_back(Described(BoolProperty("SkipLabelFailures", &m_bSkipLabelFailures), "Migration Content",
                          "VCSessionSettingSkipLabelFailures"));
    // Fewer than no retries means none to the download code.
    PropertyDescriptor retries =
        Described(Int32Property("FileDownloadRetryCount", &m_iFileDownloadRetryCount), "Migration Content",
                  "VCSessionSettingFileDownloadRetryCount");
    // The limit belongs to the descriptor only; SetFileDownloadRetryCount stores whatever number
    // it is given.
    retries.Minimum = 0;
    p.push_back(std::move(retries));
    // Added without Described, so this property gets no category, description key or description
    // here.
    p.push_back(StringProperty("ScannedPaths", &m_scannedPaths));
    return p;
}

} // namespace vantrel::configuration
