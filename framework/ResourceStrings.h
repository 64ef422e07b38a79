#pragma once

#include <string>

namespace vantrel::framework {

// The converter framework's user-facing texts, one read-only property per key. A text with
// placeholders is a pattern: "{0}", "{1}" ... are filled by the caller (detail::FormatPattern).
class ResourceStrings {
public:
    ResourceStrings() = delete;

    // Thread names of a session.
    static const std::string& AnalysisThreadName();
    static const std::string& MigrationThreadName();

    // Phase notifications.
    static const std::string& ForwardAnalysisStarted();
    static const std::string& ForwardAnalysisCompleted();
    static const std::string& BackwardAnalysisStarted();
    static const std::string& BackwardAnalysisCompleted();
    static const std::string& ForwardMigrationStarted();
    static const std::string& ForwardMigrationCompleted();
    static const std::string& BackwardMigrationStarted();
    static const std::string& BackwardMigrationCompleted();

    // Download of one item: {0} = the item's display name.
    static const std::string& DownloadStarted();
    static const std::string& DownloadCompleted();

    // Appended to every migrated comment when the session configures no modifier of its own (it
    // is also how a TFS changeset made by this system is recognised), so it has no placeholders.
    static const std::string& DefaultMigrationCommentModifier();

    // {0} = the item that carries a change kind no handler is registered for.
    static const std::string& UnknownChangeTypeDuringAnalysis();

    // {0} = the item, {1} = the version that was looked for.
    static const std::string& BranchParentVersionNotFound();
    static const std::string& MergeVersionNotFound();

    // User mapping: {0} = the identity, {1} = the reason or the mapped identity.
    static const std::string& UserIdentityValidationFailed();
    static const std::string& UserUnknownIdentityWarning();
    // {0} = the user-mapping file.
    static const std::string& UserMappingsHaveChanged();
};

} // namespace vantrel::framework
