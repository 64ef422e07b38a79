/*
 * One macro defines the accessors, each returning a reference to a static string that lives until
 * the program ends.
 */
#include "converters/subversion/ResourceStrings.h"

namespace vantrel::converters::subversion {

// The string is built on the first call, so it is ready even for callers that run during static
// initialisation.
#define VANTREL_SUBVERSION_TEXT(Key, Text)                                                                   \
    const std::string& ResourceStrings::Key() {                                                              \
        static const std::string text = Text;                                                                \
        return text;                                                                                         \
    }

VANTREL_SUBVERSION_TEXT(DefaultMigrationCommentModifier, " (migrated from Subversion by Vantrel)")
VANTREL_SUBVERSION_TEXT(ConverterDisplayName, "Vantrel Subversion converter")

#undef VANTREL_SUBVERSION_TEXT

} // namespace vantrel::converters::subversion
