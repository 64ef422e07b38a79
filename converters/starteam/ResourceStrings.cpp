/*
 * Defines the converter's user texts as accessor functions, stamped out by one local macro so that
 * they differ only in name and wording.
 */
#include "converters/starteam/ResourceStrings.h"

namespace vantrel::converters::starteam {

// The text is a function-local static: it is built on the first call, once even when several
// threads call together, so a static initialiser elsewhere can use an accessor without depending
// on the order of translation units. Callers get a reference to that one string, which stays valid
// until statics are destroyed at exit. The macro is undefined below, so the name does not leak
// further.
#define VANTREL_STARTEAM_TEXT(Key, Text)                                                                     \
    const std::string& ResourceStrings::Key() {                                                              \
        static const std::string text = Text;                                                                \
        return text;                                                                                         \
    }

VANTREL_STARTEAM_TEXT(AnalysisThreadName, "StarTeam analysis")
VANTREL_STARTEAM_TEXT(BackwardAnalysisCompleted, "The backward analysis of the StarTeam session is complete.")
VANTREL_STARTEAM_TEXT(BackwardAnalysisStarted, "The backward analysis of the StarTeam session has started.")
VANTREL_STARTEAM_TEXT(BackwardMigrationCompleted,
                      "The backward migration of the StarTeam session is complete.")
VANTREL_STARTEAM_TEXT(BackwardMigrationStarted, "The backward migration of the StarTeam session has started.")
VANTREL_STARTEAM_TEXT(DefaultMigrationCommentModifier, " (migrated from StarTeam by Vantrel)")
VANTREL_STARTEAM_TEXT(ForwardAnalysisCompleted, "The analysis of the StarTeam history is complete.")
VANTREL_STARTEAM_TEXT(ForwardAnalysisStarted, "The analysis of the StarTeam history has started.")
VANTREL_STARTEAM_TEXT(ForwardMigrationCompleted, "The migration of the StarTeam history is complete.")
VANTREL_STARTEAM_TEXT(ForwardMigrationStarted, "The migration of the StarTeam history has started.")
VANTREL_STARTEAM_TEXT(MigrationThreadName, "StarTeam migration")
VANTREL_STARTEAM_TEXT(ConverterDisplayName, "Vantrel StarTeam converter")
VANTREL_STARTEAM_TEXT(ProductName, "StarTeam")

#undef VANTREL_STARTEAM_TEXT

} // namespace vantrel::converters::starteam
