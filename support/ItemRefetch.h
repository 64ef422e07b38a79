#pragma once

#include "support/RefetchRecordParser.h"

#include <functional>
#include <memory>
#include <string>

namespace vantrel::tfs {
class VersionControlServer;
}
namespace vantrel::toolkit {
class SettingsSection;
class VersionControlSession;
} // namespace vantrel::toolkit
namespace vantrel::framework {
class CommonProvider;
}

namespace vantrel::support {

// One run of the re-fetch: the session (built afresh for the run), its target's client, its
// source endpoint, the server folder to scan, the output folder and the parser chosen for the
// endpoint.
struct RefetchJob {
    tfs::VersionControlServer* Server = nullptr;
    std::shared_ptr<toolkit::VersionControlSession> Session;
    framework::CommonProvider* Source = nullptr;
    std::string TargetPath;
    std::string OutputFolder;
    std::unique_ptr<RefetchRecordParser> Parser;
};

// What the run tells its window. Progress: placeholders handled so far, files found, text.
struct RefetchCallbacks {
    std::function<bool()> Cancelled;
    std::function<void(int count, int found, const std::string& text)> Progress;
    // One placeholder that could not be fetched: the message names path, revision and why.
    std::function<void(const std::string& message)> Failure;
};

struct RefetchResult {
    int Found = 0;
    int Placeholders = 0;
    int Fetched = 0;
    int Failed = 0;
    bool Cancelled = false;
};

// Scans every file below the target path on the target server for placeholders and fetches the
// content each stands for from the source endpoint into the output folder, at the server path's
// relative form. A fetch is written under a temporary name and renamed into place only once it
// succeeded, so a failure leaves no file; a local path this run has already written is never
// written again. Reading the list or a file's content fails the run; one placeholder's failure
// is reported and the run goes on. Cancellation is looked at before each fetch, and the session's
// abort (the window's Cancel) ends a fetch in flight.
class ItemRefetcher {
public:
    static constexpr const char* StartText = "Listing the files...";
    static constexpr const char* FetchText = "Fetching ";
    static constexpr const char* EndText = "Done.";
    static constexpr const char* CancelledText = "Cancelled.";
    // {0} server path, {1} revision, {2} why.
    static constexpr const char* FailureMessage = "{0} at revision {1} was not re-fetched: {2}";
    // {0} local path.
    static constexpr const char* AlreadyWrittenReason =
        "this run has already written {0} from another placeholder; it is left as it is.";
    static constexpr const char* NothingFetchedReason = "the source endpoint fetched nothing.";

    // Prepares the job's endpoint as a migration would (its session's download settings), with
    // failures raised rather than skipped, no placeholders and no download cache.
    static void PrepareSource(framework::CommonProvider& source, const toolkit::SettingsSection& settings);

    static RefetchResult Run(RefetchJob& job, const RefetchCallbacks& callbacks);
};

} // namespace vantrel::support
