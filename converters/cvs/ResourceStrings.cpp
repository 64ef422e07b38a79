/*
 * Defines the converter's user texts, one accessor for each key.
 */
#include "converters/cvs/ResourceStrings.h"

namespace vantrel::converters::cvs {

// The text is a function-local static, built on the first call, so the returned reference stays
// valid and is usable during other objects' static initialisation.
#define VANTREL_CVS_TEXT(Key, Text)                                                                          \
    const std::string& ResourceStrings::Key() {                                                              \
        static const std::string text = Text;                                                                \
        return text;                                                                                         \
    }

VANTREL_CVS_TEXT(DefaultMigrationCommentModifier, " (migrated from CVS by Vantrel)")
VANTREL_CVS_TEXT(ConverterDisplayName, "Vantrel CVS converter")

#undef VANTREL_CVS_TEXT

} // namespace vantrel::converters::cvs
