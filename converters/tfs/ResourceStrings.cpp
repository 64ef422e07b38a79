#include "converters/tfs/ResourceStrings.h"

namespace vantrel::converters::tfs {

const std::string ResourceStrings::ClientNotCompatible =
    "The answer of the source server to a merge query could not be read: the client does not support this "
    "server.";
const std::string ResourceStrings::ServerNotCompatible =
    "The source server refused a merge query: the server does not support this client.";
const std::string ResourceStrings::DefaultMigrationCommentModifier = " (TFS-to-TFS migration)";
const std::string ResourceStrings::AnalysisThreadName = "TFS analysis";
const std::string ResourceStrings::MigrationThreadName = "TFS migration";
const std::string ResourceStrings::DownloadStarted = "Download started";
const std::string ResourceStrings::DownloadCompleted = "Download completed";
const std::string ResourceStrings::UnexpectedActionType = "Unexpected action type";

} // namespace vantrel::converters::tfs
