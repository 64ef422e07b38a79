#pragma once

#include <string>

namespace vantrel::converters::cvs {

// The CVS converter's texts for users, by key.
class ResourceStrings {
public:
    // The comment modifier both engines use when MigrationChangeCommentModifier is not set.
    static const std::string& DefaultMigrationCommentModifier();
    // The converter's name in the session's start banner.
    static const std::string& ConverterDisplayName();
};

} // namespace vantrel::converters::cvs
