#pragma once

#include <string>

namespace vantrel::converters::starteam {

// The StarTeam converter's texts for users, by key.
class ResourceStrings {
public:
    static const std::string& AnalysisThreadName();
    static const std::string& BackwardAnalysisCompleted();
    static const std::string& BackwardAnalysisStarted();
    static const std::string& BackwardMigrationCompleted();
    static const std::string& BackwardMigrationStarted();
    // The comment modifier both engines use when MigrationChangeCommentModifier is not set.
    static const std::string& DefaultMigrationCommentModifier();
    static const std::string& ForwardAnalysisCompleted();
    static const std::string& ForwardAnalysisStarted();
    static const std::string& ForwardMigrationCompleted();
    static const std::string& ForwardMigrationStarted();
    static const std::string& MigrationThreadName();
    // The converter's name in the session's start banner.
    static const std::string& ConverterDisplayName();
    // The source system's name in trace lines.
    static const std::string& ProductName();
};

} // namespace vantrel::converters::starteam
