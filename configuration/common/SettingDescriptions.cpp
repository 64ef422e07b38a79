/*
 * Holds the help texts of the common session settings and finds them by key. One macro turns each
 * key and its text into an accessor function, and Lookup maps the key as a string to that accessor
 * and returns a copy of its text. A key therefore appears in three places that must agree: the
 * declaration in the class, the macro use and the table in Lookup. The compiler catches a
 * definition without a declaration, but not an accessor that is left out of the table.
 */
#include "configuration/common/SettingDescriptions.h"

#include <map>

namespace vantrel::configuration {

// Defines one accessor of the class. The text is a function-local static, so it is built on the
// first call, which the language makes safe between threads, and the returned reference stays
// valid until the program's statics are destroyed. Text has to be one macro argument; commas
// inside the quotes do not split it, as in "Fail, Ignore the change, or ChangeToEdit."
#define VANTREL_DESCRIPTION(Key, Text)                                                                       \
    const std::string& SettingDescriptions::Key() {                                                          \
        static const std::string text(Text);                                                                 \
        return text;                                                                                         \
    }

// Each use expands to a whole function definition, which is why no semicolon follows. The uses
// stand in alphabetical order of their keys, like the declarations and the table, which makes the
// three easy to compare; the order has no effect on the result. Changing a text here is enough to
// change it both for direct callers of the accessor and for Lookup, since the table holds no text
// of its own.
VANTREL_DESCRIPTION(
    VCSessionSettingBackDateTimestamps,
    "Check each change in with the date and time it has in the source, instead of the time of the migration.")
VANTREL_DESCRIPTION(
    VCSessionSettingChangeToAddOnBranchSourceNotFound,
    "When the source of a branch is not found in TFS, add the branched items instead of failing.")
VANTREL_DESCRIPTION(VCSessionSettingConfirmCheckins, "Ask before each check-in (for debugging a migration).")
VANTREL_DESCRIPTION(
    VCSessionSettingDropLongPaths,
    "Leave out items whose TFS path would be longer than TFS allows, with a warning, instead of failing.")
VANTREL_DESCRIPTION(VCSessionSettingDuplicateDestinationPathWarning,
                    "Warn when two folder mappings name the same TFS folder.")
VANTREL_DESCRIPTION(VCSessionSettingExcludeLabels,
                    "Labels to leave out: names or patterns separated by semicolons.")
VANTREL_DESCRIPTION(VCSessionSettingFileDownloadRetryCount,
                    "How often a failed file download is tried again.")
VANTREL_DESCRIPTION(VCSessionSettingIncludeLabels,
                    "Labels to migrate: names or patterns separated by semicolons; empty migrates all.")
VANTREL_DESCRIPTION(
    VCSessionSettingItemExistsHandler,
    "What to do when an added item already exists in TFS: Fail, Ignore the change, or ChangeToEdit.")
VANTREL_DESCRIPTION(VCSessionSettingLoggingMode, "How much the session writes to its log: Normal or Verbose.")
VANTREL_DESCRIPTION(VCSessionSettingMigrationChangeCommentModifier,
                    "Text appended to the comment of every migrated change.")
VANTREL_DESCRIPTION(VCSessionSettingMigrationLogFile, "The session's log file (an absolute path).")
VANTREL_DESCRIPTION(VCSessionSettingMigrationUserMappingFile,
                    "The file that maps source users to TFS users (an absolute path).")
VANTREL_DESCRIPTION(VCSessionSettingPrefixLabels, "Text put before the name of every migrated label.")
VANTREL_DESCRIPTION(VCSessionSettingPrefixLabelsWithSessionId,
                    "Put the session id before the name of every migrated label.")
VANTREL_DESCRIPTION(VCSessionSettingRenameLabels, "Label renames: old=new pairs separated by semicolons.")
VANTREL_DESCRIPTION(VCSessionSettingSessionContinuationWarning,
                    "Warn when a session continues a migration that an earlier run started.")
VANTREL_DESCRIPTION(VCSessionSettingSkipAnalysis,
                    "Skip the analysis of the source history (for debugging a migration).")
VANTREL_DESCRIPTION(
    VCSessionSettingSkipFileDownloadFailures,
    "Go on with the migration when a file cannot be downloaded, with an error in the message log.")
VANTREL_DESCRIPTION(
    VCSessionSettingSkipLabelFailures,
    "Go on with the migration when a label cannot be created, with an error in the message log.")
VANTREL_DESCRIPTION(VCSessionSettingSkipMigration, "Skip the migration into TFS (for debugging a migration).")
VANTREL_DESCRIPTION(VCSessionSettingVerifyWorkspaceMappings,
                    "Check the workspace's folder mappings before migrating.")

std::optional<std::string> SettingDescriptions::Lookup(const std::string& key) {
    // Built once, on the first Lookup, and constant afterwards, so later calls only read it. It
    // stores function pointers rather than strings: a text is not constructed until its accessor
    // is called, and the texts are not held twice. The quoted key and the accessor name beside it
    // are not tied together by the compiler, so a misspelt string still compiles and only makes
    // that key unknown. If a key were listed twice, std::map would keep the first entry and drop
    // the other without an error.
    static const std::map<std::string, const std::string& (*)()> texts = {
        {"VCSessionSettingBackDateTimestamps", &SettingDescriptions::VCSessionSettingBackDateTimestamps},
        {"VCSessionSettingChangeToAddOnBranchSourceNotFound",
         &SettingDescriptions::VCSessionSettingChangeToAddOnBranchSourceNotFound},
        {"VCSessionSettingConfirmCheckins", &SettingDescriptions::VCSessionSettingConfirmCheckins},
        {"VCSessionSettingDropLongPaths", &SettingDescriptions::VCSessionSettingDropLongPaths},
        {"VCSessionSettingDuplicateDestinationPathWarning",
         &SettingDescriptions::VCSessionSettingDuplicateDestinationPathWarning},
        {"VCSessionSettingExcludeLabels", &SettingDescriptions::VCSessionSettingExcludeLabels},
        {"VCSessionSettingFileDownloadRetryCount",
         &SettingDescriptions::VCSessionSettingFileDownloadRetryCount},
        {"VCSessionSettingIncludeLabels", &SettingDescriptions::VCSessionSettingIncludeLabels},
        {"VCSessionSettingItemExistsHandler", &SettingDescriptions::VCSessionSettingItemExistsHandler},
        {"VCSessionSettingLoggingMode", &SettingDescriptions::VCSessionSettingLoggingMode},
        {"VCSessionSettingMigrationChangeCommentModifier",
         &SettingDescriptions::VCSessionSettingMigrationChangeCommentModifier},
        {"VCSessionSettingMigrationLogFile", &SettingDescriptions::VCSessionSettingMigrationLogFile},
        {"VCSessionSettingMigrationUserMappingFile",
         &SettingDescriptions::VCSessionSettingMigrationUserMappingFile},
        {"VCSessionSettingPrefixLabels", &SettingDescriptions::VCSessionSettingPrefixLabels},
        {"VCSessionSettingPrefixLabelsWithSessionId",
         &SettingDescriptions::VCSessionSettingPrefixLabelsWithSessionId},
        {"VCSessionSettingRenameLabels", &SettingDescriptions::VCSessionSettingRenameLabels},
        {"VCSessionSettingSessionContinuationWarning",
         &SettingDescriptions::VCSessionSettingSessionContinuationWarning},
        {"VCSessionSettingSkipAnalysis", &SettingDescriptions::VCSessionSettingSkipAnalysis},
        {"VCSessionSettingSkipFileDownloadFailures",
         &SettingDescriptions::VCSessionSettingSkipFileDownloadFailures},
        {"VCSessionSettingSkipLabelFailures", &SettingDescriptions::VCSessionSettingSkipLabelFailures},
        {"VCSessionSettingSkipMigration", &SettingDescriptions::VCSessionSettingSkipMigration},
        {"VCSessionSettingVerifyWorkspaceMappings",
         &SettingDescriptions::VCSessionSettingVerifyWorkspaceMappings},
    };
    // The match is exact, case included: "VCSessionSettingLoggingMode" is found,
    // "vcsessionsettingloggingmode" and "LoggingMode" are not.
    const auto found = texts.find(key);
    if (found == texts.end()) {
        // An unknown key is an ordinary result and not an error, so a caller can go on to another
        // source of texts, for instance that of a settings subclass.
        return std::nullopt;
    }
    // The second member is the accessor, called here. Its reference is copied into the optional,
    // so the caller owns the string, unlike with the accessors, which hand out the shared one.
    return found->second();
}

} // namespace vantrel::configuration
