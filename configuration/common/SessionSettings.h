/*
 * Holds the settings that all kinds of session share, each as a protected member with a default,
 * and offers them in two ways. Code that knows a setting uses its typed accessors; generic code
 * walks the descriptors from Properties(), which refer to settings by name. Setters store what
 * they are given without checking it, so ValidateSettings() has to run after the last change and
 * before the save. Plug-in classes extend both virtual methods.
 */
#pragma once

#include "configuration/common/PropertyDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::configuration {

// The settings every session has. The property names are the setting keys of the configuration
// file, which the converters read by these names. Each plug-in's settings class derives from this
// one, lists its own properties first in Properties() and resolves their description keys through
// its own descriptions class.
class SessionSettings {
public:
    // The numbers are repeated in ItemExistsHandlerMembers(), so change both together.
    enum class ItemExistsHandlerType { Fail = 0, Ignore = 1, ChangeToEdit = 2 };
    // The numbers are repeated in LoggingModeMembers(), so change both together.
    enum class LoggingModeType { Normal = 0, Verbose = 1 };

    // A new object gets its values from the member initialisers below, so those are the defaults
    // of a session in which nothing has been set.
    SessionSettings() = default;
    // Virtual, so that a plug-in's settings object can be deleted through a pointer to this base
    // class.
    virtual ~SessionSettings() = default;

    bool SkipAnalysis() const { return m_bSkipAnalysis; }
    void SetSkipAnalysis(bool value) { m_bSkipAnalysis = value; }
    bool SkipMigration() const { return m_bSkipMigration; }
    void SetSkipMigration(bool value) { m_bSkipMigration = value; }
    LoggingModeType LoggingMode() const { return m_lmtLoggingMode; }
    void SetLoggingMode(LoggingModeType value) { m_lmtLoggingMode = value; }
    bool ConfirmCheckins() const { return m_bConfirmCheckins; }
    void SetConfirmCheckins(bool value) { m_bConfirmCheckins = value; }
    // The optional texts tell "not set" (nullopt) from "set to an empty string", so test
    // has_value() before reading one. The reference points at the member and shows later changes;
    // copy the value to keep the old one.
    const std::optional<std::string>& PrefixLabels() const { return m_szPrefixLabels; }
    // Taken by value and moved into the member, so a temporary is not copied. Passing std::nullopt
    // clears the setting.
    void SetPrefixLabels(std::optional<std::string> value) { m_szPrefixLabels = std::move(value); }
    bool PrefixLabelsWithSessionId() const { return m_bPrefixLabelsWithSessionId; }
    void SetPrefixLabelsWithSessionId(bool value) { m_bPrefixLabelsWithSessionId = value; }
    const std::optional<std::string>& IncludeLabels() const { return m_szIncludeLabels; }
    void SetIncludeLabels(std::optional<std::string> value) { m_szIncludeLabels = std::move(value); }
    const std::optional<std::string>& ExcludeLabels() const { return m_szExcludeLabels; }
    void SetExcludeLabels(std::optional<std::string> value) { m_szExcludeLabels = std::move(value); }
    const std::optional<std::string>& RenameLabels() const { return m_szRenameLabels; }
    void SetRenameLabels(std::optional<std::string> value) { m_szRenameLabels = std::move(value); }
    const std::optional<std::string>& MigrationChangeCommentModifier() const {
        return m_szMigrationChangeCommentModifier;
    }
    void SetMigrationChangeCommentModifier(std::optional<std::string> value) {
        m_szMigrationChangeCommentModifier = std::move(value);
    }
    const std::optional<std::string>& UserMappingFile() const { return m_szUserMappingFile; }
    // Stores the path as given; it is checked and normalised only when ValidateSettings() runs, so
    // until then the getter returns the raw text.
    void SetUserMappingFile(std::optional<std::string> value) { m_szUserMappingFile = std::move(value); }
    const std::optional<std::string>& MigrationLogFile() const { return m_szMigrationLogFile; }
    // Like the user mapping file, this path stays raw until ValidateSettings() has run.
    void SetMigrationLogFile(std::optional<std::string> value) { m_szMigrationLogFile = std::move(value); }
    ItemExistsHandlerType ItemExistsHandler() const { return m_iehtItemExistsHandler; }
    void SetItemExistsHandler(ItemExistsHandlerType value) { m_iehtItemExistsHandler = value; }
    bool SessionContinuationWarning() const { return m_bSessionContinuationWarning; }
    void SetSessionContinuationWarning(bool value) { m_bSessionContinuationWarning = value; }
    bool DuplicateDestinationPathWarning() const { return m_bDuplicateDestinationPathWarning; }
    void SetDuplicateDestinationPathWarning(bool value) { m_bDuplicateDestinationPathWarning = value; }
    bool VerifyWorkspaceMappings() const { return m_bVerifyWorkspaceMappings; }
    void SetVerifyWorkspaceMappings(bool value) { m_bVerifyWorkspaceMappings = value; }
    bool DropLongPaths() const { return m_bDropLongPaths; }
    void SetDropLongPaths(bool value) { m_bDropLongPaths = value; }
    bool BackDateTimestamps() const { return m_bBackDateTimestamps; }
    // Accepts true whatever the client can do; the conflict is reported by ValidateSettings(),
    // which leaves the flag as it is.
    void SetBackDateTimestamps(bool value) { m_bBackDateTimestamps = value; }
    bool ChangeToAddOnBranchSourceNotFound() const { return m_bChangeToAddOnBranchSourceNotFound; }
    void SetChangeToAddOnBranchSourceNotFound(bool value) { m_bChangeToAddOnBranchSourceNotFound = value; }
    bool SkipFileDownloadFailures() const { return m_bSkipFileDownloadFailures; }
    void SetSkipFileDownloadFailures(bool value) { m_bSkipFileDownloadFailures = value; }
    bool SkipLabelFailures() const { return m_bSkipLabelFailures; }
    void SetSkipLabelFailures(bool value) { m_bSkipLabelFailures = value; }
    std::int32_t FileDownloadRetryCount() const { return m_iFileDownloadRetryCount; }
    // Does not limit the value: a negative count is stored unchanged, since the minimum of 0 is
    // set only on the property's descriptor.
    void SetFileDownloadRetryCount(std::int32_t value) { m_iFileDownloadRetryCount = value; }
    const std::optional<std::string>& ScannedPaths() const { return m_scannedPaths; }
    void SetScannedPaths(std::optional<std::string> value) { m_scannedPaths = std::move(value); }

    // Checks the settings before they are saved and shows what fails; normalises the two file
    // paths in place. Never stops a save.
    virtual bool ValidateSettings();

    // The public properties: a subclass's own first, then these in the order above.
    virtual std::vector<PropertyDescriptor> Properties();

    // Static, so the names can be had without a settings object. Both tables are built on first
    // use and returned by reference, so callers share one copy.
    static const std::vector<EnumerationMember>& ItemExistsHandlerMembers();
    static const std::vector<EnumerationMember>& LoggingModeMembers();

protected:
    // Protected rather than private, so derived classes can reach the values directly.
    // Properties() takes the addresses of these members, so changing a member's type also means
    // changing the descriptor built from it.
    bool m_bSkipAnalysis = false;
    bool m_bSkipMigration = false;
    LoggingModeType m_lmtLoggingMode = LoggingModeType::Normal;
    bool m_bConfirmCheckins = false;
    // The optional texts without an initialiser start as nullopt, that is, not set.
    std::optional<std::string> m_szPrefixLabels;
    bool m_bPrefixLabelsWithSessionId = false;
    std::optional<std::string> m_szIncludeLabels;
    std::optional<std::string> m_szExcludeLabels;
    std::optional<std::string> m_szRenameLabels;
    std::optional<std::string> m_szMigrationChangeCommentModifier;
    // Not set by default, which ValidateSettings() accepts without looking further; the same goes
    // for the log file.
    std::optional<std::string> m_szUserMappingFile;
    std::optional<std::string> m_szMigrationLogFile;
    // The default is the enumerator with the value 2, so it must be spelled out; zero would mean
    // Fail.
    ItemExistsHandlerType m_iehtItemExistsHandler = ItemExistsHandlerType::ChangeToEdit;
    // This flag and the two after it start as true, so a session has to turn them off explicitly.
    bool m_bSessionContinuationWarning = true;
    bool m_bDuplicateDestinationPathWarning = true;
    bool m_bVerifyWorkspaceMappings = true;
    bool m_bDropLongPaths = false;
    bool m_bBackDateTimestamps = false;
    // Starts as true, as do the two skip flags below, unlike SkipAnalysis and SkipMigration, which
    // start as false.
    bool m_bChangeToAddOnBranchSourceNotFound = true;
    bool m_bSkipFileDownloadFailures = true;
    bool m_bSkipLabelFailures = true;
    std::int32_t m_iFileDownloadRetryCount = 3;
    // Unlike the other optional texts, this one starts as set but empty: has_value() is true on a
    // new object, so test for an empty string as well.
    std::optional<std::string> m_scannedPaths = std::string();
};

} // namespace vantrel::configuration
