#pragma once

#include <string>

namespace vantrel::converters::tfs {

// The TFS-to-TFS converter's texts by key.
struct ResourceStrings {
    static const std::string ClientNotCompatible;
    static const std::string ServerNotCompatible;
    static const std::string DefaultMigrationCommentModifier;
    static const std::string AnalysisThreadName;
    static const std::string MigrationThreadName;
    static const std::string DownloadStarted;
    static const std::string DownloadCompleted;
    static const std::string UnexpectedActionType;
};

} // namespace vantrel::converters::tfs
