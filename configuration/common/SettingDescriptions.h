#pragma once

#include <optional>
#include <string>

namespace vantrel::configuration {

// The descriptions of the common session settings, one accessor per key. A settings subclass of a
// plug-in has a class of its own like this one.
class SettingDescriptions {
public:
    SettingDescriptions() = delete;

    static const std::string& VCSessionSettingBackDateTimestamps();
    static const std::string& VCSessionSettingChangeToAddOnBranchSourceNotFound();
    static const std::string& VCSessionSettingConfirmCheckins();
    static const std::string& VCSessionSettingDropLongPaths();
    static const std::string& VCSessionSettingDuplicateDestinationPathWarning();
    static const std::string& VCSessionSettingExcludeLabels();
    static const std::string& VCSessionSettingFileDownloadRetryCount();
    static const std::string& VCSessionSettingIncludeLabels();
    static const std::string& VCSessionSettingItemExistsHandler();
    static const std::string& VCSessionSettingLoggingMode();
    static const std::string& VCSessionSettingMigrationChangeCommentModifier();
    static const std::string& VCSessionSettingMigrationLogFile();
    static const std::string& VCSessionSettingMigrationUserMappingFile();
    static const std::string& VCSessionSettingPrefixLabels();
    static const std::string& VCSessionSettingPrefixLabelsWithSessionId();
    static const std::string& VCSessionSettingRenameLabels();
    static const std::string& VCSessionSettingSessionContinuationWarning();
    static const std::string& VCSessionSettingSkipAnalysis();
    static const std::string& VCSessionSettingSkipFileDownloadFailures();
    static const std::string& VCSessionSettingSkipLabelFailures();
    static const std::string& VCSessionSettingSkipMigration();
    static const std::string& VCSessionSettingVerifyWorkspaceMappings();

    // The text of a key, or nothing when the key is unknown.
    static std::optional<std::string> Lookup(const std::string& key);
};

} // namespace vantrel::configuration
