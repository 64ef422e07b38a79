#pragma once

#include <string>

namespace vantrel::runner {

// What one run of a configuration did, for the one-line summary a host prints at the end and
// its exit status.
struct RunSummary {
    // Exit statuses: the run migrated what there was (nothing new included), failed, was
    // stopped by the user, or completed with item errors in a session's message log.
    static constexpr int Migrated = 0;
    static constexpr int Failed = 1;
    static constexpr int StoppedByUser = 2;
    static constexpr int CompletedWithItemErrors = 3;

    int Changesets = 0; // change groups migrated that were not labels only
    int Labels = 0;     // change groups of labels migrated
    int Warnings = 0;   // of the sessions' message logs, this run
    int Errors = 0;
    bool NotStarted = false;    // nothing could be started (configuration, database, mode)
    bool SessionFailed = false; // a session ended aborted for another reason than a stop
    bool Stopped = false;       // the user asked the run to stop
    bool NothingNew = false;    // a session found nothing new to migrate

    int ExitStatus() const;
    // "Summary: 3 changesets migrated, 1 label, 0 warnings, 0 errors; exit status 0 (migrated)"
    std::string Line() const;
};

} // namespace vantrel::runner
