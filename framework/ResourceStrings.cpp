/*
 * Holds the fixed texts of the framework, each behind a static function of ResourceStrings that
 * the macro defines from a key and a literal. A caller gets a reference to a string that lives
 * until the program's static objects are destroyed, so it need not copy the text. Nothing is
 * formatted here: texts with {0} or {1} are returned as patterns, with the placeholders still in
 * them.
 */
#include "framework/ResourceStrings.h"

namespace vantrel::framework {

// Each text is built once on first use; the function-local statics make that thread-safe.
#define VANTREL_RESOURCE_TEXT(Key, Text)                                                                     \
    const std::string& ResourceStrings::Key() {                                                              \
        static const std::string text(Text);                                                                 \
        return text;                                                                                         \
    }

// A new text needs a line here and a matching declaration in the class. Commas inside the quotes
// do not split the macro's arguments, and adjacent literals join into one text, so a long text can
// run over several lines if each piece keeps its own blank at the seam. The numbers in the
// placeholders must agree with the order in which callers supply the values.
VANTREL_RESOURCE_TEXT(AnalysisThreadName, "analysis")
VANTREL_RESOURCE_TEXT(MigrationThreadName, "migration")

VANTREL_RESOURCE_TEXT(ForwardAnalysisStarted, "Analysis of the source history started.")
VANTREL_RESOURCE_TEXT(ForwardAnalysisCompleted, "Analysis of the source history completed.")
VANTREL_RESOURCE_TEXT(BackwardAnalysisStarted, "Analysis of the TFS history started.")
VANTREL_RESOURCE_TEXT(BackwardAnalysisCompleted, "Analysis of the TFS history completed.")
VANTREL_RESOURCE_TEXT(ForwardMigrationStarted, "Migration into TFS started.")
VANTREL_RESOURCE_TEXT(ForwardMigrationCompleted, "Migration into TFS completed.")
VANTREL_RESOURCE_TEXT(BackwardMigrationStarted, "Migration from TFS to the source started.")
VANTREL_RESOURCE_TEXT(BackwardMigrationCompleted, "Migration from TFS to the source completed.")

VANTREL_RESOURCE_TEXT(DownloadStarted, "Downloading {0}.")
VANTREL_RESOURCE_TEXT(DownloadCompleted, "Downloaded {0}.")

VANTREL_RESOURCE_TEXT(DefaultMigrationCommentModifier, " (migrated by Vantrel)")

VANTREL_RESOURCE_TEXT(UnknownChangeTypeDuringAnalysis,
                      "The change of {0} combines change kinds that no change handler knows, so it cannot be "
                      "migrated.")

VANTREL_RESOURCE_TEXT(BranchParentVersionNotFound,
                      "The branch source of {0} at version {1} was not found in TFS.")
VANTREL_RESOURCE_TEXT(MergeVersionNotFound, "The merge source of {0} at version {1} was not found in TFS.")

VANTREL_RESOURCE_TEXT(UserIdentityValidationFailed, "The user {0} could not be validated in TFS: {1}")
VANTREL_RESOURCE_TEXT(UserUnknownIdentityWarning,
                      "The user {0} is not known to TFS; its changes are checked in as {1}.")
VANTREL_RESOURCE_TEXT(UserMappingsHaveChanged,
                      "The user mappings in {0} have changed; check them before the migration goes on.")

#undef VANTREL_RESOURCE_TEXT

} // namespace vantrel::framework
